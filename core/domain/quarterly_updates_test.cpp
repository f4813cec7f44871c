/*
 * Tests quarterly updates, from the dates of each quarter up to the figures, the screen's JSON and
 * the exported files. Small builders make invoices and expenses, and a fixture gives each test a
 * fresh store, a fixed clock and its own preferences. Records go into the store first. The figures
 * are then read back through the periods saved in Settings, so a test changes periods by writing
 * the setting and changes "now" by moving the clock. The tests of changed figures rely on the
 * order of calls, because a view or an export can itself update what is kept in the preferences.
 */
#include "core/base/failure.h"
#include "core/domain/quarterly_updates.h"
#include "core/domain/report_figures.h"
#include "core/format/calendar.h"
#include "core/store/preferences.h"
#include "core/store/record_members.h"
#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <random>

namespace brindle {

namespace {

// Instants count milliseconds, so these constants can be added straight to a midnight from day().
constexpr Instant minute = 60'000;
constexpr Instant hour = 60 * minute;

Instant day(int year, int month, int date) {
    return local_midnight(year, month, date);
}

// Comparing days as text makes a failed check print two readable dates instead of two millisecond
// counts.
std::string day_text(Instant instant) {
    return format_date(instant, "yyyy-MM-dd");
}

// One line item of quantity 1 makes the invoice's total equal `amount` in pence. `paidAt` is set
// whatever the status, so a "void" or "sent" invoice made here can only be left out of turnover
// because of its status, not for want of a payment date.
Json paid_invoice(const std::string& id, Money amount, Instant paid, const char* status = "paid") {
    return Json{
        {"id", id},
        {"clientId", "acme"},
        {"number", "INV-" + id},
        {"status", status},
        {"issuedAt", instant_value(paid - 10 * 24 * hour)},
        {"paidAt", instant_value(paid)},
        {"lineItems",
         Json::array({Json{
             {"type", "expense"}, {"description", "Work"}, {"quantity", 1}, {"unitRateInPence", amount}}})}};
}

// `box` is the SA103 box number, stored as the expense's category, and `date` may carry a time of
// day.
Json expense(const std::string& id, int box, Money amount, Instant date) {
    return Json{{"id", id}, {"date", instant_value(date)}, {"category", box}, {"amountInPence", amount}};
}

// Each row gives one quarter as text. `year_from` is the same in all four rows of a choice of
// periods, because every update is cumulative from the year's first day.
TEST(QuarterPeriods, StandardAndCalendarDaysAndDeadlines) {
    struct Case {
        QuarterPeriods periods;
        int number;
        const char *from, *to, *year_from, *deadline;
    };
    const Case cases[] = {
        {QuarterPeriods::standard, 1, "2026-04-06", "2026-07-05", "2026-04-06", "2026-08-07"},
        {QuarterPeriods::standard, 2, "2026-07-06", "2026-10-05", "2026-04-06", "2026-11-07"},
        {QuarterPeriods::standard, 3, "2026-10-06", "2027-01-05", "2026-04-06", "2027-02-07"},
        {QuarterPeriods::standard, 4, "2027-01-06", "2027-04-05", "2026-04-06", "2027-05-07"},
        // The same deadlines for calendar quarters: HMRC keeps them whichever periods are used.
        {QuarterPeriods::calendar, 1, "2026-04-01", "2026-06-30", "2026-04-01", "2026-08-07"},
        {QuarterPeriods::calendar, 2, "2026-07-01", "2026-09-30", "2026-04-01", "2026-11-07"},
        {QuarterPeriods::calendar, 3, "2026-10-01", "2026-12-31", "2026-04-01", "2027-02-07"},
        {QuarterPeriods::calendar, 4, "2027-01-01", "2027-03-31", "2026-04-01", "2027-05-07"},
    };
    for (const Case& c : cases) {
        auto quarters = quarter_periods(2026, c.periods);
        // Quarter numbers start at 1 and the array at 0.
        const QuarterPeriod& q = quarters[static_cast<std::size_t>(c.number - 1)];
        SCOPED_TRACE(std::string(quarter_periods_name(c.periods)) + " Q" + std::to_string(c.number));
        EXPECT_EQ(q.number, c.number);
        EXPECT_EQ(day_text(q.from), c.from);
        EXPECT_EQ(day_text(q.to), c.to);
        EXPECT_EQ(day_text(q.year_from), c.year_from);
        EXPECT_EQ(day_text(q.deadline), c.deadline);
        EXPECT_EQ(q.end(), q.to + 24 * hour); // no clock change falls on a quarter's last day
    }
}

// Members are built from top to bottom, so the directory and the clock have to stay above the
// store, which takes both, and the directory above the preferences.
class Quarters : public ::testing::Test {
  protected:
    testing::TemporaryDirectory directory;
    // 09:00 on 10 August 2026: with either choice of periods the first quarter has ended, the
    // second is in progress and the other two have not started.
    FixedClock clock{day(2026, 8, 10) + 9 * hour};
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);
    Preferences preferences{directory / "prefs.json"};

