#pragma once

#include "core/base/clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace brindle {

// A moment as the business's calendar and clock read it: in business_time_zone() (Europe/London unless
// the settings name another), never the zone the computer happens to be set to. "Local" below means
// that zone.
struct LocalTime {
    int year;
    int month;   // 1..12
    int day;     // 1..31
    int weekday; // 0 Sunday .. 6 Saturday
    int hour;
    int minute;
    int second;
    int millisecond;
};

LocalTime local_time(Instant instant);

// Local midnight at the start of the given day. Days and months out of range roll over, so day 0 is
// the last day of the previous month.
Instant local_midnight(int year, int month, int day);

// Local midnight at the start of the day `instant` falls on.
Instant start_of_local_day(Instant instant);

// Local midnight of a "yyyy-MM-dd" text; nothing for text of another shape, a year before 1000 or a
// day that does not exist (2025-02-30).
std::optional<Instant> parse_day(std::string_view text);

// Formats with the date pattern letters d, dd, MM, MMM, MMMM, yy, yyyy, EEE, HH, mm, ss; text in single
// quotes and every other character are copied. English names, local time.
std::string format_date(Instant instant, std::string_view pattern);

// "Today", "Yesterday" or "EEE · d MMM yyyy", by the local calendar day of `now`.
std::string day_label(Instant instant, Instant now);

// "5 minutes ago", "in about 2 hours", "over 1 year ago"...
std::string time_ago(Instant instant, Instant now);

} // namespace brindle
