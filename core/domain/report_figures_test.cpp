#include "core/base/failure.h"
#include "core/domain/entries.h"
#include "core/domain/report_csv.h"
#include "core/domain/report_figures.h"
#include "core/domain/report_views.h"
#include "core/format/calendar.h"
#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace brindle {

namespace {

// Instants count milliseconds, so an hour is 60 * 60 * 1000.
constexpr Instant hour = 3600000;

Instant day(int year, int month, int date) {
    return local_midnight(year, month, date);
}

// One line of quantity 1 at the given amount, so the invoice total equals that amount. No due date
// is stored, and paidAt is left out unless given.
Json invoice(const char* id, const char* client, const char* status, Instant issued, Money amount,
             std::optional<Instant> paid = std::nullopt) {
    Json record = Json{
        {"id", id},
        {"clientId", client},
        {"number", std::string("INV-") + id},
        {"status", status},
        {"issuedAt", instant_value(issued)},
        {"lineItems",
         Json::array({Json{
             {"type", "expense"}, {"description", "Work"}, {"quantity", 1}, {"unitRateInPence", amount}}})}};
    if (paid)
        record["paidAt"] = instant_value(*paid);
    return record;
}

// Two clients, invoices of every status around the turn of 2024/25 (6 April start), work either side
// of it and expenses that make 2025/26 a loss of £123.45.
class Reports : public ::testing::Test {
  protected:
    // Declaration order matters: the store is opened from the directory and the clock, and is
    // destroyed before either of them.
    testing::TemporaryDirectory directory;
    // 09:00 on 1 December 2025, which makes 2025/26 the current year and 2024/25 a finished one.
    FixedClock clock{day(2025, 12, 1) + 9 * hour};
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);

    void SetUp() override {
        store->add("clients", Json{{"id", "acme"},
                                   {"name", "Acme Ltd"},
                                   {"hourlyRates", Json::array({Json{{"rateInPence", 6000}}})}});
        // Has no hourly rates, so the time entry for this client below carries its own.
        store->add("clients", Json{{"id", "bee"}, {"name", "Bee Co"}});
        // Issued in 2024/25, paid in 2025/26: raised & paid there, turnover here.
        store->add("invoices", invoice("1", "acme", "paid", day(2025, 3, 20), 10000, day(2025, 4, 10)));
        // The only void invoice. Its 5000 must appear in no sum, yet it has to be listed.
        store->add("invoices", invoice("2", "acme", "void", day(2024, 5, 1), 5000));
        // Printed and draft both count as raised, giving this client 2000 + 700 = 2700, but only
        // the printed one is unpaid.
        store->add("invoices", invoice("3", "bee", "printed", day(2024, 6, 2), 2000));
        store->add("invoices", invoice("4", "bee", "draft", day(2024, 6, 3), 700));
        // Names a client that is not stored, to exercise the "Unknown" name.
        store->add("invoices", invoice("5", "gone-client", "sent", day(2024, 7, 4), 300));
        // 50 minutes at the client's first rate of 6000 is 5000.
        store->add("timeEntries", Json{{"id", "t1"},
                                       {"clientId", "acme"},
                                       {"date", instant_value(day(2024, 4, 10))},
                                       {"minutes", 50},
                                       {"description", "Design"}});
        // On the year's last day, naming an invoice that no longer exists: billed, shown as "Yes".
        store->add("timeEntries",
                   Json{{"id", "t2"},
                        {"clientId", "bee"},
                        {"date", instant_value(day(2025, 4, 5))},
                        {"minutes", 30},
                        {"rateInPence", 1000},
                        {"description", "Call"},
                        {"invoiceId", "deleted"},
                        {"expenses",
                         Json::array({Json{{"description", "Parking, \"west\""}, {"amountInPence", 250}}})}});
        // On the first day of 2025/26, but billed to an invoice issued in 2024/25, so its number
        // has to be looked up outside the year being reported.
        store->add("mileageEntries", Json{{"id", "m1"},
                                          {"clientId", "acme"},
                                          {"date", instant_value(day(2025, 4, 6))},
                                          {"miles", 1200},
                                          {"invoiceId", "1"}});
        // With the next expense this makes 22000 + 345 = 22345, against a turnover of 10000 in the
        // same year.
        store->add("expenses", Json{{"id", "e1"},
                                    {"date", instant_value(day(2025, 5, 1))},
                                    {"category", 12},
                                    {"amountInPence", 22000}});
        store->add("expenses", Json{{"id", "e2"},
                                    {"date", instant_value(day(2025, 6, 1))},
                                    {"category", 18},
                                    {"amountInPence", 345}});
        store->add("expenses", Json{{"id", "e3"}, // no SA103 box: left out
                                    {"date", instant_value(day(2025, 6, 1))},
                                    {"category", 7},
                                    {"amountInPence", 999}});
    }