    void use(QuarterPeriods periods) { save_quarter_periods(*store, periods); }

    // Works out one quarter's figures with the periods now saved in Settings, so a test has to
    // call use() before this to get calendar quarters.
    YearSnapshot cumulative(int number, int start_year = 2026) {
        QuarterPeriods periods = quarter_periods_setting(*store);
        return store->read(report_tables, [&](Transaction& transaction) {
            return quarter_figures(
                transaction, quarter_periods(start_year, periods)[static_cast<std::size_t>(number - 1)]);
        });
    }

    // Takes the time from the fixture's clock, so clock.set() moves the day on which the section
    // is shown.
    Json view() { return quarterly_view(*store, preferences, clock.now(), "2026/27"); }
};

// The business's days decide: a payment at 23:30 on 5 July is in the first quarter, one at midnight
// on 6 July is not, whatever zone the computer is set to; a void invoice counts nowhere.
TEST_F(Quarters, BoundariesBothWaysInTheBusinessZone) {
    // Each amount fills its own decimal place, so a wrong sum tells which record was miscounted.
    // The first quarter should be 10 + 100 = 110; 111 would mean that the payment of 5 April had
    // slipped in, and 1110 that of 6 July.
    store->add("invoices", paid_invoice("before-year", 1, day(2026, 4, 5) + 23 * hour + 30 * minute));
    store->add("invoices", paid_invoice("first-day", 10, day(2026, 4, 6)));
    store->add("invoices", paid_invoice("late-5-july", 100, day(2026, 7, 5) + 23 * hour + 30 * minute));
    store->add("invoices", paid_invoice("6-july", 1000, day(2026, 7, 6)));
    // Its payment date is inside the first quarter, so only its status keeps the 10000 out of
    // every sum.
    store->add("invoices", paid_invoice("void", 10000, day(2026, 5, 1), "void"));
    store->add("expenses", expense("e1", 18, 20, day(2026, 7, 5)));
    store->add("expenses", expense("e2", 18, 300, day(2026, 7, 6)));
    // The last day of the fourth quarter and the first day of the next year: 4000 counts in the
    // fourth update, 50000 in none of this year's.
    store->add("expenses", expense("e3", 14, 4000, day(2027, 4, 5)));
    store->add("expenses", expense("e4", 14, 50000, day(2027, 4, 6)));

    struct Case {
        int number;
        Money turnover, box18, box14;
    };
    const Case cases[] = {
        {1, 10 + 100, 20, 0},
        {2, 10 + 100 + 1000, 20 + 300, 0},
        {4, 10 + 100 + 1000, 20 + 300, 4000},
    };
    const char* old = std::getenv("TZ");
    // Copied into a string, because the pointer from getenv() may no longer be good once setenv()
    // has changed the variable.
    std::string restore = old ? old : "";
    for (const char* zone : {"Europe/London", "UTC", "Asia/Tokyo"}) {
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ at once.
        tzset();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " Q" + std::to_string(c.number));
            // The records keep the instants they were stored with before the loop. Only the
            // quarters' limits are worked out again under each zone, so a limit that followed the
            // computer's zone would shift against the records and change the sums.
            YearSnapshot figures = cumulative(c.number);
            EXPECT_EQ(figures.turnover, c.turnover);
            EXPECT_EQ(figures.expenses.at(18), c.box18);
            EXPECT_EQ(figures.expenses.at(14), c.box14);
            EXPECT_EQ(figures.total_expenses, c.box18 + c.box14);
        }
    }
    setenv("TZ", restore.c_str(), 1);
    tzset();
}

