#pragma once

#include <string>
#include <string_view>

namespace brindle {

// A random version-4 UUID in lower-case canonical form.
std::string new_uuid();

// Whether `text` is a version-4 UUID in lower-case canonical form, as new_uuid() makes them.
bool is_canonical_uuid(std::string_view text);

// Random bytes from the operating system, as lower-case hex text of twice the length.
std::string random_hex(std::size_t bytes);

} // namespace brindle
