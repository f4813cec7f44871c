/*
 * Tables of dated cases run a client record through the cycle functions and compare the results as
 * "yyyy-MM-dd" text, so a failure reads as two calendar days. Small builders make the client,
 * cycle and invoice JSON, leaving out optional keys that a case does not set. The first two tests
 * cover dates, reminders and rule text, with and without a usable cycle; the last two cover which
 * clients are listed for invoicing and in what order. The current time is passed in by each case,
 * so results do not depend on the day the tests run.
 */
#include "core/domain/invoice_cycle.h"
#include "core/format/calendar.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

// Hours are added as elapsed milliseconds, so on a day when the clocks change the result would
// miss the wall-clock hour. The cases avoid those two Sundays and use days around them.
Instant at(int year, int month, int day, int hours = 0) {
    return local_midnight(year, month, day) + hours * 3'600'000LL;
}

std::string day_of(Instant instant) {
    return format_date(instant, "yyyy-MM-dd");
}

Json client(std::string id, Json cycle) {
    Json record{{"id", id}, {"name", "Client " + id}};
    // A null cycle leaves the key out altogether, which is how a client without a cycle is built.
    if (!cycle.is_null())
        record["invoiceCycle"] = std::move(cycle);
    return record;
}

// The frequency is stored unchecked, so a case can build an unknown one such as "yearly". Without
// an anchor month the key is absent, not null.
Json cycle(std::string frequency, int anchor_day, std::optional<int> anchor_month = std::nullopt) {
    Json stored{{"frequency", frequency}, {"anchorDay", anchor_day}};
    if (anchor_month)
        stored["anchorMonth"] = *anchor_month;
    return stored;
}

// Carries just the three members that due_for_invoicing needs.
Json invoice(std::string client_id, Instant issued, std::string status = "sent") {
    return Json{{"clientId", client_id}, {"issuedAt", instant_value(issued)}, {"status", status}};
}

