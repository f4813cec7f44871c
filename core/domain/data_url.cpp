/*
 * Converts between raw bytes and Base64 data URLs, and recognises image formats from the bytes
 * themselves. Writing goes through base64_encode(), and reading splits the address at its first
 * comma and hands the rest to base64_decode(). sniff_image_type() stands apart from both and never
 * looks at a declared media type. The functions share no state, and the ones that can fail answer
 * with an empty optional.
 */
#include "core/domain/data_url.h"

#include <array>
#include <cctype>

namespace brindle {

namespace {

// The position of a character is its six-bit value. sextet() is the hand-written inverse, so the
// two must change together.
constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Answers -1 for anything outside the alphabet, '=' and blanks included, which is why
// base64_decode() handles those two before calling it.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

std::string lower(std::string_view text) {
    std::string result(text);
    // std::tolower() is undefined for negative values, so bytes from 0x80 up must pass through
    // unsigned char.
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

bool starts_with_bytes(std::string_view bytes, std::string_view prefix) {
    // substr() stops at the end of the text, so input shorter than the prefix compares unequal
    // instead of being read past its end.
    return bytes.substr(0, prefix.size()) == prefix;
}

// Skips white space, the XML declaration, processing instructions, comments and a document type, and
// answers whether the first element is <svg>.
bool looks_like_svg(std::string_view text) {
    if (starts_with_bytes(text, "\xEF\xBB\xBF"))
        text.remove_prefix(3);
    // Each pass drops blanks and then one construct, so they may come in any number and order. A
    // construct that is never closed ends the search with false.
    while (true) {
        while (!text.empty() && is_blank(text.front()))
            text.remove_prefix(1);
        if (starts_with_bytes(text, "<?")) {
            auto end = text.find("?>");
            if (end == std::string_view::npos)
                return false;
            text.remove_prefix(end + 2);
        } else if (starts_with_bytes(text, "<!--")) {
            // Comments are tested before the general "<!" case because they may hold a '>' that
            // does not end them, as in "<!-- a > b -->".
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
    // The name must end here, otherwise "<svgfoo>" would pass. The size check above makes index 4
    // valid.
    char after = text[4];
    return is_blank(after) || after == '>' || after == '/';
}

} // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Going through uint8_t stops bytes from 0x80 up from being sign-extended over their
        // neighbours. "Man" packs to 0x4D616E, which splits into 19, 22, 5 and 46: "TWFu".
        auto n = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                 (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint32_t(std::uint8_t(bytes[i + 2]));
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        // Eight bits fill one character and the top of a second, the rest being zero: "M" gives
        // "TQ==".
        auto n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        // Sixteen bits need three characters: "Ma" gives "TWE=".
        auto n =
            (std::uint32_t(std::uint8_t(bytes[i])) << 16) | (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t buffer = 0;
    int bits = 0;
    int padding = 0;
    for (char c : text) {
        if (is_blank(c))
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        int value = sextet(c);
        if (value < 0 || padding > 0)
            return std::nullopt;
        // Bits already written out are left in the buffer and drift off its top. At most 12 bits
        // are pending at a time, so they do no harm.
        buffer = (buffer << 6) | std::uint32_t(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    // Six leftover bits cannot end a byte sequence; two or four are the padding's filler.
    if (bits == 6 || padding > 2)
        return std::nullopt;
    return out;
}

std::string base64_data_url(std::string_view media_type, std::string_view bytes) {
    return "data:" + std::string(media_type) + ";base64," + base64_encode(bytes);
}

std::optional<DataUrl> read_base64_data_url(std::string_view url) {
    if (lower(url.substr(0, 5)) != "data:")
        return std::nullopt;
    auto comma = url.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    // The first five characters are "data:", so the comma lies at 5 or later and the length cannot
    // wrap below zero.
    std::string header = lower(url.substr(5, comma - 5));
    if (!header.ends_with(";base64"))
        return std::nullopt;
    auto bytes = base64_decode(url.substr(comma + 1));
    if (!bytes)
        return std::nullopt;
    // The header ends in ";base64", so a semicolon is always found. "image/png;charset=x;base64"
    // gives "image/png", and a bare ";base64" gives an empty type.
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
    // The four bytes between "RIFF" and "WEBP" hold a length and are not checked. The size test
    // comes first because substr(8, 4) throws on a text shorter than 8.
    if (bytes.size() >= 12 && starts_with_bytes(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP")
        return "image/webp";
    if (looks_like_svg(bytes))
        return "image/svg+xml";
    return std::nullopt;
}

} // namespace brindle
