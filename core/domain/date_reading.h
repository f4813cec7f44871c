#pragma once

#include "core/base/clock.h"

#include <optional>
#include <string_view>

namespace brindle {

// A calendar day as written, before it is placed in the local calendar.
struct CalendarDay {
    int year;
    int month; // 1..12
    int day;   // 1..31

    bool operator==(const CalendarDay&) const = default;
};

// The calendar day a date cell of an imported file names, or nothing. Reads the forms spreadsheets
// write, always day first when the month is a number:
//   2025-03-15, 2025/3/15, and ISO date-times (2025-03-15T10:30:00Z, 2025-03-15 10:30);
//   15/03/2025, 15-03-2025, 15.03.2025, 3/4/25 (3 April 2025);
//   15 Mar 2025, 15 March 2025, 15-Mar-25, Saturday, 15 March 2025, March 15, 2025.
// Any of them may end with a time of day (and an offset), which is checked and ignored: the day is the
// one written, never moved by the time or offset. Two-digit years 00..29 are 2000..2029, 30..99 are
// 1930..1999 (as spreadsheets read them). A day the month does not have (31/02/2025) or a month
// beyond 12 (2025-13-01) names no day: a reading never rolls over.
std::optional<CalendarDay> read_calendar_day(std::string_view text);

// Local midnight of the day read_calendar_day() finds in `text`; nothing for an empty text or one that
// names no day.
std::optional<Instant> read_import_date(std::string_view text);

} // namespace brindle
