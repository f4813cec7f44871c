#pragma once

#include "server/http/http_server.h"

#include <string>
#include <string_view>

namespace brindle {

// Answers that are files to save. A browser saves them as downloads under the name given; the desktop
// window's host asks where with its save dialog.

// The Content-Disposition value of a file saved as `name`: "attachment; filename=\"…\"", with a
// plain-ASCII fallback name (anything else, quotes, backslashes and control characters become "_")
// and, when that differs, the exact UTF-8 name as filename*.
std::string attachment_disposition(std::string_view name);

// An answer holding a file named `name` of `content_type`, not to be cached; its body is still to set
// (`body`, or `body_source` to stream it).
http::Response attachment(std::string_view name, std::string content_type);

} // namespace brindle