    void start_year_on(int month, int date) {
        store->put(
            "companyProfile",
            Json{{"id", 1}, {"name", "Me"}, {"financialYearStart", Json{{"month", month}, {"day", date}}}});
    }

    // Reads with the detail rows included, since several tests look at entries. Without a start
    // given, the year begins on 6 April.
    ReportFigures figures(const std::string& label, FinancialYearStart start = {}) {
        auto year = financial_year_labelled(label, start);
        EXPECT_TRUE(year.has_value()) << label;
        return store->read(report_tables, [&](Transaction& transaction) {
            return report_figures(transaction, *year, EntryRows::include);
        });
    }
};

TEST_F(Reports, FiguresOfEachYear) {
    struct Case {
        FinancialYearStart start;
        const char* label;
        std::size_t months;
        Money raised, sent, paid;
        Money billed, unbilled;
        std::int64_t invoices_raised, paid_count, unpaid_count;
        Money turnover, net_profit;
        std::size_t invoice_rows, entry_rows;
    };
    const Case cases[] = {
        // Void left out of every sum and count; printed counts as raised and unpaid, draft as raised.
        {{4, 6}, "2024/25", 13, 2700, 300, 10000, 500 + 250, 5000, 4, 1, 2, 0, 0, 5, 3},
        // Paid in this year: turnover by payment date; 1,200 miles at 45p billed.
        {{4, 6}, "2025/26", 13, 0, 0, 0, 54000, 0, 0, 0, 0, 10000, 10000 - 22345, 0, 1},
        // A 1 January start: 2024/25 runs through 2024, so the March invoice and April work move on.
        {{1, 1}, "2024/25", 12, 2700, 300, 0, 0, 5000, 3, 0, 2, 0, 0, 4, 1},
        {{1, 1}, "2025/26", 12, 0, 0, 10000, 54000 + 750, 0, 1, 1, 0, 10000, 10000 - 22345, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " starting " + std::to_string(c.start.month));
        ReportFigures f = figures(c.label, c.start);
        EXPECT_EQ(month_keys(f.year).size(), c.months);
        EXPECT_EQ(f.income.amounts.raised, c.raised);
        EXPECT_EQ(f.income.amounts.sent, c.sent);
        EXPECT_EQ(f.income.amounts.paid, c.paid);
        EXPECT_EQ(f.tax.income_received, c.turnover);
        EXPECT_EQ(f.billing.amounts.billed, c.billed);
        EXPECT_EQ(f.billing.amounts.unbilled, c.unbilled);
        EXPECT_EQ(f.tax.invoices_raised, c.invoices_raised);
        EXPECT_EQ(f.tax.paid, c.paid_count);
        EXPECT_EQ(f.tax.unpaid, c.unpaid_count);
        EXPECT_EQ(f.sa103.turnover, c.turnover);
        EXPECT_EQ(f.sa103.net_profit, c.net_profit);
        EXPECT_EQ(f.invoices.size(), c.invoice_rows);
        EXPECT_EQ(f.entries.size(), c.entry_rows);
    }
}

