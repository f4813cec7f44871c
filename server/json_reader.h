#pragma once

#include "core/store/value.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace brindle {

// Reads JSON text from an untrusted peer. Nothing when the text is not JSON, holds a NUL or invalid
// UTF-8, a number beyond a double, or nests deeper than `deepest` (refused before anything is built).
// An object keeps its member order; a repeated name keeps its first place and its last value, as the
// library's own reader does, but each member costs constant time, however many the object has.
std::optional<Json> read_json(std::string_view text, std::size_t deepest);

} // namespace brindle