// 15 October 2025 is a Wednesday; the clocks go back on Sunday 26 October 2025 and forward on Sunday
// 29 March 2026.
TEST(InvoiceCycle, PreviousAndNextCycleDatesAndTheFirstReminder) {
    struct Case {
        const char* what;
        Json cycle;
        Instant now;
        const char* previous;
        const char* next;
        const char* first_reminder;
        const char* rule;
    };
    // A fortnightly Friday seen on Wednesday 15 October has its next date on the 17th, and the
    // previous one 14 days before that, the 3rd, not the nearer Friday the 10th. Seen on its own
    // weekday, Sunday the 19th, the next date is a fortnight on, 2 November, but the first
    // reminder is expected a week on, 26 October. Monthly day 31 counts as 28 in long months too,
    // so the date before 20 February is 28 January.
    const Case cases[] = {
        {"weekly on Monday, viewed on a Wednesday", cycle("weekly", 0), at(2025, 10, 15, 10), "2025-10-13",
         "2025-10-20", "2025-10-20", "RRULE:FREQ=WEEKLY;BYDAY=MO"},
        {"weekly on Monday, viewed on a Monday", cycle("weekly", 0), at(2025, 10, 13, 23), "2025-10-13",
         "2025-10-20", "2025-10-20", "RRULE:FREQ=WEEKLY;BYDAY=MO"},
        {"fortnightly on Friday, viewed on a Wednesday", cycle("fortnightly", 4), at(2025, 10, 15, 10),
         "2025-10-03", "2025-10-17", "2025-10-17", "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=FR"},
        {"fortnightly on Sunday, viewed on a Sunday", cycle("fortnightly", 6), at(2025, 10, 19, 8),
         "2025-10-19", "2025-11-02", "2025-10-26", "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=SU"},
        {"fortnightly on Friday across the autumn clock change", cycle("fortnightly", 4),
         at(2025, 10, 29, 10), "2025-10-17", "2025-10-31", "2025-10-31",
         "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=FR"},
        {"monthly on day 31 in February is the 28th", cycle("monthly", 31), at(2025, 2, 20), "2025-01-28",
         "2025-02-28", "2025-02-28", "RRULE:FREQ=MONTHLY;BYMONTHDAY=31"},
        {"monthly on the 15th, viewed on the 15th", cycle("monthly", 15), at(2025, 3, 15, 9), "2025-03-15",
         "2025-04-15", "2025-04-15", "RRULE:FREQ=MONTHLY;BYMONTHDAY=15"},
        {"monthly on the 5th over the turn of the year", cycle("monthly", 5), at(2026, 1, 3), "2025-12-05",
         "2026-01-05", "2026-01-05", "RRULE:FREQ=MONTHLY;BYMONTHDAY=5"},
        {"quarterly from November, opened on 15 March", cycle("quarterly", 15, 11), at(2025, 3, 15, 9),
         "2025-02-15", "2025-05-15", "2025-05-15",
         "RRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTH=11,2,5,8;BYMONTHDAY=15"},
        {"quarterly from April, opened in December", cycle("quarterly", 1, 4), at(2025, 12, 10), "2025-10-01",
         "2026-01-01", "2026-01-01", "RRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTH=4,7,10,1;BYMONTHDAY=1"},
        {"quarterly from January, in early January looks back a year", cycle("quarterly", 10, 1),
         at(2026, 1, 3), "2025-10-10", "2026-01-10", "2026-01-10",
         "RRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTH=1,4,7,10;BYMONTHDAY=10"},
        {"quarterly without a quarter pattern", cycle("quarterly", 20), at(2025, 3, 15), "2024-12-20",
         "2025-03-20", "2025-03-20", "RRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTH=1,4,7,10;BYMONTHDAY=20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json stored = client("a", c.cycle);
        EXPECT_EQ(day_of(*previous_cycle_date(stored, c.now)), c.previous);
        EXPECT_EQ(day_of(*next_cycle_date(stored, c.now)), c.next);
        // day_of drops the time of day, so this separately pins the previous date to local
        // midnight.
        EXPECT_EQ(*previous_cycle_date(stored, c.now),
                  start_of_local_day(*previous_cycle_date(stored, c.now)));
        EXPECT_EQ(first_reminder_date(stored, c.now), c.first_reminder);
        EXPECT_EQ(cycle_recurrence_rule(stored), c.rule);
    }
}

TEST(InvoiceCycle, AClientWithoutACycleHasNoDates) {
    // Three ways to have no usable cycle: no key, an unknown frequency, and a plain string where
    // an object belongs.
    for (Json stored :
         {client("a", nullptr), client("a", cycle("yearly", 1)), client("a", Json("monthly"))}) {
        EXPECT_FALSE(previous_cycle_date(stored, at(2025, 3, 1)));
        EXPECT_FALSE(next_cycle_date(stored, at(2025, 3, 1)));
        EXPECT_EQ(cycle_recurrence_rule(stored), "");
        EXPECT_EQ(first_reminder_date(stored, at(2025, 3, 1)), "");
    }
}

TEST(InvoiceCycle, DueForInvoicing) {
    struct Case {
        const char* what;
        Json cycle;
        Instant now;
        std::vector<Json> invoices;
        Money unbilled;
        std::optional<int> days_overdue; // nothing: not listed
        const char* next_due;
    };
    // The afternoon hour shows that overdue days are counted between calendar days: Monday the
    // 13th is 2 days back.
    const Instant wednesday = at(2025, 10, 15, 14);
    // An invoice issued at midnight on the previous cycle date counts, one from the day before
    // does not, and a draft counts while a void one does not. The window includes its last day:
    // with 7 days, the 22nd is listed from the 15th and the 28th, 13 days off, is not. The
    // clock-change cases catch division by 24 hours: from midnight on 17 October to 23:00 on the
    // 29th is 312 hours, exactly 13 such days, yet 12 is expected. The midnights of 1 and 30 March
    // 2026 are 695 hours apart, yet 29 is expected.
    const Case cases[] = {
        {"weekly on Monday, nothing invoiced since",
         cycle("weekly", 0),
         wednesday,
         {},
         5000,
         2,
         "2025-10-13"},
        {"weekly on Monday, invoiced since",
         cycle("weekly", 0),
         wednesday,
         {invoice("a", at(2025, 10, 13))},
         5000,
         -5,
         "2025-10-20"},
        {"weekly on Monday, invoiced before it",
         cycle("weekly", 0),
         wednesday,
         {invoice("a", at(2025, 10, 12))},
         5000,
         2,
         "2025-10-13"},
        {"only a void invoice since",
         cycle("weekly", 0),
         wednesday,
         {invoice("a", at(2025, 10, 14), "void")},
         5000,
         2,
         "2025-10-13"},
        {"another client's invoice does not count",
         cycle("weekly", 0),
         wednesday,
         {invoice("b", at(2025, 10, 14))},
         5000,
         2,
         "2025-10-13"},
        {"no unbilled work", cycle("weekly", 0), wednesday, {}, 0, std::nullopt, ""},
        {"due today", cycle("weekly", 2), wednesday, {}, 1, 0, "2025-10-15"},
        {"fortnightly on Friday, viewed on a Wednesday",
         cycle("fortnightly", 4),
         wednesday,
         {},
         100,
         12,
         "2025-10-03"},
        {"monthly, invoiced and the next date beyond the week",
         cycle("monthly", 28),
         wednesday,
         {invoice("a", at(2025, 9, 30, 9))},
         100,
         std::nullopt,
         ""},
        {"monthly, invoiced and the next date a week away",
         cycle("monthly", 22),
         wednesday,
         {invoice("a", at(2025, 9, 30, 9), "draft")},
         100,
         -7,
         "2025-10-22"},
        {"fortnightly overdue across the autumn clock change",
         cycle("fortnightly", 4),
         at(2025, 10, 29, 23),
         {},
         100,
         12,
         "2025-10-17"},
        {"weekly coming due across the autumn clock change",
         cycle("weekly", 0),
         at(2025, 10, 23),
         {invoice("a", at(2025, 10, 20))},
         100,
         -4,
         "2025-10-27"},
        {"monthly overdue across the spring clock change",
         cycle("monthly", 1),
         at(2026, 3, 30, 1),
         {},
         100,
         29,
         "2026-03-01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto due = due_for_invoicing({client("a", c.cycle)}, c.invoices, {{"a", c.unbilled}}, c.now);
        if (!c.days_overdue) {
            EXPECT_TRUE(due.empty());
            // An unlisted client has no item to inspect, so the case ends before due[0] is read.
            continue;
        }
        // ASSERT rather than EXPECT, because a wrong size must stop the test before due[0] is
        // read.
        ASSERT_EQ(due.size(), 1u);
        EXPECT_EQ(due[0].days_overdue, *c.days_overdue);
        EXPECT_EQ(day_of(due[0].next_due), c.next_due);
        EXPECT_EQ(due[0].unbilled_pence, c.unbilled);
        EXPECT_EQ(due[0].client_name, "Client a");
    }
}

TEST(InvoiceCycle, DueForInvoicingRunsFromMostOverdueWithTiesInClientOrder) {
    const Instant wednesday = at(2025, 10, 15, 14);
    // "late" and "also-late" are both 14 days past 1 October, and their order here is the reverse
    // of alphabetical, so sorting ties by id would fail. "none" has unbilled work but no cycle,
    // and "idle" a cycle but no unbilled entry; both must stay out.
    std::vector<Json> clients = {
        client("soon", cycle("weekly", 0)),       client("none", nullptr),
        client("late", cycle("monthly", 1)),      client("today", cycle("weekly", 2)),
        client("also-late", cycle("monthly", 1)), client("idle", cycle("weekly", 0))};
    std::vector<Json> invoices = {invoice("soon", at(2025, 10, 14))};
    std::map<std::string, Money> unbilled = {
        {"soon", 10}, {"none", 10}, {"late", 20}, {"today", 30}, {"also-late", 40}};
    std::vector<std::pair<std::string, int>> listed;
    for (const auto& item : due_for_invoicing(clients, invoices, unbilled, wednesday))
        listed.emplace_back(item.client_id, item.days_overdue);
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, int>>{
                          {"late", 14}, {"also-late", 14}, {"today", 0}, {"soon", -5}}));
}

} // namespace
} // namespace brindle
