/*
 * Turns moments counted in milliseconds since 1970 into calendar fields, dates and phrases, and
 * day texts back into moments, by the clock of the business time zone. Two conversions carry the
 * rest: local_time adds the zone's offset and splits the sum into days and time of day, while
 * local_midnight counts days and has the zone turn local seconds into UTC. parse_day runs both to
 * check its answer, day_label compares midnights, and time_ago works from elapsed minutes until
 * the gap is long enough to count calendar months. The functions keep no state of their own
 * between calls.
 */
#include "core/format/calendar.h"

#include "core/format/time_zone.h"

#include <array>
#include <cmath>

namespace brindle {

namespace {

constexpr std::array<const char*, 12> month_names = {"January",   "February", "March",    "April",
                                                     "May",       "June",     "July",     "August",
                                                     "September", "October",  "November", "December"};
constexpr std::array<const char*, 7> weekday_names = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Division rounded down, where C++ rounds towards zero. Moments before 1970 need it: -1 ms belongs
// to second -1 (-1 / 1000 is 0, less 1 for the remainder of unlike sign), which leaves a
// millisecond of 999, not -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

std::string two_digits(int value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Whole calendar months from `earlier` to `later` (later ≥ earlier), counting a month only once the
// later moment reaches the same day and time of day (or the end of a shorter month).
int whole_months_between(Instant earlier, Instant later) {
    LocalTime from = local_time(earlier);
    LocalTime to = local_time(later);
    int months = (to.year - from.year) * 12 + (to.month - from.month);
    auto time_of_day = [](const LocalTime& t) {
        return ((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
    };
    // Day + 1 may not exist in this month; local_midnight rolls it into the next, so reading back
    // day 1 means `to` is the last day, whatever the month's length or leap year.
    LocalTime next_day = local_time(local_midnight(to.year, to.month, to.day + 1));
    bool last_day_of_month = next_day.day == 1;
    bool short_of_the_day = to.day < from.day || (to.day == from.day && time_of_day(to) < time_of_day(from));
    // From 15 January 10:00 to 15 March 09:00 the difference of 2 drops to 1. From 31 January to
    // 28 February 2025 it stays 1, since February has no later day to reach. The test for months >
    // 0 keeps the result from going negative within one month.
    if (months > 0 && short_of_the_day && !(last_day_of_month && to.day < from.day))
        --months;
    return months;
}

// `one` is the whole phrase, number included, while `many` is just the noun that follows the
// count.
std::string counted(long count, const std::string& one, const std::string& many) {
    return count == 1 ? one : std::to_string(count) + " " + many;
}

} // namespace

LocalTime local_time(Instant instant) {
    std::int64_t seconds = floor_div(instant, 1000);
    // The offset is looked up by the UTC second, so the same wall-clock hour on either side of a
    // clock change gets its own offset.
    std::int64_t local = seconds + business_time_zone().offset_at(seconds);
    std::int64_t days = floor_div(local, 86400);
    std::int64_t of_day = local - days * 86400;
    CivilDay day = civil_from_days(days);
    return LocalTime{static_cast<int>(day.year),
                     day.month,
                     day.day,
                     static_cast<int>(((days + 4) % 7 + 7) % 7), // 1 January 1970 was a Thursday
                     static_cast<int>(of_day / 3600),
                     static_cast<int>(of_day / 60 % 60),
                     static_cast<int>(of_day % 60),
                     static_cast<int>(instant - seconds * 1000)};
}

Instant local_midnight(int year, int month, int day) {
    // Months and days out of range roll over, as mktime rolls them.
    std::int64_t months = static_cast<std::int64_t>(year) * 12 + (month - 1);
    // Month 13 of 2025 is month count 24312, which divides into year 2026 with rest 0, so January.
    // Rounding down matters when the count is negative, to keep month_of_year in 1..12.
    std::int64_t whole_year = floor_div(months, 12);
    int month_of_year = static_cast<int>(months - whole_year * 12) + 1;
    // The day is added to the first of the month as a plain count, so any overflow runs on into
    // neighbouring months.
    std::int64_t days = days_from_civil(whole_year, month_of_year, 1) + (day - 1);
    return business_time_zone().utc_of_local(days * 86400) * 1000;
}

Instant start_of_local_day(Instant instant) {
    LocalTime t = local_time(instant);
    return local_midnight(t.year, t.month, t.day);
}

std::optional<Instant> parse_day(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    // The length test above makes these fixed positions valid, and `number` below relies on them
    // all being digits.
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!is_digit(text[i]))
            return std::nullopt;
    auto number = [&](std::size_t from, std::size_t length) {
        int value = 0;
        for (std::size_t i = from; i < from + length; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    int year = number(0, 4);
    int month = number(5, 2);
    int day = number(8, 2);
    // Years before 1000 are typing slips, and no label or caption is made for them.
    if (year < 1000)
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    // A day up to 31 can still be missing from its month: 2025-02-30 rolls over to 2 March, so the
    // fields read back differ from those typed and the text is refused.
    Instant midnight = local_midnight(year, month, day);
    LocalTime check = local_time(midnight);
    if (check.year != year || check.month != month || check.day != day)
        return std::nullopt;
    return midnight;
}

std::string format_date(Instant instant, std::string_view pattern) {
    LocalTime t = local_time(instant);
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        if (c == '\'') {
            // A quote without a partner takes the rest of the pattern as plain text. Two quotes in
            // a row give nothing, so a pattern cannot produce a quote character.
            std::size_t end = pattern.find('\'', i + 1);
            if (end == std::string_view::npos)
                end = pattern.size();
            out += pattern.substr(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // A run of one repeated character is taken whole before it is looked up, so "MMMM" never
        // reads as two "MM". A run with no meaning, such as "M" or "MMMMM", is copied as it
        // stands, as are the bytes of a character like "·".
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        std::string token(pattern.substr(i, run));
        if (token == "d")
            out += std::to_string(t.day);
        else if (token == "dd")
            out += two_digits(t.day);
        else if (token == "MM")
            out += two_digits(t.month);
        else if (token == "MMM")
            out += std::string(month_names[t.month - 1]).substr(0, 3);
        else if (token == "MMMM")
            out += month_names[t.month - 1];
        else if (token == "yy")
            out += two_digits(((t.year % 100) + 100) % 100);
        else if (token == "yyyy")
            out += std::to_string(t.year);
        else if (token == "EEE")
            out += weekday_names[t.weekday];
        else if (token == "HH")
            out += two_digits(t.hour);
        else if (token == "mm")
            out += two_digits(t.minute);
        else if (token == "ss")
            out += two_digits(t.second);
        else
            out += token;
        i += run;
    }
    return out;
}

std::string day_label(Instant instant, Instant now) {
    Instant day = start_of_local_day(instant);
    Instant today = start_of_local_day(now);
    if (day == today)
        return "Today";
    LocalTime t = local_time(today);
    // Yesterday is found by calendar day, not by taking off 24 hours, because a day on which the
    // clocks change lasts 23 or 25. On the first of a month, day 0 rolls back correctly.
    if (day == local_midnight(t.year, t.month, t.day - 1))
        return "Yesterday";
    return format_date(instant, "EEE · d MMM yyyy");
}

std::string time_ago(Instant instant, Instant now) {
    bool future = instant > now;
    // Ordering the two moments keeps the difference from being negative and meets the condition of
    // whole_months_between; `future` then just picks the wording.
    Instant earlier = future ? now : instant;
    Instant later = future ? instant : now;
    // Rounded to the nearest minute, so 29 seconds is "less than a minute" and 30 seconds is
    // already "1 minute".
    long minutes = std::lround(static_cast<double>(later - earlier) / 60000.0);

    std::string phrase;
    if (minutes < 1) {
        phrase = "less than a minute";
    } else if (minutes < 45) {
        phrase = counted(minutes, "1 minute", "minutes");
    } else if (minutes < 90) {
        phrase = "about 1 hour";
    } else if (minutes < 24 * 60) {
        // Starts at 90 minutes, which rounds up to 2 hours; 1439 minutes still reads "about 24
        // hours".
        phrase = "about " + counted(std::lround(minutes / 60.0), "1 hour", "hours");
    } else if (minutes < 42 * 60) {
        phrase = "1 day";
    } else if (minutes < 30 * 1440) {
        // Begins at 42 hours, or 1.75 days, so the smallest answer is "2 days".
        phrase = counted(std::lround(minutes / 1440.0), "1 day", "days");
    } else if (minutes < 60 * 1440) {
        phrase = "about " + counted(std::lround(minutes / 43200.0), "1 month", "months");
    } else {
        // From 60 days on, calendar months decide whether to speak of years, but below 12 the
        // number shown comes from 30-day months: 364 days may be 11 whole months and still read
        // "12 months".
        int months = whole_months_between(earlier, later);
        if (months < 12) {
            phrase = counted(std::lround(minutes / 43200.0), "1 month", "months");
        } else {
            int years = months / 12;
            int rest = months % 12;
            // The leftover months choose the word: 14 months is "about 1 year", 15 is "over 1
            // year", and 21 is "almost 2 years", counted up to the year ahead.
            if (rest < 3)
                phrase = "about " + counted(years, "1 year", "years");
            else if (rest < 9)
                phrase = "over " + counted(years, "1 year", "years");
            else
                phrase = "almost " + counted(years + 1, "1 year", "years");
        }
    }
    return future ? "in " + phrase : phrase + " ago";
}

} // namespace brindle
