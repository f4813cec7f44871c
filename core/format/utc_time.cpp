/*
 * Turns an RFC 3339 text into milliseconds since 1970 by walking it once from left to right. A
 * single position is handed from helper to helper, each moving it only on success, and any
 * mismatch ends the parse with nothing. The fields then become a day count, seconds and
 * milliseconds, with the offset taken off last.
 */
#include "core/format/utc_time.h"

#include <cstdint>

namespace brindle {

namespace {

// Reads exactly `count` decimal digits at `at`, moving past them.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t count) {
    if (at + count > text.size())
        return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[at + i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    at += count;
    return value;
}

// Leaves the position alone on a mismatch, so the parser can try Z first and then still look for a
// sign at the same place.
bool expect(std::string_view text, std::size_t& at, std::string_view any_of) {
    if (at >= text.size() || any_of.find(text[at]) == std::string_view::npos)
        return false;
    ++at;
    return true;
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, int month, int day) {
    // Counts years from March, so that the leap day falls at the end of a year and shifts no later
    // month.
    year -= month <= 2;
    // Division truncates towards zero; taking off 399 first makes it round down for negative
    // years.
    std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    std::int64_t year_of_era = year - era * 400;
    std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // 1 January 1970 counts as year 1969: era 4, year 369 of it, day 306. That gives 584388 +
    // 135080 = 719468, so the result is 0.
    return era * 146097 + day_of_era - 719468;
}

// The month indexes the table, so it must be 1..12; the parser checks that before it calls.
int days_in_month(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

std::optional<Instant> parse_utc_time(std::string_view text) {
    std::size_t at = 0;
    auto year = digits(text, at, 4);
    if (!year || !expect(text, at, "-"))
        return std::nullopt;
    auto month = digits(text, at, 2);
    if (!month || *month < 1 || *month > 12 || !expect(text, at, "-"))
        return std::nullopt;
    auto day = digits(text, at, 2);
    if (!day || *day < 1 || *day > days_in_month(*year, *month) || !expect(text, at, "Tt"))
        return std::nullopt;
    auto hour = digits(text, at, 2);
    if (!hour || *hour > 23 || !expect(text, at, ":"))
        return std::nullopt;
    auto minute = digits(text, at, 2);
    if (!minute || *minute > 59 || !expect(text, at, ":"))
        return std::nullopt;
    auto second = digits(text, at, 2);
    if (!second || *second > 60) // 60: a leap second, counted as the next minute's first
        return std::nullopt;
    int millisecond = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        std::size_t first = at;
        // The scale goes 100, 10, 1 and then 0, so ".1" gives 100 and digits past the third are
        // read but add nothing.
        for (int scale = 100; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10)
            millisecond += (text[at] - '0') * scale;
        if (at == first)
            return std::nullopt;
    }
    Instant offset = 0;
    if (expect(text, at, "Zz")) {
        offset = 0;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int sign = text[at] == '-' ? -1 : 1;
        ++at;
        auto offset_hours = digits(text, at, 2);
        if (!offset_hours || *offset_hours > 23 || !expect(text, at, ":"))
            return std::nullopt;
        auto offset_minutes = digits(text, at, 2);
        if (!offset_minutes || *offset_minutes > 59)
            return std::nullopt;
        offset = sign * (*offset_hours * 60 + *offset_minutes) * Instant(60'000);
    } else {
        return std::nullopt;
    }
    // Anything left after the offset, even one space, refuses the whole text.
    if (at != text.size())
        return std::nullopt;
    Instant days = days_from_civil(*year, *month, *day);
    Instant seconds = ((days * 24 + *hour) * 60 + *minute) * 60 + *second;
    // The offset is how far the written time is ahead of UTC, so it is subtracted: 10:07 at +01:00
    // is 09:07 UTC.
    return seconds * 1000 + millisecond - offset;
}

} // namespace brindle
