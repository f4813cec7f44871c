#pragma once

#include <string>

namespace brindle {

// A random version-4 UUID in lower-case canonical form.
std::string new_uuid();

// Random bytes from the operating system, as lower-case hex text of twice the length.
std::string random_hex(std::size_t bytes);

} // namespace brindle