// Calendar quarters run from 1 April to 31 March: 1 to 5 April belong to the year they begin, and a
// payment on 2 July is in the second quarter, not the first.
TEST_F(Quarters, CalendarAndStandardPeriodsCountOtherDays) {
    // Amounts of 1, 10 and 100 show which payments were counted. The standard fourth quarter has
    // 10 + 100 = 110, as 3 April 2026 is before its year and 2 April 2027 still in it; the
    // calendar one has 1 + 10 = 11.
    store->add("invoices", paid_invoice("3-april", 1, day(2026, 4, 3)));
    store->add("invoices", paid_invoice("2-july", 10, day(2026, 7, 2)));
    store->add("invoices", paid_invoice("2-april-next", 100, day(2027, 4, 2)));
    // 22:00 on the last day of the first calendar quarter: it counts there only if the whole of
    // that day does, not just its midnight.
    store->add("expenses", expense("e1", 11, 5, day(2026, 6, 30) + 22 * hour));

    struct Case {
        QuarterPeriods periods;
        int number;
        Money turnover, box11;
    };
    const Case cases[] = {
        {QuarterPeriods::standard, 1, 10, 5}, {QuarterPeriods::standard, 4, 110, 5},
        {QuarterPeriods::calendar, 1, 1, 5},  {QuarterPeriods::calendar, 2, 11, 5},
        {QuarterPeriods::calendar, 4, 11, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(quarter_periods_name(c.periods)) + " Q" + std::to_string(c.number));
        // The choice goes through Settings and is read back by cumulative(). The last case leaves
        // calendar periods saved, which the check after the loop depends on.
        use(c.periods);
        YearSnapshot figures = cumulative(c.number);
        EXPECT_EQ(figures.turnover, c.turnover);
        EXPECT_EQ(figures.expenses.at(11), c.box11);
    }
    // The next year's first calendar quarter has the payment of 2 April 2027.
    EXPECT_EQ(cumulative(1, 2027).turnover, 100);
}

