#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brindle {

// One file of the built interface, compressed with Brotli, compiled into the program.
struct EmbeddedAsset {
    const char* path; // URL path with a leading "/"
    const unsigned char* data;
    std::size_t size;
    std::size_t original_size;
};

std::span<const EmbeddedAsset> embedded_assets();

struct ServedAsset {
    std::string path; // the table entry that answered
    std::string content_type;
    std::string body;
};

// Finds the file for a request path: the path itself, then with ".html", then with "/index.html",
// and finally "/index.html", so that every route of the interface receives the page.
std::optional<ServedAsset> find_asset(std::string_view request_path);

std::string content_type_for(std::string_view path);

// Puts `json` into the page's empty `<script type="application/json" id="ID"></script>`, so the page
// has the data without asking for it. '<', '>' and '&' are written as JSON escapes, so no text in the
// data can end the element. Answers false, leaving the page as it was, when it has no such element.
bool fill_json_script(std::string& page, std::string_view id, std::string_view json);

} // namespace brindle
