/*
 * Turns pence into text and typed text into numbers. The formatters take the sign off first, then
 * split the magnitude into pounds and two-digit pence. On the way in, parse_leading_number finds
 * how far a number reaches before converting it, and parse_pounds and parse_whole_number round or
 * cut its result and refuse what an integer could not hold exactly. No state is kept between
 * calls.
 */
#include "core/format/money.h"

#include "core/base/text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace brindle {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::string grouped(std::uint64_t whole) {
    std::string digits = std::to_string(whole);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 gets
        // them before the 2 and the 5.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string two_decimals(std::int64_t hundredths) {
    // Negating as unsigned keeps the lowest 64-bit value defined, where a signed negation would
    // overflow.
    std::uint64_t magnitude = hundredths < 0 ? 0 - static_cast<std::uint64_t>(hundredths) : hundredths;
    std::string cents = std::to_string(magnitude % 100);
    return (hundredths < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." +
           (cents.size() == 1 ? "0" : "") + cents;
}

} // namespace

double round_half_up(double value) {
    double floor = std::floor(value);
    // Comparing the remainder avoids adding 0.5 first, which could itself round up. Infinity and
    // NaN pass through, so callers test the result before casting.
    return value - floor >= 0.5 ? floor + 1 : floor;
}

std::string format_money(Money pence) {
    std::uint64_t magnitude = pence < 0 ? 0 - static_cast<std::uint64_t>(pence) : pence;
    std::string cents = std::to_string(magnitude % 100);
    return std::string(pence < 0 ? "-" : "") + "£" + grouped(magnitude / 100) + "." +
           (cents.size() == 1 ? "0" : "") + cents;
}

std::string format_whole_pounds(Money pence) {
    std::uint64_t magnitude = pence < 0 ? 0 - static_cast<std::uint64_t>(pence) : pence;
    return std::string(pence < 0 ? "-" : "") + "£" + grouped(magnitude / 100);
}

std::optional<double> parse_leading_number(std::string_view text) {
    while (std::size_t length = white_space_at(text))
        text.remove_prefix(length);
    std::size_t at = 0;
    bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        ++at;
    std::size_t start = at;
    // Counts digits on both sides of the point, so ".5" and "5." are numbers but "." and "-" are
    // not.
    std::size_t digits = 0;
    while (at < text.size() && is_digit(text[at]))
        ++at, ++digits;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && is_digit(text[at]))
            ++at, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    bool tiny = false; // a negative exponent: out of range means too small, not too large
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exponent = at + 1;
        bool minus = exponent < text.size() && text[exponent] == '-';
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        // The exponent is taken only if a digit follows; "3em" reads as 3.
        if (exponent < text.size() && is_digit(text[exponent])) {
            tiny = minus;
            at = exponent;
            while (at < text.size() && is_digit(text[at]))
                ++at;
        }
    }
    // The classic notation whatever the process locale: a decimal comma locale must not read "12.50"
    // as 12.
    double number = 0;
    // Parsing starts after the sign because from_chars rejects a leading "+". Out of range it
    // leaves number untouched, so "1e400" becomes infinity and "1e-400" becomes 0.
    auto [end, error] = std::from_chars(text.data() + start, text.data() + at, number);
    if (error == std::errc::result_out_of_range)
        number = tiny ? 0 : std::numeric_limits<double>::infinity();
    else if (error != std::errc() || end != text.data() + at)
        return std::nullopt;
    return negative ? -number : number;
}

std::optional<Money> parse_pounds(std::string_view text) {
    auto pounds = parse_leading_number(text);
    if (!pounds)
        return std::nullopt;
    double pence = round_half_up(*pounds * 100);
    // Amounts beyond what pence can count are no amounts at all.
    if (!std::isfinite(pence) || std::fabs(pence) > 9.0e15)
        return std::nullopt;
    return static_cast<Money>(pence);
}

std::int64_t parse_whole_number(std::string_view text) {
    // A missing number becomes 0, and so does one too large to hold.
    double number = std::trunc(parse_leading_number(text).value_or(0));
    // Counts beyond what an integer holds exactly are no counts at all.
    if (!std::isfinite(number) || std::fabs(number) > 9.0e15)
        return 0;
    return static_cast<std::int64_t>(number);
}

std::string pounds_text(Money pence) {
    return two_decimals(pence);
}

std::string hours_text(std::int64_t minutes) {
    // Hundredths of an hour: 50 minutes are 83.33, rounded to 83 and written "0.83".
    return two_decimals(static_cast<std::int64_t>(round_half_up(static_cast<double>(minutes) / 60 * 100)));
}

std::string format_duration(std::int64_t minutes) {
    std::int64_t hours = minutes / 60;
    std::int64_t rest = minutes % 60;
    if (hours == 0)
        return std::to_string(rest) + "m";
    if (rest == 0)
        return std::to_string(hours) + "h";
    return std::to_string(hours) + "h " + std::to_string(rest) + "m";
}

} // namespace brindle
