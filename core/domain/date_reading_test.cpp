#include "core/domain/date_reading.h"
#include "core/format/calendar.h"

#include <gtest/gtest.h>

namespace brindle {

namespace {

TEST(DateReading, ReadsTheFormsSpreadsheetsWrite) {
    struct Case {
        const char* text;
        std::optional<CalendarDay> day;
    };
    const Case cases[] = {
        {"2025-03-15", CalendarDay{2025, 3, 15}},
        {"2025/3/5", CalendarDay{2025, 3, 5}},
        {"2025.03.15", CalendarDay{2025, 3, 15}},
        // ISO date-times: the day as written, whatever the time and offset.
        {"2025-03-15T10:30:00", CalendarDay{2025, 3, 15}},
        {"2025-03-15T23:30:00.000Z", CalendarDay{2025, 3, 15}},
        {"2025-03-15T00:30:00+01:00", CalendarDay{2025, 3, 15}},
        {"2025-03-15 10:30", CalendarDay{2025, 3, 15}},
        {"2025-03-15T10:30:00-0500", CalendarDay{2025, 3, 15}},
        // Day first, whatever the separator.
        {"15/03/2025", CalendarDay{2025, 3, 15}},
        {"15-03-2025", CalendarDay{2025, 3, 15}},
        {"15.03.2025", CalendarDay{2025, 3, 15}},
        {"3/4/25", CalendarDay{2025, 4, 3}},
        {"3/4/95", CalendarDay{1995, 4, 3}},
        {"01/01/00", CalendarDay{2000, 1, 1}},
        {"31/12/29", CalendarDay{2029, 12, 31}},
        {"1/1/30", CalendarDay{1930, 1, 1}},
        {"15/03/2025 09:05", CalendarDay{2025, 3, 15}},
        {"15/03/2025 9:05:30 pm", CalendarDay{2025, 3, 15}},
        // Month names, in full or short, any case.
        {"15 Mar 2025", CalendarDay{2025, 3, 15}},
        {"15 March 2025", CalendarDay{2025, 3, 15}},
        {"15 MARCH 2025", CalendarDay{2025, 3, 15}},
        {"15-Mar-25", CalendarDay{2025, 3, 15}},
        {"5 Sept 2024", CalendarDay{2024, 9, 5}},
        {"1st June 2024", CalendarDay{2024, 6, 1}},
        {"Saturday, 15 March 2025", CalendarDay{2025, 3, 15}},
        {"Sat 15/03/2025", CalendarDay{2025, 3, 15}},
        {"March 15, 2025", CalendarDay{2025, 3, 15}},
        {"Mar 15 2025", CalendarDay{2025, 3, 15}},
        {"15\xC2\xA0March\xC2\xA0"
         "2025",
         CalendarDay{2025, 3, 15}},
        {"  15/03/2025  ", CalendarDay{2025, 3, 15}},
        {"29/02/2024", CalendarDay{2024, 2, 29}},
        // Days that do not exist are refused, never rolled over into the next month.
        {"31/02/2025", std::nullopt},
        {"29/02/2025", std::nullopt},
        {"29/02/1900", std::nullopt},
        {"31/04/2025", std::nullopt},
        {"2025-02-30", std::nullopt},
        {"2025-13-01", std::nullopt},
        {"2025-00-10", std::nullopt},
        {"00/01/2025", std::nullopt},
        {"31 Feb 2025", std::nullopt},
        // Month-first numbers are not guessed: 03/15/2025 has no month 15.
        {"03/15/2025", std::nullopt},
        // Mixed separators, short or long years, stray text and impossible times.
        {"15/03-2025", std::nullopt},
        {"15/03/202", std::nullopt},
        {"15/03/20255", std::nullopt},
        {"0999-01-01", std::nullopt},
        {"15 03 2025", std::nullopt},
        {"15 Marchy 2025", std::nullopt},
        {"15/03/2025 25:00", std::nullopt},
        {"15/03/2025 10:61", std::nullopt},
        {"15/03/2025 13:00 pm", std::nullopt},
        {"2025-03-15T10:30:00+1", std::nullopt},
        {"2025-03-15 tomorrow", std::nullopt},
        {"today", std::nullopt},
        {"45678", std::nullopt}, // a spreadsheet's day number
        {"15/03", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto day = read_calendar_day(c.text);
        ASSERT_EQ(day.has_value(), c.day.has_value()) << c.text;
        if (day) {
            EXPECT_EQ(*day, *c.day) << c.text;
        }
    }
}

TEST(DateReading, ImportDatesAreLocalMidnight) {
    // Summer time in London: midnight is 23:00 UTC the day before.
    auto summer = read_import_date("2025-07-01T08:00:00Z");
    ASSERT_TRUE(summer);
    EXPECT_EQ(*summer, local_midnight(2025, 7, 1));
    EXPECT_EQ(format_date(*summer, "yyyy-MM-dd HH:mm"), "2025-07-01 00:00");
    EXPECT_EQ(read_import_date("1/7/25"), summer);
    EXPECT_EQ(read_import_date("2025-07-01"), parse_day("2025-07-01"));

    // The day the clocks go forward.
    EXPECT_EQ(read_import_date("30 March 2025"), parse_day("2025-03-30"));

    EXPECT_FALSE(read_import_date(""));
    EXPECT_FALSE(read_import_date("  "));
    EXPECT_FALSE(read_import_date("31/02/2025"));
}

} // namespace

} // namespace brindle