// On generated books of three years, with payments and expenses on every quarter's first and last days,
// the fourth update of each year is the year's SA103 figures: standard quarters against a 6 April year,
// calendar quarters against a 1 April one.
TEST_F(Quarters, FourthQuarterIsTheYearsSa103Figures) {
    // Three in five invoices are paid on average; "sent" and "void" ones have a payment date too
    // and must still be left out.
    const char* statuses[] = {"paid", "paid", "paid", "sent", "void"};
    // A fixed seed gives the same sequence of random numbers on every run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    std::vector<Instant> days;
    // Two choices of periods, three years, four quarters and three instants give 72 entries: the
    // start of the first day, the start of the last day and its last minute.
    for (QuarterPeriods periods : {QuarterPeriods::standard, QuarterPeriods::calendar})
        for (int year : {2026, 2027, 2028})
            for (const QuarterPeriod& q : quarter_periods(year, periods))
                for (Instant d : {q.from, q.to, q.to + 23 * hour + 59 * minute})
                    days.push_back(d);
    store->write({"invoices", "expenses"}, [&](Transaction& transaction) {
        for (int i = 0; i < 600; ++i) {
            // The first 72 records take the boundary instants one by one, and the other 528 fall
            // on random days from 1 March 2026. Those before April 2026 belong to none of the
            // years compared.
            Instant when = i < static_cast<int>(days.size())
                               ? days[static_cast<std::size_t>(i)]
                               : day(2026, 3, 1) + static_cast<Instant>(random() % (3 * 366)) * 24 * hour;
            std::string id = std::to_string(i);
            transaction.add("invoices", paid_invoice("i" + id, 100 + static_cast<Money>(random() % 90000),
                                                     when, statuses[random() % 5]));
            int box = 10 + static_cast<int>(random() % 11); // 10 and 20 are in no box
            transaction.add("expenses",
                            expense("e" + id, box, 1 + static_cast<Money>(random() % 20000), when));
        }
    });
    struct Case {
        QuarterPeriods periods;
        FinancialYearStart start;
    };
    for (const Case& c : {Case{QuarterPeriods::standard, {4, 6}}, Case{QuarterPeriods::calendar, {4, 1}}}) {
        use(c.periods);
        for (int year : {2026, 2027, 2028}) {
            SCOPED_TRACE(std::string(quarter_periods_name(c.periods)) + " " + std::to_string(year));
            // 1 June is after both 1 April and 6 April, so it finds the year that starts in `year`
            // for either choice.
            FinancialYear financial = financial_year_of(day(year, 6, 1), c.start);
            YearSnapshot sa103 = store->read(report_tables, [&](Transaction& transaction) {
                return sa103_figures(transaction, financial);
            });
            // Compares whole snapshots: turnover, each box, total expenses and net profit.
            EXPECT_EQ(cumulative(4, year), sa103);
            // Without this, two empty snapshots would be equal and the test would pass having
            // compared nothing. The next check likewise shows that the fourth quarter adds
            // expenses of its own.
            EXPECT_GT(sa103.turnover, 0);
            EXPECT_LT(cumulative(3, year).total_expenses, sa103.total_expenses);
        }
    }
}

TEST_F(Quarters, ViewDatesStatesAndFigures) {
    store->add("invoices", paid_invoice("a", 12345, day(2026, 5, 1)));
    // 20 July is in the second quarter, so box 12 shows £20.00 there.
    store->add("expenses", expense("e1", 12, 2000, day(2026, 7, 20)));
    Json shown = view();
    EXPECT_EQ(shown["caption"], "Tax year 2026/27, standard periods (6 Apr 2026 – 5 Apr 2027)");
    EXPECT_EQ(shown["lines"][0], (Json{{"label", "Turnover"}, {"field", "turnover"}, {"box", "9"}}));
    // `lines` holds turnover at 0, boxes 11 to 19 at 1 to 9 and the total at 10, so box 12 is at 2
    // and box 17 at 7. Each quarter's `amounts` follow the same order.
    EXPECT_EQ(shown["lines"][2]["field"], "carVanTravelExpenses");
    EXPECT_EQ(shown["lines"][7]["field"], "financeCharges");
    EXPECT_EQ(shown["lines"][10], (Json{{"label", "Total expenses"}, {"field", ""}, {"box", "20"}}));
    EXPECT_TRUE(shown["notes"].empty());
    const Json& q = shown["quarters"];
    // The year is written once when both days share it, and twice when the quarter crosses into
    // January, as the third one does.
    EXPECT_EQ(q[0]["dates"], "6 Apr – 5 Jul 2026");
    EXPECT_EQ(q[0]["deadline"], "Due 7 Aug 2026");
    EXPECT_EQ(q[0]["state"], "ended");
    EXPECT_EQ(q[0]["amounts"][0], "£123.45");
    EXPECT_EQ(q[0]["files"]["json"], "quarterly-update-2026-04-06-to-2026-07-05.json");
    EXPECT_EQ(q[1]["state"], "current");
    EXPECT_EQ(q[1]["covers"], "Covers 6 Apr – 5 Oct 2026");
    EXPECT_EQ(q[1]["amounts"][2], "£20.00");
    EXPECT_EQ(q[1]["amounts"][10], "£20.00");
    EXPECT_EQ(q[2]["dates"], "6 Oct 2026 – 5 Jan 2027");
    EXPECT_EQ(q[2]["state"], "upcoming");
    EXPECT_EQ(q[2]["stateText"], "Starts 6 Oct 2026");
    // A quarter that has not started has null here, not a list of zeros, and offers no files.
    EXPECT_TRUE(q[2]["amounts"].is_null());
    EXPECT_TRUE(q[2]["files"].is_null());

    use(QuarterPeriods::calendar);
    shown = view();
    EXPECT_EQ(shown["caption"], "Tax year 2026/27, calendar periods (1 Apr 2026 – 31 Mar 2027)");
    // A 6 April year against quarters from 1 April, and HMRC's first-year start.
    EXPECT_EQ(shown["notes"].size(), 2u);

    // A year before quarterly updates began, a label with the wrong separator, and no label at all
    // in form.
    for (const char* label : {"2025/26", "2026-27", "x"})
        EXPECT_THROW(quarterly_view(*store, preferences, clock.now(), label), Failure) << label;
}

