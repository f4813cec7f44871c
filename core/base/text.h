#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brindle {

// Removes leading and trailing white space (ASCII blanks, tabs and line breaks).
std::string trim(std::string_view text);

// The rule for optional text fields: trimmed, and absent when nothing is left.
std::optional<std::string> optional_text(std::string_view text);

// Compares two UTF-8 texts by their UTF-16 code units, the key order of the store:
// capitals before lower case, accented letters after "z", and characters beyond U+FFFF
// (surrogate pairs) before U+E000..U+FFFF. Returns <0, 0 or >0.
int compare_utf16(std::string_view a, std::string_view b);

} // namespace brindle
