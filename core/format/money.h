#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindle {

using Money = std::int64_t; // pence

// Rounds to the nearest integer with halves rounded up (towards +∞), exactly as doubles allow:
// 2.5 gives 3, -2.5 gives -2, and 100.49999999999999 (1.005 × 100) gives 100.
double round_half_up(double value);

// "£1,234.56"; negative amounts as "-£5.50".
std::string format_money(Money pence);

// The pence of the longest leading decimal number in `text` (blanks before it skipped, an optional
// sign, digits with an optional point, an optional exponent; anything after it ignored), multiplied
// by 100 and rounded half up. Nothing when the text does not start with a number.
std::optional<Money> parse_pounds(std::string_view text);

// Pounds with exactly two decimals, no sign or grouping: 1250 gives "12.50". For edit fields and CSV.
std::string pounds_text(Money pence);

// Hours with exactly two decimals: 90 minutes give "1.50". For CSV files.
std::string hours_text(std::int64_t minutes);

// "45m", "2h", "2h 15m".
std::string format_duration(std::int64_t minutes);

} // namespace brindle