// A quarter that has ended is kept as shown the first time; a later change to its figures stays marked,
// listing what changed, until it is marked as seen or exported. The quarter in progress is never marked.
TEST_F(Quarters, ChangedSinceShownUntilSeenOrExported) {
    store->add("invoices", paid_invoice("a", 100000, day(2026, 5, 1)));
    // The first showing has nothing to be compared with, so it marks nothing, but it does keep the
    // ended quarter's figures.
    EXPECT_TRUE(view()["quarters"][0]["changed"].is_null());
    EXPECT_TRUE(preferences.get("brindle.quarterly.shown"));

    // Ten days later, so that the date in the mark can be told apart: it has to be the day the
    // kept figures were shown, not today.
    clock.set(day(2026, 8, 20));
    store->add("expenses", expense("late", 18, 1200, day(2026, 6, 1)));
    // 15 August is in the quarter in progress, so this expense must not cause a mark.
    store->add("expenses", expense("now", 18, 500, day(2026, 8, 15)));
    // Viewed twice, because showing the changed figures must not by itself replace the kept ones.
    // Total expenses rose by £12.00 as well, but only the box that moved is listed.
    for (int showing = 0; showing < 2; ++showing) {
        Json q = view()["quarters"];
        EXPECT_EQ(q[0]["changed"], (Json{{"text", "Changed since shown on 10 Aug 2026"},
                                         {"lines", Json::array({"Phone, fax, stationery and other office "
                                                                "costs: £0.00 → £12.00"})},
                                         {"seenLabel", "Mark as seen"}}));
        EXPECT_TRUE(q[1]["changed"].is_null());
    }
    mark_quarter_shown(*store, preferences, clock.now(), "2026/27", 1);
    EXPECT_TRUE(view()["quarters"][0]["changed"].is_null());

    store->update("invoices", "a", Json{{"status", "void"}});
    // Only turnover is listed: the £12.00 expense became part of the kept figures when the quarter
    // was marked as seen.
    EXPECT_EQ(view()["quarters"][0]["changed"]["lines"], Json::array({"Turnover: £1,000.00 → £0.00"}));
    // Called for its effect on the preferences; the file it returns is not looked at here.
    quarter_update_file(*store, preferences, clock.now(), "2026/27", 1, QuarterFile::csv);
    EXPECT_TRUE(view()["quarters"][0]["changed"].is_null());

    // Other quarters, other days: calendar quarters are shown afresh.
    use(QuarterPeriods::calendar);
    EXPECT_TRUE(view()["quarters"][0]["changed"].is_null());
}