// Generated years of invoices, many paid after the year they were issued in (some on the last or
// first day of a year): "Income received" is box 9 in every year, and both are the paid invoices
// whose payment day lies in the year, summed here without the report's queries.
TEST(ReportsGenerated, IncomeReceivedIsTurnoverInEveryYear) {
    const char* statuses[] = {"paid", "paid", "paid", "paid", "sent", "printed", "draft", "void"};
    for (FinancialYearStart start :
         {FinancialYearStart{4, 6}, FinancialYearStart{1, 1}, FinancialYearStart{7, 28}}) {
        SCOPED_TRACE(std::to_string(start.month) + "/" + std::to_string(start.day));
        testing::TemporaryDirectory directory;
        FixedClock clock{day(2026, 12, 1) + 9 * hour};
        auto store = Store::open(directory / "brindle.db", clock);
        store->put("companyProfile",
                   Json{{"id", 1}, {"financialYearStart", Json{{"month", start.month}, {"day", start.day}}}});
        std::mt19937 random(40);
        std::map<std::string, Money> expected;
        store->write({"invoices"}, [&](Transaction& transaction) {
            for (int i = 0; i < 400; ++i) {
                const char* status = statuses[random() % 8];
                Instant issued = day(2019, 1, 1 + static_cast<int>(random() % 2800));
                // Paid on the day or up to 80 days later; every tenth on a year's first or last day.
                Instant paid = start_of_local_day(issued + static_cast<Instant>(random() % 81) * 24 * hour);
                if (i % 10 == 0) {
                    FinancialYear year = financial_year_of(paid, start);
                    paid = i % 20 == 0 ? year.from : year.to;
                }
                Money amount = 100 + static_cast<Money>(random() % 500000);
                bool has_paid_day = std::string(status) == "paid" || std::string(status) == "void";
                std::string id = "i" + std::to_string(i);
                transaction.add("invoices", invoice(id.c_str(), "acme", status, issued, amount,
                                                    has_paid_day ? std::optional(paid) : std::nullopt));
                if (std::string(status) == "paid")
                    expected[financial_year_of(paid, start).label] += amount;
            }
        });
        int differing = 0;
        for (const FinancialYear& year : financial_years_between(day(2019, 1, 1), day(2026, 12, 1), start)) {
            SCOPED_TRACE(year.label);
            ReportFigures f = store->read(report_tables, [&](Transaction& transaction) {
                return report_figures(transaction, year, EntryRows::omit);
            });
            EXPECT_EQ(f.tax.income_received, f.sa103.turnover);
            EXPECT_EQ(f.sa103.turnover, expected[year.label]);
            differing += f.income.amounts.paid != f.sa103.turnover;
        }
        // The table is varied enough to tell the two readings apart.
        EXPECT_GT(differing, 3);
    }
}

