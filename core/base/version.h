#pragma once

#include <string_view>

namespace brindle {

// True when `candidate` is a later version than `current`. Both are dotted numbers; the first three
// parts count (a missing one is 0, later ones are ignored), and a part that is not a number, such as
// "0-beta", is neither greater nor smaller than any other.
bool is_newer_version(std::string_view candidate, std::string_view current);

} // namespace brindle
