#pragma once

#include <functional>
#include <string>
#include <string_view>

typedef struct _GtkWindow GtkWindow;

namespace brindle {

// True for the URLs the page may hand to the system: mailto, tel, http and https (any case).
bool is_openable_url(std::string_view url);

// Opens an openable URL with the system's default handler. `done` gets an empty text on success,
// otherwise the reason it failed (a URL of another scheme is refused without trying).
void open_url(GtkWindow* window, const std::string& url, std::function<void(const std::string& error)> done);

} // namespace brindle
