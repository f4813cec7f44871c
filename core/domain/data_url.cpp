#include "core/domain/data_url.h"

#include "core/base/base64.h"

#include <cctype>

namespace brindle {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

bool starts_with_bytes(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

// Skips white space, the XML declaration, processing instructions, comments and a document type, and
// answers whether the first element is <svg>.
bool looks_like_svg(std::string_view text) {
    if (starts_with_bytes(text, "\xEF\xBB\xBF"))
        text.remove_prefix(3);
    while (true) {
        while (!text.empty() && is_blank(text.front()))
            text.remove_prefix(1);
        if (starts_with_bytes(text, "<?")) {
            auto end = text.find("?>");
            if (end == std::string_view::npos)
                return false;
            text.remove_prefix(end + 2);
        } else if (starts_with_bytes(text, "<!--")) {
            auto end = text.find("-->");
            if (end == std::string_view::npos)
                return false;
            text.remove_prefix(end + 3);
        } else if (starts_with_bytes(text, "<!")) {
            auto end = text.find('>');
            if (end == std::string_view::npos)
                return false;
            text.remove_prefix(end + 1);
        } else {
            break;
        }
    }
    if (!starts_with_bytes(text, "<svg") || text.size() < 5)
        return false;
    char after = text[4];
    return is_blank(after) || after == '>' || after == '/';
}

} // namespace

std::string base64_data_url(std::string_view media_type, std::string_view bytes) {
    return "data:" + std::string(media_type) + ";base64," + base64_encode(bytes);
}

std::optional<DataUrl> read_base64_data_url(std::string_view url) {
    if (lower(url.substr(0, 5)) != "data:")
        return std::nullopt;
    auto comma = url.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    std::string header = lower(url.substr(5, comma - 5));
    if (!header.ends_with(";base64"))
        return std::nullopt;
    auto bytes = base64_decode(url.substr(comma + 1));
    if (!bytes)
        return std::nullopt;
    std::string media_type = header.substr(0, header.find(';'));
    return DataUrl{media_type, std::move(*bytes)};
}

std::optional<std::string> sniff_image_type(std::string_view bytes) {
    if (starts_with_bytes(bytes, "\x89PNG\r\n\x1A\n"))
        return "image/png";
    if (starts_with_bytes(bytes, "\xFF\xD8\xFF"))
        return "image/jpeg";
    if (starts_with_bytes(bytes, "GIF87a") || starts_with_bytes(bytes, "GIF89a"))
        return "image/gif";
    if (bytes.size() >= 12 && starts_with_bytes(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP")
        return "image/webp";
    if (looks_like_svg(bytes))
        return "image/svg+xml";
    return std::nullopt;
}

} // namespace brindle
