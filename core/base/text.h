#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brindle {

// The length in bytes of the white-space character at the start of `text` (any Unicode white space:
// blanks, tabs, line breaks, no-break and narrow no-break spaces, the ideographic space, the byte-order
// mark), or 0 when it starts with anything else.
std::size_t white_space_at(std::string_view text);

// Removes leading and trailing white space, as white_space_at() defines it.
std::string trim(std::string_view text);

// The rule for optional text fields: trimmed, and absent when nothing is left.
std::optional<std::string> optional_text(std::string_view text);

// Compares two UTF-8 texts by their UTF-16 code units, the key order of the store:
// capitals before lower case, accented letters after "z", and characters beyond U+FFFF
// (surrogate pairs) before U+E000..U+FFFF. Returns <0, 0 or >0.
int compare_utf16(std::string_view a, std::string_view b);

// The value of a hexadecimal digit (either case), or -1 for any other character.
int hex_digit_value(char c);

// Appends the UTF-8 bytes of a code point (at most U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

} // namespace brindle
