/*
 * Checks the financial year functions first as plain calculations and then against a store. The
 * calculation tests feed local dates through financial_year_of and compare labels, day ranges,
 * captions and membership at the edges of a year. The ClosedYears tests share a fixture with a
 * temporary database and a clock they set by hand, and follow a year through closing, reopening
 * and closing again. They rest on a closed year being stored under its label alone, so the days it
 * guards depend on the profile's start at the moment of the check.
 */
#include "core/domain/financial_year.h"
#include "core/format/calendar.h"
#include "core/store/seeding.h"
#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>

namespace brindle {

namespace {

// Instants count milliseconds, so adding 1 or subtracting 1 in the tests moves by the smallest
// step there is.
constexpr Instant hour = 3600000;

// Adds elapsed hours to local midnight. On a day whose clocks change before that hour, the wall
// clock therefore reads an hour off the number given, though the day is still the intended one.
Instant at(int year, int month, int day, int hours = 0) {
    return local_midnight(year, month, day) + hours * hour;
}

} // namespace

TEST(FinancialYear, YearOfADate) {
    struct Case {
        const char* what;
        FinancialYearStart start;
        Instant date;
        const char* caption;
    };
    // The label takes the year the period starts in and the last two digits of the next one. 1
    // January 1000 comes before 6 April, so its year starts in 999 and reads 999/00. With a 1
    // March start the last day is whatever ends February, the 29th in 2024 and the 28th in 2025.
    const Case cases[] = {
        {"day before the default start",
         {},
         at(2025, 4, 5),
         "Financial Year 2024/25 (6 Apr 2024 – 5 Apr 2025)"},
        {"the default start", {}, at(2025, 4, 6), "Financial Year 2025/26 (6 Apr 2025 – 5 Apr 2026)"},
        {"calendar years", {1, 1}, at(2024, 12, 31), "Financial Year 2024/25 (1 Jan 2024 – 31 Dec 2024)"},
        {"ending on 29 February",
         {3, 1},
         at(2024, 2, 29),
         "Financial Year 2023/24 (1 Mar 2023 – 29 Feb 2024)"},
        {"ending on 28 February",
         {3, 1},
         at(2024, 3, 1),
         "Financial Year 2024/25 (1 Mar 2024 – 28 Feb 2025)"},
        {"into the next century", {}, at(2100, 1, 1), "Financial Year 2099/00 (6 Apr 2099 – 5 Apr 2100)"},
        // Every year a date may have (1000 to 9999) has a label.
        {"the first day a date may have",
         {},
         at(1000, 1, 1),
         "Financial Year 999/00 (6 Apr 999 – 5 Apr 1000)"},
        {"a year ending in 06", {}, at(1005, 5, 1), "Financial Year 1005/06 (6 Apr 1005 – 5 Apr 1006)"},
        {"the last day a date may have",
         {},
         at(9999, 12, 31),
         "Financial Year 9999/00 (6 Apr 9999 – 5 Apr 10000)"},
        {"09:00 on the last day", {}, at(2026, 4, 5, 9), "Financial Year 2025/26 (6 Apr 2025 – 5 Apr 2026)"},
        {"late on the last day", {}, at(2026, 4, 6) - 1, "Financial Year 2025/26 (6 Apr 2025 – 5 Apr 2026)"},
        {"across the spring clock change",
         {3, 28},
         at(2027, 3, 28, 12),
         "Financial Year 2027/28 (28 Mar 2027 – 27 Mar 2028)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FinancialYear year = financial_year_of(c.date, c.start);
        EXPECT_EQ(financial_year_caption(year), c.caption);
        // Both bounds must be local midnights, since has_financial_year_ended and
        // end_of_financial_year count on `to` being the start of the last day.
        EXPECT_EQ(year.from, start_of_local_day(year.from));
        EXPECT_EQ(year.to, start_of_local_day(year.to));

        // Membership agrees with financial_year_of, up to the last instant of the last day.
        EXPECT_TRUE(is_in_financial_year(c.date, year));
        EXPECT_TRUE(is_in_financial_year(year.from, year));
        EXPECT_FALSE(is_in_financial_year(year.from - 1, year));
        // `to` is the midnight that opens the last day, so 36 hours later is about noon on the
        // first day of the next year. Adding only 24 would still fall on the last day if that day
        // had 25 hours.
        FinancialYear next = financial_year_of(year.to + 36 * hour, c.start);
        EXPECT_NE(next.label, year.label);
        EXPECT_FALSE(is_in_financial_year(next.from, year));
        EXPECT_TRUE(is_in_financial_year(next.from - 1, year));
        // One millisecond before the next year begins must give the same label, `from` and `to`,
        // so there is neither a gap nor an overlap between neighbouring years.
        EXPECT_EQ(financial_year_of(next.from - 1, c.start), year);

        FinancialYear previous = previous_financial_year(year, c.start);
        EXPECT_EQ(previous, financial_year_of(year.from - 1, c.start));
    }
}

TEST(FinancialYear, Captions) {
    FinancialYear year = financial_year_of(at(2025, 6, 1));
    EXPECT_EQ(financial_year_caption(year), "Financial Year 2025/26 (6 Apr 2025 – 5 Apr 2026)");
    EXPECT_EQ(financial_year_heading(year), "Financial Year 2025/26");
    EXPECT_EQ(financial_year_short_caption(year), "FY 2025/26");
    EXPECT_EQ(tax_period_caption(year), "Tax year 2025/26 (6 Apr 2025 – 5 Apr 2026)");
    FinancialYear calendar = financial_year_of(at(2025, 6, 1), {1, 1});
    EXPECT_EQ(tax_period_caption(calendar), "Financial year 2025/26 (1 Jan 2025 – 31 Dec 2025)");
    // A start of 5 April is one day off the tax year. The label stays 2025/26, but the wording
    // must change to "Financial year", so the label alone cannot decide it.
    EXPECT_EQ(tax_period_caption(financial_year_of(at(2025, 6, 1), {4, 5})),
              "Financial year 2025/26 (5 Apr 2025 – 4 Apr 2026)");
}

TEST(FinancialYear, YearsBetween) {
    // Reduces the years to their labels, so an expected result shows both which years are returned
    // and their order.
    auto labels = [](Instant first, Instant last, FinancialYearStart start = {}) {
        std::vector<std::string> out;
        for (const auto& year : financial_years_between(first, last, start))
            out.push_back(year.label);
        return out;
    };
    using Labels = std::vector<std::string>;
    // 1 January 2024 is before 6 April and so belongs to 2023/24. 2025/26 began on 6 April 2025
    // and counts, while 2026/27 would begin after the last date.
    EXPECT_EQ(labels(at(2024, 1, 1), at(2026, 1, 1)), (Labels{"2023/24", "2024/25", "2025/26"}));
    // The last year is included when it begins on the last date.
    EXPECT_EQ(labels(at(2025, 4, 5), at(2025, 4, 6)), (Labels{"2024/25", "2025/26"}));
    EXPECT_EQ(labels(at(2023, 3, 1), at(2024, 12, 31), {3, 1}), (Labels{"2023/24", "2024/25"}));
    // The first date's year begins after the last date.
    EXPECT_EQ(labels(at(2025, 5, 10), at(2025, 4, 1)), Labels{});
}

TEST(FinancialYear, EndsAfterItsLastDay) {
    FinancialYear year = financial_year_of(at(2025, 6, 1));
    // Here `now` equals `to` exactly, and the next check is the last millisecond of that same day.
    // Comparing instants instead of local days would wrongly call the year ended in the second
    // check.
    EXPECT_FALSE(has_financial_year_ended(year, at(2026, 4, 5)));
    EXPECT_FALSE(has_financial_year_ended(year, at(2026, 4, 6) - 1));
    EXPECT_TRUE(has_financial_year_ended(year, at(2026, 4, 6)));
}

TEST(FinancialYear, ImportMessageNamesEveryClosedYear) {
    EXPECT_EQ(closed_years_import_message({"2023/24"}),
              "Cannot import — entries fall in closed year: 2023/24. Reopen in Reports first.");
    // The labels are given newest first and must come out that way, as the message does not sort
    // them.
    EXPECT_EQ(closed_years_import_message({"2024/25", "2023/24"}),
              "Cannot import — entries fall in closed years: 2024/25, 2023/24. Reopen in Reports first.");
}

class ClosedYears : public ::testing::Test {
  protected:
    // Members are built in this order and destroyed in reverse: the store needs the directory and
    // the clock when it opens, and is released before either of them goes.
    testing::TemporaryDirectory directory;
    FixedClock clock{at(2026, 5, 1, 10)};
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);

    // Takes raw JSON instead of a FinancialYearStart so that a test can also store a month and day
    // that form no valid start.
    void set_start(const Json& start) {
        store->update("companyProfile", 1, Json{{"financialYearStart", start}});
    }
};

TEST_F(ClosedYears, GuardUsesTheProfileStartAtEachCheck) {
    // No profile at all: 6 April.
    close_year(*store, "2024/25", {});
    // With the 6 April start, 1 March 2025 lies in the closed 2024/25, while 15 February 2024 lies
    // in 2023/24, which is open.
    EXPECT_TRUE(is_date_in_closed_year(*store, at(2025, 3, 1)));
    EXPECT_FALSE(is_date_in_closed_year(*store, at(2024, 2, 15)));

    // Calendar years: 2024/25 now runs 1 Jan 2024 – 31 Dec 2024.
    ensure_company_profile(*store);
    set_start(Json{{"month", 1}, {"day", 1}});
    struct Case {
        Instant date;
        bool closed;
    };
    // The closed record is untouched, yet its label now covers other days: 15 February 2024
    // becomes closed and 1 March 2025 becomes open. The 09:00 entries check that a time during the
    // last day counts with that day.
    const Case calendar_years[] = {
        {at(2024, 1, 1), true},       {at(2024, 2, 15), true}, {at(2024, 12, 31, 9), true},
        {at(2023, 12, 31, 9), false}, {at(2025, 1, 1), false}, {at(2025, 3, 1), false},
    };
    for (const auto& c : calendar_years)
        EXPECT_EQ(is_date_in_closed_year(*store, c.date), c.closed)
            << format_date(c.date, "d MMM yyyy HH:mm");

    // A start the profile cannot hold counts as the default.
    set_start(Json{{"month", 2}, {"day", 30}});
    // Both answers are the reverse of those under calendar years, so they show a fall back to 6
    // April and not the previous start being kept.
    EXPECT_TRUE(is_date_in_closed_year(*store, at(2025, 3, 1)));
    EXPECT_FALSE(is_date_in_closed_year(*store, at(2024, 2, 15)));
}

TEST_F(ClosedYears, CloseReopenAndCloseAgain) {
    EXPECT_FALSE(get_closed_year(*store, "2024/25"));
    EXPECT_FALSE(reopen_year(*store, "2024/25")); // not closed: nothing to do

    YearSnapshot first;
    first.turnover = 500000;
    first.expenses = {{17, 2500}, {20, 99}}; // 20 is no expense box and is not kept
    first.total_expenses = 2500;
    first.net_profit = 497500;
    close_year(*store, "2024/25", first);

    auto closed = get_closed_year(*store, "2024/25");
    // An assertion that stops the test is needed here, because the lines below dereference the
    // optional.
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->closed_at, clock.now());
    EXPECT_EQ(closed->snapshot.turnover, 500000);
    // Two boxes went in and nine come back: 11 to 19 are all written, with 0 where the snapshot
    // had none, and 20 is dropped.
    EXPECT_EQ(closed->snapshot.expenses.size(), 9u);
    EXPECT_EQ(closed->snapshot.expenses.at(11), 0);
    EXPECT_EQ(closed->snapshot.expenses.at(17), 2500);
    EXPECT_EQ(closed->snapshot.expenses.count(20), 0u);
    EXPECT_EQ(closed->snapshot.net_profit, 497500);
    EXPECT_TRUE(is_date_in_closed_year(*store, at(2025, 1, 1)));