// Stored days are midnights in London; a computer set to another zone (travelling) reads the same
// days into the same years. Under the process's zone, 6 April's midnight (23:00 UTC on the 5th) fell
// into the year before and every date showed a day early.
TEST_F(Reports, SameDaysAndFiguresWhateverZoneTheComputerIsIn) {
    auto views = [&] {
        Json all = Json::object();
        for (const char* label : {"2024/25", "2025/26"})
            all[label] = reports_view(*store, clock.now(), {label, true, EntryRows::include});
        all["print"] = printable_report_view(*store, clock.now(), {ReportType::entries, 2024, {4, 6}, false});
        return all;
    };
    Json london = views();
    EXPECT_EQ(london["2024/25"]["billingDetail"]["rows"][1]["date"], "5 Apr 25");
    EXPECT_EQ(london["2025/26"]["billingDetail"]["rows"][0]["date"], "6 Apr 25");
    EXPECT_EQ(london["2025/26"]["sa103"]["turnover"], "£100.00");
    const char* old = std::getenv("TZ");
    std::string restore = old ? old : "";
    for (const char* zone : {"UTC", "America/New_York", "Asia/Tokyo"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        tzset();
        EXPECT_EQ(views(), london);
    }
    setenv("TZ", restore.c_str(), 1);
    tzset();
}

TEST_F(Reports, DetailRowsAndClients) {
    ReportFigures f = figures("2024/25");
    // Month keys run April 2024 to April 2025, April twice.
    auto keys = month_keys(f.year);
    EXPECT_EQ(keys.front(), "2024-04");
    EXPECT_EQ(keys.back(), "2025-04");
    // Stops the test here on a wrong count, because the lines below index into the rows.
    ASSERT_EQ(f.entries.size(), 3u);
    EXPECT_EQ(f.entries[0].value, 5000); // 50 minutes at the client's 6000
    EXPECT_EQ(f.entries[0].rate, 6000);
    EXPECT_EQ(f.entries[0].status, "unbilled");
    EXPECT_EQ(f.entries[0].invoice, "");
    EXPECT_EQ(f.entries[1].kind, BillingRow::Kind::time);
    EXPECT_EQ(f.entries[1].invoice, "Yes");
    // The charge follows its time entry: both have the same date, and the stable sort keeps the
    // order in which they were added.
    EXPECT_EQ(f.entries[2].kind, BillingRow::Kind::charge);
    EXPECT_EQ(f.entries[2].value, 250);
    EXPECT_EQ(f.entries[2].invoice, "Yes");
    // Ordered by issue date; the void invoice listed with nothing counted.
    ASSERT_EQ(f.invoices.size(), 5u);
    // Issue order is invoice 2, 3, 4, 5, 1, so index 3 is the one with the missing client and
    // index 4 the one of March 2025.
    EXPECT_EQ(f.invoices[0].number, "INV-2");
    EXPECT_TRUE(f.invoices[0].is_void());
    EXPECT_EQ(f.invoices[3].client, "Unknown");
    EXPECT_EQ(f.invoices[4].number, "INV-1");
    // Acme (£100.00 paid) before Bee Co (£27.00 raised) before the missing client (£3.00).
    ASSERT_EQ(f.income.by_client.size(), 3u);
    EXPECT_EQ(f.income.by_client[0].name, "Acme Ltd");
    EXPECT_EQ(f.income.by_client[1].name, "Bee Co");
    EXPECT_EQ(f.income.by_client[2].name, "Unknown");
    // Only clients with entries appear, so the missing client, which has just an invoice, is not
    // here. Acme has 5000 and Bee Co 750.
    ASSERT_EQ(f.billing.by_client.size(), 2u);
    EXPECT_EQ(f.billing.by_client[0].name, "Acme Ltd");
    EXPECT_EQ(f.billing.by_client[1].charges, 250);
}

TEST_F(Reports, ScreenShowsLossAsBox22InRed) {
    Json view = reports_view(*store, clock.now(), {"2025/26", true, EntryRows::include});
    // On the form: £100 turnover less £220 and £4 (£3.45 rounded up) is a loss of £124.
    EXPECT_EQ(view["sa103"]["net"], (Json{{"box", "22"},
                                          {"label", "Net loss"},
                                          {"amount", "£123.45"},
                                          {"loss", true},
                                          {"wholePounds", "£124"}}));
    EXPECT_EQ(view["sa103"]["turnoverWholePounds"], "£100");
    EXPECT_EQ(view["sa103"]["boxes"][7]["wholePounds"], "£4");
    EXPECT_EQ(view["sa103"]["boxes"][0]["wholePounds"], "£0");
    EXPECT_EQ(view["sa103"]["totalExpensesWholePounds"], "£224");
    EXPECT_EQ(view["billingDetail"]["rows"][0]["quantity"], "1200 mi");
    EXPECT_EQ(view["billing"]["clients"][0]["lines"][0]["label"], "Miles: 1,200 @ 45p");

    view = reports_view(*store, clock.now(), {"2024/25", true, EntryRows::omit});
    EXPECT_EQ(view["sa103"]["net"]["box"], "21");
    EXPECT_EQ(view["invoiceDetail"]["rows"][0]["total"], "—");
    EXPECT_EQ(view["invoiceDetail"]["total"], "£130.00");
    EXPECT_TRUE(view["billingDetail"].is_null());
    view = reports_view(*store, clock.now(), {"2024/25", false, EntryRows::omit});
    EXPECT_EQ(view["invoiceDetail"]["countLine"], "1 invoice");
    view = reports_view(*store, clock.now(), {"2024/25", true, EntryRows::omit, false});
    EXPECT_TRUE(view["invoiceDetail"].is_null());
    EXPECT_EQ(view["income"],
              reports_view(*store, clock.now(), {"2024/25", true, EntryRows::omit})["income"]);
}

// The allowance is HMRC's rate on the year's miles, beside what the same miles are billed at; box 12 and
// box 9 stay as they were.
TEST_F(Reports, MileageAllowanceBesideTheBillingValue) {
    store->put("settings", Json{{"id", 1}, {"mileageRateInPence", 50}});
    store->add(
        "mileageEntries",
        Json{{"id", "m2"}, {"clientId", "bee"}, {"date", instant_value(day(2026, 4, 5))}, {"miles", 9000}});
    const Json sa103 = reports_view(*store, clock.now(), {"2025/26", true, EntryRows::omit})["sa103"];
    const Json& lines = sa103["mileage"]["lines"];
    EXPECT_EQ(lines[0],
              (Json{{"label", "Business miles logged in this tax year"}, {"value", "10,200"}, {"box", ""}}));
    EXPECT_EQ(
        lines[1],
        (Json{{"label", "Billing value of those miles (50p a mile)"}, {"value", "£5,100.00"}, {"box", ""}}));
    // 10,000 at 45p and 200 at 25p.
    EXPECT_EQ(lines[2], (Json{{"label", "Simplified mileage allowance you may claim"},
                              {"value", "£4,550.00"},
                              {"box", "12"}}));
    EXPECT_EQ(sa103["boxes"][1]["amount"], "£220.00");
    EXPECT_EQ(sa103["turnover"], "£100.00");
    EXPECT_TRUE(
        reports_view(*store, clock.now(), {"2024/25", true, EntryRows::omit})["sa103"]["mileage"].is_null());
}

TEST_F(Reports, YearsOffered) {
    auto offered = [&](Instant now) {
        std::vector<std::string> labels;
        store->read(report_tables, [&](Transaction& transaction) {
            for (const auto& year : report_years(transaction, {}, now))
                labels.push_back(year.label);
        });
        return labels;
    };
    EXPECT_EQ(offered(clock.now()), (std::vector<std::string>{"2025/26", "2024/25"}));
    // Every dated record after today: the current year alone.
    EXPECT_EQ(offered(day(2023, 1, 1)), (std::vector<std::string>{"2022/23"}));
    // A year that holds only an invoice is offered, and so is every year after it.
    store->add("invoices", invoice("old", "acme", "paid", day(2022, 1, 10), 500, day(2022, 2, 1)));
    EXPECT_EQ(offered(clock.now()),
              (std::vector<std::string>{"2025/26", "2024/25", "2023/24", "2022/23", "2021/22"}));
}

TEST_F(Reports, Sa103LabelsFollowTheYearAndTheTurnover) {
    Json view = reports_view(*store, clock.now(), {"2025/26", true, EntryRows::omit});
    EXPECT_EQ(view["tax"]["caption"], "Tax year 2025/26 (6 Apr 2025 – 5 Apr 2026)");
    const Json& sa103 = view["sa103"];
    EXPECT_EQ(sa103["intro"],
              "Figures for your Self Assessment tax return (SA103 — Self Employment, Short). Based "
              "on cash accounting: income is counted when paid, not when invoiced.");
    EXPECT_EQ(
        sa103["turnoverExplain"],
        "Total income received in this tax year — based on payment date, not invoice date (cash accounting)");
    EXPECT_TRUE(sa103["yearNote"].is_null());
    // The expense of category 7 counts in no box.
    EXPECT_EQ(sa103["unfiledNote"],
              "£9.99 of this year's expenses has no SA103 box (\"Other (not in any box)\") "
              "and is left out of these figures.");
    EXPECT_TRUE(reports_view(*store, clock.now(), {"2024/25", true, EntryRows::omit})["sa103"]["unfiledNote"]
                    .is_null());

    // The full form from a turnover of £90,000: 2025/26 has £100.00 so far.
    struct Case {
        Money more;
        bool full;
    };
    for (const Case& c : {Case{8'989'999, false}, Case{1, true}}) {
        store->add("invoices", invoice(c.full ? "big2" : "big1", "acme", "paid", day(2025, 5, 1), c.more,
                                       day(2025, 5, 2)));
        std::string intro =
            reports_view(*store, clock.now(), {"2025/26", true, EntryRows::omit})["sa103"]["intro"];
        EXPECT_EQ(intro.find("SA103F") != std::string::npos, c.full) << intro;
    }

    // A year that does not run 6 April to 5 April is no tax year and must be apportioned.
    start_year_on(1, 1);
    view = reports_view(*store, clock.now(), {"2025/26", true, EntryRows::omit});
    EXPECT_EQ(view["tax"]["caption"], "Financial year 2025/26 (1 Jan 2025 – 31 Dec 2025)");
    EXPECT_EQ(view["sa103"]["turnoverExplain"],
              "Total income received in this financial year — based on payment "
              "date, not invoice date (cash accounting)");
    EXPECT_EQ(
        view["sa103"]["yearNote"],
        "This financial year runs 1 Jan 2025 – 31 Dec 2025, not 6 April to 5 April. The return asks for the "
        "figures of each tax year, so these must be apportioned to the tax years (6 April – 5 April) they "
        "fall in.");
}

TEST_F(Reports, ClosingWaitsForTheYearToEndAndLocksIt) {
    // Eight in the evening of the last day: the year is still running, so closing must be refused.
    clock.set(day(2025, 4, 5) + 20 * hour);
    try {
        close_report_year(*store, "2024/25");
        FAIL() << "closed on the year's last day";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "This year ends 5 Apr 2025 — it can be closed after that date.");
    }
    // Midnight of the next day is the first moment at which closing works.
    clock.set(day(2025, 4, 6));
    close_report_year(*store, "2024/25");
    auto closed = get_closed_year(*store, "2024/25");
    ASSERT_TRUE(closed);
    // Invoice 1 was issued in the closed year but paid on 10 April 2025, so the snapshot holds no
    // turnover.
    EXPECT_EQ(closed->snapshot.turnover, 0);
    EXPECT_EQ(closed->closed_at, day(2025, 4, 6));

    // Dated on the last day of the closed year, so the lock has to cover that day too. The same
    // form is saved again at the end, to show that reopening lifts the lock.
    EntryForm form{.date = "2025-04-05", .client_id = "acme", .description = "Late", .minutes = "30"};
    try {
        save_entry(*store, WorkKind::time, "", form);
        FAIL() << "saved into a closed year";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.what(), closed_year_entry_message);
    }

    // The typed label: blanks around it are ignored, a hyphen for the slash is not the label.
    EXPECT_THROW(reopen_report_year(*store, "2024/25", "2024-25"), Failure);
    // A refused reopening must leave the closed year in place.
    EXPECT_TRUE(get_closed_year(*store, "2024/25"));
    reopen_report_year(*store, "2024/25", "  2024/25 ");
    EXPECT_FALSE(get_closed_year(*store, "2024/25"));
    EXPECT_EQ(save_entry(*store, WorkKind::time, "", form).empty(), false);
}

