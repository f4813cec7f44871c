/*
 * These tests run the dashboard's figures and drawings on hand-worked values, first one helper
 * function at a time and then through the whole view. The helper tests pass literals straight in
 * and compare text, buckets or coordinates. The fixture tests write records to a store of their
 * own, ask for the view at a fixed moment and read figures out of the returned JSON. Amounts are
 * in pence, and dates are local midnights, so the expected values follow the calendar rather than
 * fixed 24-hour spans. The seeded records are shared by two tests, so changing one amount or date
 * shifts the expected totals, percentages and chart points in both.
 */
#include "core/domain/dashboard.h"
#include "core/format/calendar.h"
#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>
#include <numbers>

namespace brindle {
namespace {

// Instants count milliseconds, so adding this moves one on by an hour of elapsed time.
constexpr Instant hour = 3'600'000;

Instant day(int year, int month, int day) {
    return local_midnight(year, month, day);
}

// Collects one member across a list so that order and content are checked in a single comparison.
// The member has to hold text; numeric members such as share or opacity are read separately.
std::vector<std::string> texts(const Json& list, const char* member) {
    std::vector<std::string> values;
    for (const auto& item : list)
        values.push_back(item[member].get<std::string>());
    return values;
}

TEST(DashboardFigures, ChangeLine) {
    struct Case {
        Money current;
        Money previous;
        const char* text; // empty: no line
        bool rising;
    };
    // The percentage is the difference over the previous total: 123456 / 1000 is 12345.6 %, shown
    // as 12346. In the last row -0.4 % rounds to 0 and loses its sign, yet the arrow still points
    // down, because direction comes from the difference and not from the rounded figure.
    const Case cases[] = {
        {5000, 0, "", true},
        {0, -10, "", true},
        {0, 1000, "▼ £10.00 (-100%) vs last year", false},
        {1000, 1000, "▲ £0.00 (+0%) vs last year", true},
        {123456 + 1000, 1000, "▲ £1,234.56 (+12346%) vs last year", true},
        {1005, 1000, "▲ £0.05 (+1%) vs last year", true}, // +0.5 % rounds up
        {995, 1000, "▼ £0.05 (-1%) vs last year", false}, // -0.5 % rounds away from zero
        {996, 1000, "▼ £0.04 (0%) vs last year", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " against " + std::to_string(c.previous));
        auto line = change_line(c.current, c.previous);
        if (*c.text == 0) {
            EXPECT_FALSE(line);
            // Skips the assertion below, which would otherwise end the test on a row that is
            // expected to have no line.
            continue;
        }
        // ASSERT rather than EXPECT, because the next lines dereference the optional.
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text, c.text);
        EXPECT_EQ(line->rising, c.rising);
    }
}

TEST(DashboardFigures, WholePercentagesRoundHalvesUp) {
    // Each share is rounded on its own and nothing is adjusted to reach 100: three thirds add up
    // to 99, while 1 and 7 of 8 (12.5 and 87.5) become 13 and 88 and add up to 101.
    EXPECT_EQ(whole_percentages({1, 1, 1}), (std::vector<int>{33, 33, 33}));
    EXPECT_EQ(whole_percentages({0, 0, 0, 0}), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(whole_percentages({1, 7}), (std::vector<int>{13, 88}));
    EXPECT_EQ(whole_percentages({0, 5, 0, 15}), (std::vector<int>{0, 25, 0, 75}));
}

TEST(DashboardFigures, AgeingBuckets) {
    // An afternoon hour shows that calendar days are counted, not elapsed time: an invoice due
    // today is already 14 hours past its midnight and still not yet due, and one due 30 days ago
    // stays in the first late bucket despite the extra 14 hours.
    const Instant now = day(2025, 10, 15) + 14 * hour;
    struct Case {
        const char* what;
        std::optional<Instant> due;
        AgeingBucket bucket;
    };
    const Case cases[] = {
        {"no due date", std::nullopt, AgeingBucket::not_yet_due},
        {"due tomorrow", day(2025, 10, 16), AgeingBucket::not_yet_due},
        {"due today", day(2025, 10, 15), AgeingBucket::not_yet_due},
        {"due yesterday", day(2025, 10, 14), AgeingBucket::days_1_to_30},
        {"due 30 days ago", day(2025, 9, 15), AgeingBucket::days_1_to_30},
        {"due 31 days ago", day(2025, 9, 14), AgeingBucket::days_31_to_60},
        {"due 60 days ago", day(2025, 8, 16), AgeingBucket::days_31_to_60},
        {"due 61 days ago", day(2025, 8, 15), AgeingBucket::days_over_60},
        {"due 30 days ago across the spring clock change", day(2025, 3, 10), AgeingBucket::days_1_to_30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The clock-change row is picked out by the word "spring" in its description, so rewording
        // it changes the moment used. From 10 March to 9 April is 30 calendar days (21 + 9);
        // measured against the October moment it would be 219 days and land in the last bucket.
        Instant at =
            std::string_view(c.what).find("spring") != std::string_view::npos ? day(2025, 4, 9) + hour : now;
        EXPECT_EQ(ageing_bucket(c.due, at), c.bucket);
    }
}

TEST(DashboardFigures, MonthBucketsCarryPastDecember) {
    FinancialYearStart start{12, 10};
    // 1 March comes before 10 December, so the year containing it began in 2024. Bucket 1 then
    // starts in month 12 + 1, which has to become January 2025, and the thirteenth bound is the
    // exclusive end, equal to the next year's first day.
    FinancialYear year = financial_year_of(day(2025, 3, 1), start); // 10 Dec 2024 – 9 Dec 2025
    auto bounds = month_bucket_bounds(year, start);
    EXPECT_EQ(bounds.front(), day(2024, 12, 10));
    EXPECT_EQ(bounds[1], day(2025, 1, 10));
    EXPECT_EQ(bounds.back(), day(2025, 12, 10));
}

TEST(DashboardFigures, OneDecimal) {
    EXPECT_EQ(one_decimal(8), "8.0");
    EXPECT_EQ(one_decimal(35.636363), "35.6");
    // 72.25 is exact in binary and so a true half; rounding halves to even would give 72.2 here,
    // while 72.75 gives 72.8 under either rule.
    EXPECT_EQ(one_decimal(72.25), "72.3");
    EXPECT_EQ(one_decimal(72.75), "72.8");
    EXPECT_EQ(one_decimal(0.04), "0.0");
}

TEST(DashboardFigures, LineChartGeometry) {
    Json chart = line_chart({{"a", {0, 500, 1000}, "#000", 2, false, 1, ""}}, {"Apr", "May", "Jun"});
    // Points span x 8 to 312 and y 138 (zero) up to 8 (the largest value). Three points are 152
    // apart, and 500 of 1000 sits halfway: 138 - 130 / 2 = 73.
    EXPECT_EQ(chart["series"][0]["points"], "8.0,138.0 160.0,73.0 312.0,8.0");
    EXPECT_EQ(texts(chart["grid"], "y"), (std::vector<std::string>{"138.0", "73.0", "8.0"}));
    EXPECT_EQ(chart["grid"][0]["dashed"], false);
    EXPECT_EQ(chart["grid"][1]["dashed"], true);
    EXPECT_EQ(texts(chart["labels"], "x"),
              (std::vector<std::string>{"8.0", "312.0"})); // even ones and the last

    // No series: twelve steps and a largest value of 1.
    std::vector<std::string> months = {"J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"};
    Json empty = line_chart({}, months);
    // Twelve months leave eleven gaps of 304 / 11, about 27.64, so the label at index 2 is at 8 +
    // 55.27 = 63.3. Index 11 is odd and appears only because it is the last.
    EXPECT_EQ(texts(empty["labels"], "x"),
              (std::vector<std::string>{"8.0", "63.3", "118.5", "173.8", "229.1", "284.4", "312.0"}));

    // All values zero still scale by 1: the line lies on the zero line.
    Json flat = line_chart({{"z", std::vector<Money>(12, 0)}}, months);
    // The prefix covers the first two points, enough to show that the line stays at 138 instead of
    // failing on a division by a largest value of zero.
    EXPECT_EQ(flat["series"][0]["points"].get<std::string>().substr(0, 19), "8.0,138.0 35.6,138.");
}

TEST(DashboardFigures, DonutDashes) {
    // The circumference. Slices of 1, 1 and 2 out of 4 take a quarter, a quarter and a half of it,
    // each gap is the remainder of the circle, and each offset is minus the lengths drawn before
    // it.
    const double c = 2 * std::numbers::pi * 77;
    Json donut =
        donut_chart({{"a", "A", 1, "#1"}, {"b", "B", 0, "#2"}, {"c", "C", 1, "#3"}, {"d", "D", 2, "#4"}},
                    "Total", "£0.04");
    const Json& segments = donut["segments"];
    ASSERT_EQ(segments.size(), 3u); // the empty slice draws nothing
    EXPECT_EQ(texts(segments, "key"), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_NEAR(segments[0]["length"].get<double>(), c / 4, 1e-9);
    EXPECT_NEAR(segments[0]["gap"].get<double>(), c * 3 / 4, 1e-9);
    EXPECT_NEAR(segments[0]["offset"].get<double>(), 0, 1e-9);
    EXPECT_NEAR(segments[1]["offset"].get<double>(), -c / 4, 1e-9);
    EXPECT_NEAR(segments[2]["length"].get<double>(), c / 2, 1e-9);
    EXPECT_NEAR(segments[2]["offset"].get<double>(), -c / 2, 1e-9);

    EXPECT_TRUE(donut_chart({{"a", "A", 0, "#1"}}, "Total", "£0.00")["segments"].empty());
}

// Wednesday 15 October 2025, in the year 2025/26 of the default start.
class Dashboard : public ::testing::Test {
  protected:
    // Members are built in this order and destroyed in reverse: the directory and clock exist
    // before the store is opened with them, and the store is gone before its directory is removed.
    testing::TemporaryDirectory directory;
    FixedClock clock{day(2025, 10, 15) + 10 * hour};
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);

    Json view(DashboardOptions options = {}) { return dashboard_view(*store, clock.now(), options); }

    // Adds an invoice with a single line of quantity 1, so its total is exactly the amount passed
    // in. Without a due date the member is left out of the record altogether.
    void invoice(const std::string& id, const std::string& client, const std::string& status, Instant issued,
                 Money total, std::optional<Instant> due = std::nullopt) {
        Json record{{"id", id},
                    {"clientId", client},
                    {"number", "INV-" + id},
                    {"status", status},
                    {"issuedAt", instant_value(issued)},
                    {"lineItems",
                     Json::array({Json{{"type", "expense"}, {"quantity", 1}, {"unitRateInPence", total}}})}};
        if (due)
            record["dueAt"] = instant_value(*due);
        store->add("invoices", record);
    }

    // Three clients with invoices of both years and of the year before, unbilled work of an earlier
    // year, and cycles that put Beta 14 days overdue and Acme due in 5 days.
    void seed() {
        store->write({"clients", "timeEntries", "mileageEntries"}, [](Transaction& t) {
            t.add("clients", Json{{"id", "acme"},
                                  {"name", "Acme"},
                                  {"hourlyRates", Json::array({Json{{"id", "r"}, {"rateInPence", 6000}}})},
                                  {"invoiceCycle", Json{{"frequency", "weekly"}, {"anchorDay", 0}}}});
            t.add("clients", Json{{"id", "beta"},
                                  {"name", "Beta"},
                                  {"invoiceCycle", Json{{"frequency", "monthly"}, {"anchorDay", 1}}}});
            t.add("clients", Json{{"id", "gamma"}, {"name", "Gamma"}});
            // No rate of its own, so Acme's applies: 90 minutes at 6000 an hour is 9000, plus the
            // 250 expense. The 2023 date shows that unbilled work is not limited to the current
            // year.
            t.add("timeEntries",
                  Json{{"id", "t1"},
                       {"clientId", "acme"},
                       {"date", instant_value(day(2023, 1, 1))},
                       {"minutes", 90},
                       {"expenses", Json::array({Json{{"itemId", "x"}, {"amountInPence", 250}}})}});
            t.add("timeEntries", Json{{"id", "t2"},
                                      {"clientId", "gamma"},
                                      {"date", instant_value(day(2025, 10, 1))},
                                      {"minutes", 30},
                                      {"rateInPence", 1000},
                                      {"invoiceId", ""}});
            // Already tied to invoice i1, so its 10 hours must not appear in the unbilled figures.
            t.add("timeEntries", Json{{"id", "t3"},
                                      {"clientId", "beta"},
                                      {"date", instant_value(day(2024, 5, 1))},
                                      {"minutes", 600},
                                      {"rateInPence", 1000},
                                      {"invoiceId", "i1"}});
            // Neither the entry nor the client names a mileage rate; the expected 450 means 45
            // pence a mile.
            t.add("mileageEntries", Json{{"id", "m1"},
                                         {"clientId", "beta"},
                                         {"date", instant_value(day(2025, 9, 1))},
                                         {"miles", 10}});
        });
        invoice("i1", "beta", "sent", day(2024, 5, 10), 10000, day(2024, 6, 9)); // last year, 60+ days
        invoice("i2", "acme", "paid", day(2025, 4, 6), 20000);                   // the year's first day
        invoice("i3", "acme", "draft", day(2025, 10, 14), 5000);
        // Void invoices count nowhere; the large amount would stand out in any total it leaked
        // into.
        invoice("i4", "acme", "void", day(2025, 9, 1), 99999);
        invoice("i5", "gamma", "sent", day(2025, 9, 20), 3000, day(2025, 10, 14)); // due yesterday
        invoice("i6", "gamma", "sent", day(2025, 6, 1), 1000);                     // no due date
        // 5 April 2024 is the day before the previous financial year begins, so this checks the
        // lower edge of the comparison.
        invoice("i7", "gamma", "paid", day(2024, 4, 5), 7000);                     // the year before last
    }
};

TEST_F(Dashboard, FiguresOfASeededStore) {
    seed();
    Json v = view();
    EXPECT_EQ(v["heading"], "Financial Year 2025/26");
    EXPECT_EQ(v["cards"]["paid"]["pence"], 20000);
    EXPECT_EQ(v["cards"]["outstanding"]["pence"], 9000); // the draft and this year's sent invoices
    EXPECT_EQ(v["cards"]["unbilled"]["pence"], 10200); // 9000 + 250 charges, 450 mileage, 500 by its own rate
    EXPECT_EQ(v["cards"]["unbilled"]["amount"], "£102.00");

    // Beta comes before Acme although it was added later. Gamma has unbilled work too but no
    // invoice cycle, and is not listed.
    ASSERT_EQ(v["dueForInvoicing"].size(), 2u);
    EXPECT_EQ(v["dueForInvoicing"][0], (Json{{"clientId", "beta"},
                                             {"clientName", "Beta"},
                                             {"daysOverdue", 14},
                                             {"nextDue", "2025-10-01"},
                                             {"unbilledPence", 450},
                                             {"unbilled", "£4.50"},
                                             {"state", "14 days overdue"},
                                             {"tone", "overdue"}}));
    EXPECT_EQ(v["dueForInvoicing"][1]["state"], "Due in 5 days");
    EXPECT_EQ(v["dueForInvoicing"][1]["tone"], "coming");

    const Json& pipeline = v["pipeline"];
    EXPECT_EQ(texts(pipeline["slices"], "amount"),
              (std::vector<std::string>{"£102.00", "£50.00", "£40.00", "£200.00"}));
    // Shares of 39200 in all: unbilled 10200, draft 5000, sent 4000 and paid 20000.
    EXPECT_EQ(texts(pipeline["slices"], "percent"), (std::vector<std::string>{"26%", "13%", "10%", "51%"}));
    EXPECT_EQ(pipeline["donut"]["centreValue"], "£392.00");

    const Json& comparison = v["comparison"];
    EXPECT_EQ(comparison["subtitle"], "Cumulative invoice value, month by month");
    EXPECT_EQ(comparison["current"]["pence"], 29000);
    EXPECT_EQ(comparison["previous"]["pence"], 10000);
    EXPECT_EQ(comparison["previous"]["caption"], "FY 2024/25");
    EXPECT_EQ(comparison["change"], (Json{{"text", "▲ £190.00 (+190%) vs last year"}, {"rising", true}}));
    const Json& chart = comparison["chart"];
    EXPECT_EQ(texts(chart["series"], "label"), (std::vector<std::string>{"FY 2024/25", "FY 2025/26"}));
    // The previous year's running sums against a largest value of 29000.
    EXPECT_EQ(chart["series"][0]["points"],
              "8.0,138.0 35.6,93.2 63.3,93.2 90.9,93.2 118.5,93.2 146.2,93.2 "
              "173.8,93.2 201.5,93.2 229.1,93.2 256.7,93.2 284.4,93.2 312.0,93.2");
    EXPECT_EQ(chart["series"][1]["points"].get<std::string>().substr(0, 8), "8.0,48.3");
    EXPECT_EQ(texts(chart["labels"], "text"),
              (std::vector<std::string>{"Apr", "Jun", "Aug", "Oct", "Dec", "Feb", "Mar"}));
    EXPECT_EQ(chart["legend"].size(), 2u);
    EXPECT_TRUE(chart["clientLegend"].is_null());

    ASSERT_FALSE(v["ageing"].is_null());
    // Ageing covers sent invoices whatever their year, so i1 fills the last bucket here while the
    // outstanding card leaves it out. Without a due date, i6 counts as not yet due.
    EXPECT_EQ(texts(v["ageing"]["buckets"], "amount"),
              (std::vector<std::string>{"£10.00", "£30.00", "£0.00", "£100.00"}));
    EXPECT_EQ(v["ageing"]["buckets"][2]["share"], 0.0);

    EXPECT_EQ(texts(v["topClients"], "name"), (std::vector<std::string>{"Acme", "Gamma"}));
    // The share is measured against the leading client, not the year's total: Gamma's 4000 over
    // Acme's 25000 is 16 %.
    EXPECT_NEAR(v["topClients"][1]["share"].get<double>(), 16, 1e-9);
    EXPECT_EQ(v["empty"], false);
}

TEST_F(Dashboard, MonthlyPerClientSeriesWithASelection) {
    seed();
    // Monthly instead of cumulative, one line per client, with only Acme picked.
    Json v = view({false, true, {"acme"}});
    const Json& comparison = v["comparison"];
    EXPECT_EQ(comparison["subtitle"], "Monthly invoice value by client, month by month");
    const Json& chart = comparison["chart"];
    // Clients in the order they first occur among the two years' invoices; Beta has no current year.
    EXPECT_EQ(texts(chart["series"], "label"), (std::vector<std::string>{"Beta (prev)", "Acme", "Gamma"}));
    EXPECT_EQ(texts(chart["series"], "colour"), (std::vector<std::string>{"#f59e0b", "#3b82f6", "#10b981"}));
    std::vector<double> opacities, widths;
    for (const auto& series : chart["series"]) {
        opacities.push_back(series["opacity"].get<double>());
        widths.push_back(series["strokeWidth"].get<double>());
    }
    // With a selection, the lines of other clients fade to 0.1; the previous year's line is also
    // thinner, whether picked or not.
    EXPECT_EQ(opacities, (std::vector<double>{0.1, 1, 0.1}));
    EXPECT_EQ(widths, (std::vector<double>{1.5, 2, 2}));
    // Monthly: Acme's 20000 in April is the largest value.
    EXPECT_EQ(chart["series"][1]["points"].get<std::string>().substr(0, 18), "8.0,8.0 35.6,138.0");

    const Json& legend = chart["clientLegend"];
    ASSERT_EQ(legend.size(), 3u);
    // Beta's only invoice in the two years is last year's. Its legend entry fades less than its
    // line, to 0.3.
    EXPECT_EQ(legend[0], (Json{{"clientId", "beta"},
                               {"name", "Beta"},
                               {"colour", "#f59e0b"},
                               {"hasCurrent", false},
                               {"hasPrevious", true},
                               {"selected", false},
                               {"opacity", 0.3}}));
    EXPECT_EQ(legend[1]["opacity"], 1);
    EXPECT_EQ(legend[1]["selected"], true);
}

TEST_F(Dashboard, AnEmptyStore) {
    Json v = view();
    EXPECT_EQ(v["empty"], true);
    EXPECT_EQ(v["cards"]["outstanding"]["amount"], "£0.00");
    EXPECT_TRUE(v["dueForInvoicing"].empty());
    EXPECT_EQ(texts(v["pipeline"]["slices"], "percent"), (std::vector<std::string>{"0%", "0%", "0%", "0%"}));
    EXPECT_TRUE(v["pipeline"]["donut"]["segments"].empty());
    // With no previous total there is nothing to compare against, so the change is null rather
    // than a zero percentage.
    EXPECT_TRUE(v["comparison"]["change"].is_null());
    EXPECT_TRUE(v["ageing"].is_null());
    EXPECT_TRUE(v["topClients"].empty());

    // One unbilled entry is enough to end the empty state, even with no date and a client that has
    // no record: 60 minutes at 100 an hour.
    store->add("timeEntries", Json{{"id", "t"}, {"clientId", "x"}, {"minutes", 60}, {"rateInPence", 100}});
    v = view();
    EXPECT_EQ(v["empty"], false);
    EXPECT_EQ(v["cards"]["unbilled"]["pence"], 100);
}

TEST_F(Dashboard, TheProfilesYearStart) {
    store->put("companyProfile", Json{{"id", 1}, {"financialYearStart", Json{{"month", 1}, {"day", 1}}}});
    invoice("a", "c", "paid", day(2025, 1, 1), 100);
    // Four hours before the new year starts, so it belongs to the previous one, while the invoice
    // at midnight on 1 January is in the current one.
    invoice("b", "c", "paid", day(2024, 12, 31) + 20 * hour, 300);
    Json v = view();
    EXPECT_EQ(v["heading"], "Financial Year 2025/26");
    EXPECT_EQ(v["cards"]["paid"]["pence"], 100);
    EXPECT_EQ(v["comparison"]["previous"]["pence"], 300);
    EXPECT_EQ(v["comparison"]["chart"]["labels"][0]["text"], "Jan");
    EXPECT_EQ(v["topClients"][0]["name"], "Unknown");
}

} // namespace
} // namespace brindle