TEST_F(Quarters, UpdateFilesInTheApisShape) {
    store->add("invoices", paid_invoice("a", 123456, day(2026, 5, 1)));
    store->add("expenses", expense("e1", 12, 2050, day(2026, 6, 1)));
    // Seven pence checks that an amount under ten pence keeps its zero, as 0.07.
    store->add("expenses", expense("e2", 17, 7, day(2026, 6, 2)));
    ReportFile json = quarter_update_file(*store, preferences, clock.now(), "2026/27", 1, QuarterFile::json);
    EXPECT_EQ(json.name, "quarterly-update-2026-04-06-to-2026-07-05.json");
    // Parsed values are compared, so layout does not matter and 20.5 equals 20.50. The decimals as
    // written need the text searches that follow.
    EXPECT_EQ(Json::parse(json.text), Json::parse(R"({
        "periodDates": {"periodStartDate": "2026-04-06", "periodEndDate": "2026-07-05"},
        "periodIncome": {"turnover": 1234.56, "other": 0},
        "periodExpenses": {"costOfGoods": 0, "carVanTravelExpenses": 20.5, "wagesAndStaffCosts": 0,
                           "premisesRunningCosts": 0, "maintenanceCosts": 0, "professionalFees": 0,
                           "financeCharges": 0.07, "adminCosts": 0, "otherExpenses": 0}})"));
    // Amounts are written with their two decimals, as the pence were.
    EXPECT_NE(json.text.find("\"turnover\": 1234.56,"), std::string::npos);
    EXPECT_NE(json.text.find("\"carVanTravelExpenses\": 20.50,"), std::string::npos);

    // The second quarter is still in progress and can be exported all the same; its period runs to
    // the quarter's last day, not to today.
    ReportFile csv = quarter_update_file(*store, preferences, clock.now(), "2026/27", 2, QuarterFile::csv);
    EXPECT_EQ(csv.name, "quarterly-update-2026-04-06-to-2026-10-05.csv");
    // Only descriptions with a comma in them are quoted, and no line break follows the last row.
    EXPECT_EQ(csv.text,
              "Field,Description,Value\n"
              "periodDates.periodStartDate,First day the update covers,2026-04-06\n"
              "periodDates.periodEndDate,Last day the update covers,2026-10-05\n"
              "periodIncome.turnover,Turnover (box 9),1234.56\n"
              "periodIncome.other,Other business income,0.00\n"
              "periodExpenses.costOfGoods,Cost of goods bought for resale or goods used (box 11),0.00\n"
              "periodExpenses.carVanTravelExpenses,\"Car, van and travel expenses (box 12)\",20.50\n"
              "periodExpenses.wagesAndStaffCosts,\"Wages, salaries and other staff costs (box 13)\",0.00\n"
              "periodExpenses.premisesRunningCosts,\"Rent, rates, power and insurance costs (box 14)\",0.00\n"
              "periodExpenses.maintenanceCosts,Repairs and maintenance of property and equipment (box "
              "15),0.00\n"
              "periodExpenses.professionalFees,\"Accountancy, legal and other professional fees (box "
              "16)\",0.00\n"
              "periodExpenses.financeCharges,Interest and bank and credit card financial charges (box "
              "17),0.07\n"
              "periodExpenses.adminCosts,\"Phone, fax, stationery and other office costs (box 18)\",0.00\n"
              "periodExpenses.otherExpenses,Other allowable business expenses (box 19),0.00");
    // Caught by hand because the message is checked too, not just the type of the exception.
    try {
        quarter_update_file(*store, preferences, clock.now(), "2026/27", 3, QuarterFile::json);
        FAIL() << "exported a quarter that has not started";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "Q3 starts 6 Oct 2026: there is nothing to export yet.");
    }
    // Quarters are numbered 1 to 4, so 5 has to fail.
    EXPECT_THROW(quarter_update_file(*store, preferences, clock.now(), "2026/27", 5, QuarterFile::csv),
                 Failure);
}

} // namespace

} // namespace brindle
