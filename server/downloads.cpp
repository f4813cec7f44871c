/*
 * Builds the headers of an answer that the browser saves as a file; the caller adds the body. The
 * file name is written in a plain ASCII form and, where that loses something, in an encoded form
 * too.
 */
#include "server/downloads.h"

#include "core/base/log.h"
#include "server/access_guard.h"
#include "server/api.h"

namespace brindle {

std::string attachment_disposition(std::string_view name) {
    std::string plain;
    std::string encoded;
    constexpr char hex[] = "0123456789ABCDEF";
    for (unsigned char c : name) {
        bool printable = c >= 0x20 && c < 0x7f;
        // A UTF-8 character gives one '_' in the plain name, for its first byte, while each of its
        // bytes is encoded: "Café.pdf" becomes "Caf_.pdf" and "Caf%C3%A9.pdf". Control characters,
        // line breaks among them, also become '_', so a name can't end the header.
        bool continues_a_character = c >= 0x80 && c < 0xC0;
        if (!continues_a_character)
            plain += printable && c != '"' && c != '\\' ? static_cast<char>(c) : '_';
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 0xF];
        }
    }
    std::string disposition = "attachment; filename=\"" + plain + "\"";
    if (plain != name)
        disposition += "; filename*=UTF-8''" + encoded;
    return disposition;
}

http::Response attachment(std::string_view name, std::string content_type) {
    http::Response response;
    response.content_type = std::move(content_type);
    response.headers.emplace_back("Content-Disposition", attachment_disposition(name));
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
}

} // namespace brindle
