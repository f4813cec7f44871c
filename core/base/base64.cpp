#include "core/base/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace brindle {

namespace {

constexpr std::string_view standard_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view url_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The value of each byte as a digit of the alphabet, -1 for a byte outside it.
using Digits = std::array<std::int8_t, 256>;

constexpr Digits digits_of(std::string_view alphabet) {
    Digits digits{};
    digits.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        digits[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return digits;
}

constexpr Digits standard_digits = digits_of(standard_alphabet);
constexpr Digits url_digits = digits_of(url_alphabet);

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

} // namespace

std::string base64_encode(std::string_view bytes, Base64Form form) {
    std::string_view alphabet = form == Base64Form::url ? url_alphabet : standard_alphabet;
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 3; ++i)
            group = (group << 8) | (i < count ? static_cast<unsigned char>(bytes[at + i]) : 0u);
        // Each byte of the group needs one character more than the group's first.
        for (std::size_t i = 0; i <= count; ++i)
            out += alphabet[(group >> (18 - 6 * i)) & 63];
        if (form == Base64Form::standard)
            out.append(3 - count, '=');
    }
    return out;
}

std::optional<std::string> base64_decode(std::string_view text, Base64Form form) {
    const Digits& digits = form == Base64Form::url ? url_digits : standard_digits;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t buffer = 0;
    int bits = 0; // read but not yet a whole byte
    int padding = 0;
    for (char c : text) {
        if (is_blank(c))
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        int digit = digits[static_cast<unsigned char>(c)];
        if (digit < 0 || padding > 0)
            return std::nullopt;
        buffer = (buffer << 6) | static_cast<std::uint32_t>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    // A group ends with 0, 2 or 4 bits left over after four, three or two characters, which one or two
    // "=" complete; six are a lone character, which holds no whole byte.
    if (bits == 6 || (padding > 0 && padding != bits / 2))
        return std::nullopt;
    return out;
}

} // namespace brindle