    // Reopening answers what the record held, for the audit log.
    auto reopened = reopen_year(*store, "2024/25");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->closed_at, clock.now());
    // Compared with the stored snapshot, not with `first`, which still has box 20 and lacks the
    // zeros and so would not be equal.
    EXPECT_EQ(reopened->snapshot, closed->snapshot);
    EXPECT_FALSE(get_closed_year(*store, "2024/25"));
    EXPECT_FALSE(is_date_in_closed_year(*store, at(2025, 1, 1)));

    clock.set(at(2026, 6, 2, 8));
    YearSnapshot second;
    second.turnover = 10;
    second.total_expenses = 20;
    // Expenses above turnover give a loss, 10 - 20 = -10, and the sign must survive storage.
    second.net_profit = -10;
    close_year(*store, "2024/25", second);
    closed = get_closed_year(*store, "2024/25");
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->closed_at, at(2026, 6, 2, 8));
    EXPECT_EQ(closed->snapshot.turnover, 10);
    // The first closing held 2500 in this box. A 0 now shows that nothing of the earlier record is
    // carried over.
    EXPECT_EQ(closed->snapshot.expenses.at(17), 0);
    EXPECT_EQ(closed->snapshot.net_profit, -10);

    // Closing again without reopening replaces the record as well.
    clock.set(at(2026, 7, 1));
    close_year(*store, "2024/25", first);
    EXPECT_EQ(get_closed_year(*store, "2024/25")->closed_at, at(2026, 7, 1));
    EXPECT_EQ(get_closed_year(*store, "2024/25")->snapshot.turnover, 500000);
}

} // namespace brindle
