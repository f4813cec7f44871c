#include "core/base/text.h"

#include <cstdint>

namespace brindle {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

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

} // namespace

std::string trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_blank(text[begin]))
        ++begin;
    while (end > begin && is_blank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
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

} // namespace brindle
