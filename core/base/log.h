#pragma once

#include <string_view>

namespace brindle {

// A diagnostic line on standard error. Never pass secrets.
void log_line(std::string_view text);

} // namespace brindle
