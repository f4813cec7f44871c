#pragma once

#include "core/base/clock.h"

#include <optional>
#include <string_view>

namespace brindle {

// An RFC 3339 date-time ("2025-03-05T09:07:04.123Z", "2025-03-05T10:07:04+01:00") as an instant.
// Fractions finer than a millisecond are cut off; nothing for text of another shape or a day that does
// not exist. Reads the text alone, never the process's time zone or locale.
std::optional<Instant> parse_utc_time(std::string_view text);

} // namespace brindle
