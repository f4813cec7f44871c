#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brindle {

// "data:<media type>;base64,<content>".
std::string base64_data_url(std::string_view media_type, std::string_view bytes);

// The parts of a "data:…;base64,…" address: the media type as written (lower-cased, parameters left
// out) and the decoded content. Nothing for any other address or content that is not Base64.
struct DataUrl {
    std::string media_type;
    std::string bytes;
};
std::optional<DataUrl> read_base64_data_url(std::string_view url);

// The image format the content itself shows, whatever its name or stated type says: "image/png",
// "image/jpeg", "image/gif", "image/webp" or "image/svg+xml" (an XML or SVG document whose first
// element is <svg>). Nothing for anything else.
std::optional<std::string> sniff_image_type(std::string_view bytes);

} // namespace brindle
