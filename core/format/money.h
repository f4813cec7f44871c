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

// The whole pounds of an amount, its pence left off: 123456 gives "£1,234", -500 gives "-£5". For
// figures already rounded to whole pounds.
std::string format_whole_pounds(Money pence);

// The longest leading decimal number in `text`: blanks before it skipped, an optional sign, digits
// with an optional point, an optional exponent; anything after it ignored. Nothing when the text does
// not start with a number.
std::optional<double> parse_leading_number(std::string_view text);

// The pence of the leading decimal number in `text`, multiplied by 100 and rounded half up. Nothing
// when the text does not start with a number.
std::optional<Money> parse_pounds(std::string_view text);

// The integer part of the leading decimal number in `text` ("12.7" gives 12, "-1.5" gives -1, "3 mi"
// gives 3), for whole-number fields; 0 when the text does not start with a number.
std::int64_t parse_whole_number(std::string_view text);

// Pounds with exactly two decimals, no sign or grouping: 1250 gives "12.50". For edit fields and CSV.
std::string pounds_text(Money pence);

// Hours with exactly two decimals: 90 minutes give "1.50". For CSV files.
std::string hours_text(std::int64_t minutes);

// "45m", "2h", "2h 15m".
std::string format_duration(std::int64_t minutes);

} // namespace brindle