// Reads a CSV file with Python's csv module, an independent reader, and answers its rows as JSON.
Json read_back_with_python(const std::filesystem::path& file) {
    // newline="" leaves line breaks to the csv module, so a break inside a quoted field comes back
    // unchanged. Going through JSON keeps rows and fields apart on the way back.
    std::string command =
        "python3 -c 'import csv, json, sys; "
        "print(json.dumps(list(csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\")))))' " +
        file.string();
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, got);
        pclose(pipe);
    }
    // If the interpreter fails to run, the output is empty, which is no JSON document, so the
    // comparison cannot pass by accident.
    return Json::parse(output);
}

TEST_F(Reports, CsvFilesReadBackExactly) {
    // Descriptions a spreadsheet must not split or evaluate: a formula arrives guarded by an apostrophe.
    store->update("timeEntries", "t1", Json{{"description", "=SUM(A1), \"quoted\"\nsecond line"}});
    ReportFigures f = figures("2024/25");
    EXPECT_EQ(billing_detail_csv_name(f.year), "billing-detail-2024-25.csv");
    EXPECT_EQ(invoices_csv_name(f.year), "invoices-2024-25.csv");

    auto write = [&](const std::string& name, const CsvRows& rows) {
        auto file = directory / name;
        std::ofstream(file, std::ios::binary) << report_csv_text(rows);
        return file;
    };
    Json entries = read_back_with_python(write("entries.csv", billing_detail_csv_rows(f)));
    EXPECT_EQ(
        entries,
        (Json{{"Date", "Type", "Client", "Description", "Quantity", "Rate (£)", "Value (£)", "Status",
               "Invoice"},
              {"2024-04-10", "Time", "Acme Ltd", "'=SUM(A1), \"quoted\"\nsecond line", "0.83", "60.00",
               "50.00", "unbilled", ""},
              {"2025-04-05", "Time", "Bee Co", "Call", "0.50", "10.00", "5.00", "billed", "Yes"},
              {"2025-04-05", "Expense", "Bee Co", "Parking, \"west\"", "", "", "2.50", "billed", "Yes"}}));

    Json invoices = read_back_with_python(write("invoices.csv", invoices_csv_rows(f, false)));
    ASSERT_EQ(invoices.size(), 6u);
    EXPECT_EQ(invoices[1], (Json{"INV-2", "Acme Ltd", "2024-05-01", "", "void", "", "0.00"}));
    EXPECT_EQ(invoices[5], (Json{"INV-1", "Acme Ltd", "2025-03-20", "", "paid", "2025-04-10", "100.00"}));
    EXPECT_EQ(read_back_with_python(write("paid.csv", invoices_csv_rows(f, true))).size(), 2u);
}

TEST(ReportYearLabels, ReadBackOnlyWhatTheStartMakes) {
    // The label has the same form for a January start, although the year lies wholly within 2024.
    EXPECT_EQ(financial_year_labelled("2024/25", {1, 1})->from, day(2024, 1, 1));
    // The second part is the end year's last two digits, so 2099 is followed by 00 and the year
    // ends in 2100.
    EXPECT_EQ(financial_year_labelled("2099/00", {})->to, day(2100, 4, 5));
    // Some have no slash or no number before it; "2024/26" and the one with a trailing blank parse
    // but differ from the label the year makes. Unlike reopening a year, this function does not
    // ignore blanks.
    for (const char* text : {"", "2024", "2024/26", "2024-25", "/25", "x/25", "2024/25 "})
        EXPECT_FALSE(financial_year_labelled(text, {})) << text;
    EXPECT_EQ(grouped_number(1234567), "1,234,567");
    EXPECT_EQ(grouped_number(999), "999");
}

} // namespace

} // namespace brindle
