#include "core/base/text.h"

#include <cstdint>

namespace brindle {

namespace {

// Decodes one code point and advances; malformed bytes are taken one at a time as themselves.
std::uint32_t next_code_point(std::string_view text, std::size_t& at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    if (length <= 1 || at + length > text.size()) {
        ++at;
        return lead;
    }
    std::uint32_t code = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return lead;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    at += length;
    return code;
}

// The first UTF-16 code unit of a code point decides the order between different code points.
std::uint32_t first_code_unit(std::uint32_t code) {
    return code >= 0x10000 ? 0xD800 + ((code - 0x10000) >> 10) : code;
}

bool is_white_space(std::uint32_t code) {
    return (code >= 0x09 && code <= 0x0D) || code == 0x20 || code == 0x85 || code == 0xA0 || code == 0x1680 ||
           (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029 || code == 0x202F ||
           code == 0x205F || code == 0x3000 || code == 0xFEFF;
}

// The length of the white-space character that ends `text`, or 0.
std::size_t white_space_before_end(std::string_view text) {
    std::size_t start = text.size();
    // Step back over continuation bytes to the start of the last character (at most four bytes).
    while (start > 0 && text.size() - start < 4 &&
           (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return 0;
    --start;
    std::size_t length = white_space_at(text.substr(start));
    return start + length == text.size() ? length : 0;
}

} // namespace

std::size_t white_space_at(std::string_view text) {
    if (text.empty())
        return 0;
    std::size_t at = 0;
    std::uint32_t code = next_code_point(text, at);
    bool malformed = code >= 0x80 && at == 1; // a stray byte such as 0xA0 is no character
    return !malformed && is_white_space(code) ? at : 0;
}

std::string trim(std::string_view text) {
    while (std::size_t length = white_space_at(text))
        text.remove_prefix(length);
    while (std::size_t length = white_space_before_end(text))
        text.remove_suffix(length);
    return std::string(text);
}

std::optional<std::string> optional_text(std::string_view text) {
    std::string trimmed = trim(text);
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

int compare_utf16(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        std::uint32_t x = next_code_point(a, i);
        std::uint32_t y = next_code_point(b, j);
        if (x == y)
            continue;
        std::uint32_t ux = first_code_unit(x);
        std::uint32_t uy = first_code_unit(y);
        if (ux != uy)
            return ux < uy ? -1 : 1;
        return x < y ? -1 : 1; // same high surrogate: the low surrogates keep code point order
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void append_utf8(std::string& out, char32_t code_point) {
    auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (code_point < 0x80) {
        out += byte(code_point);
    } else if (code_point < 0x800) {
        out += byte(0xC0 | (code_point >> 6));
        out += byte(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += byte(0xE0 | (code_point >> 12));
        out += byte(0x80 | ((code_point >> 6) & 0x3F));
        out += byte(0x80 | (code_point & 0x3F));
    } else {
        out += byte(0xF0 | (code_point >> 18));
        out += byte(0x80 | ((code_point >> 12) & 0x3F));
        out += byte(0x80 | ((code_point >> 6) & 0x3F));
        out += byte(0x80 | (code_point & 0x3F));
    }
}

} // namespace brindle
