/*
 * Loads the demonstration business into a real store and checks what comes back against fixed
 * counts, dates and totals. The fixture gives each store test its own database in a temporary
 * directory, with the clock held at the moment the demo work ends. A test loads the data, in some
 * cases over rows a user already had, then reads tables back as JSON and follows the links between
 * them, above all from invoice lines to entries and back. The receipt test at the end needs no
 * store and reads the generated SVG directly. The expected figures are literals, so changing the
 * demo records means changing them here too.
 */
#include "core/domain/data_url.h"
#include "core/domain/demo_data.h"
#include "core/domain/invoice_amounts.h"
#include "core/domain/store_reset.h"
#include "core/format/calendar.h"
#include "core/store/record_members.h"
#include "core/store/seeding.h"
#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace brindle {

namespace {

// Instants count milliseconds, so day offsets below are written as multiples of this.
constexpr Instant hour = 3'600'000;

Instant at_nine(int year, int month, int day) {
    return local_midnight(year, month, day) + 9 * hour;
}

class DemoBusiness : public ::testing::Test {
  protected:
    // Declaration order matters: the directory and clock must exist before the store opens, and
    // members are destroyed in reverse, so the store goes before its directory.
    testing::TemporaryDirectory directory;
    FixedClock clock{at_nine(2026, 8, 22)};
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);

    std::int64_t count(std::string_view table) {
        return store->read({table}, [table](Transaction& t) { return t.count(table); });
    }
    std::vector<Json> all(std::string_view table) {
        return store->read({table}, [table](Transaction& t) { return t.all(table); });
    }

    // Data the load must replace, and a connection and a preference it must leave alone.
    void fill_with_users_own_data() {
        store->add("clients", Json{{"id", "mine"}, {"name", "My client"}});
        store->add("closedYears", Json{{"id", "2024/25"}});
        store->put("connections", Json{{"id", "google"}, {"email", "me@example.test"}});
        // Both values differ from a fresh settings row (rate 45, no detailedEntryStatus), so a
        // load that merged into the old row instead of replacing it would show.
        store->update("settings", 1, Json{{"mileageRateInPence", 30}, {"detailedEntryStatus", true}});
    }
};

// The unit of quantity depends on type: minutes for time, with the rate in pence per hour; miles
// for mileage, in pence per mile; and 1 for an expense at its full price. The entries field is the
// expected number of ids in entryIds, zero for an expense because no entry stands behind it.
struct LineCase {
    const char* type;
    const char* description;
    std::int64_t quantity;
    std::int64_t rate;
    std::size_t entries;
};

struct InvoiceCase {
    const char* number;
    const char* status;
    std::vector<LineCase> lines;
    Money total;
};

} // namespace

TEST_F(DemoBusiness, ReplacesTheBusinessTablesOnly) {
    fill_with_users_own_data();
    load_demo_data(*store);

    EXPECT_EQ(count("clients"), 5);
    EXPECT_EQ(count("timeEntries"), 129);
    EXPECT_EQ(count("mileageEntries"), 35);
    EXPECT_EQ(count("invoices"), 18);
    EXPECT_EQ(count("expenses"), 57);
    EXPECT_EQ(count("closedYears"), 0);
    EXPECT_FALSE(store->get("clients", "mine"));
    EXPECT_TRUE(store->get("connections", "google"));
    // Compares the whole row, so a leftover user preference fails as surely as a wrong rate.
    EXPECT_EQ(*store->get("settings", 1), (Json{{"id", 1}, {"mileageRateInPence", 45}}));

    Json profile = *store->get("companyProfile", 1);
    EXPECT_EQ(profile["financialYearStart"], (Json{{"month", 4}, {"day", 6}}));
    // The type the URL declares and the type found in the decoded bytes are checked separately,
    // since either could be wrong alone.
    auto logo = read_base64_data_url(text_member(profile, "logoDataUrl"));
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->media_type, "image/svg+xml");
    EXPECT_EQ(sniff_image_type(logo->bytes), "image/svg+xml");

    int receipts = 0;
    std::map<std::int64_t, int> per_box;
    for (const Json& expense : all("expenses")) {
        ++per_box[integer_member(expense, "category")];
        if (is_set(expense, "receiptDataUrl"))
            ++receipts;
    }
    EXPECT_EQ(receipts, 16);
    // Map equality also rejects a category outside this list; the counts add up to the 57
    // expenses.
    EXPECT_EQ(per_box,
              (std::map<std::int64_t, int>{
                  {11, 1}, {12, 7}, {13, 1}, {14, 6}, {15, 3}, {16, 6}, {17, 5}, {18, 23}, {19, 5}}));
}

TEST_F(DemoBusiness, LeavesTheRecentWorkUnbilledAndNothingAfterTheCutOff) {
    load_demo_data(*store);
    for (auto [table, unbilled] : {std::pair{"timeEntries", 13}, std::pair{"mileageEntries", 4}}) {
        int open = 0;
        for (const Json& entry : all(table)) {
            // The cut-off is inclusive: an entry at exactly 09:00 on 22 August passes.
            EXPECT_LE(*instant_member(entry, "date"), at_nine(2026, 8, 22));
            EXPECT_EQ(entry["createdAt"], entry["date"]);
            if (!is_set(entry, "invoiceId")) {
                ++open;
                EXPECT_GE(*instant_member(entry, "date"), local_midnight(2026, 7, 1)) << entry.dump();
            }
        }
        EXPECT_EQ(open, unbilled) << table;
    }
}

TEST_F(DemoBusiness, InvoicesBillEachEntryOnceByTheAmountRules) {
    load_demo_data(*store);
    std::vector<Json> invoices = all("invoices");
    // Sorting as text gives numeric order only because the numbers are zero-padded: INV-009 comes
    // before INV-010. Later steps rely on position i holding number i + 1.
    std::sort(invoices.begin(), invoices.end(), [](const Json& a, const Json& b) {
        return text_member(a, "number") < text_member(b, "number");
    });
    ASSERT_EQ(invoices.size(), 18u);

    std::map<std::string, std::string> billed_by; // entry id -> invoice id, from the lines
    for (std::size_t i = 0; i < invoices.size(); ++i) {
        const Json& invoice = invoices[i];
        char number[32];
        std::snprintf(number, sizeof number, "INV-%03zu", i + 1);
        EXPECT_EQ(invoice["number"], number);
        Instant issued = *instant_member(invoice, "issuedAt");
        EXPECT_EQ(local_time(issued).hour, 9);
        EXPECT_EQ(invoice["createdAt"], invoice["issuedAt"]);
        LocalTime day = local_time(issued);
        // The day may run past the end of the month, and local_midnight has to carry it over: 20 +
        // 30 asks for day 50. Working in calendar days keeps the due time at 09:00 across a clock
        // change.
        EXPECT_EQ(instant_member(invoice, "dueAt"), at_nine(day.year, day.month, day.day + 30));
        std::string status = text_member(invoice, "status");
        // A draft has neither date, a sent invoice has only sentAt, and a paid one has both, at
        // fixed offsets from issue.
        EXPECT_EQ(instant_member(invoice, "sentAt"),
                  status == "draft" ? std::nullopt : std::optional<Instant>(issued + 24 * hour));
        EXPECT_EQ(instant_member(invoice, "paidAt"),
                  status == "paid" ? std::optional<Instant>(issued + 15 * 24 * hour) : std::nullopt);
        for (const Json* line : objects_in(invoice, "lineItems")) {
            EXPECT_FALSE(line->contains("date"));
            // emplace reports false when the id is already present, which catches an entry
            // repeated within one invoice as well as across two.
            for (const Json& id : (*line)["entryIds"])
                EXPECT_TRUE(billed_by.emplace(id.get<std::string>(), text_member(invoice, "id")).second)
                    << "billed twice: " << id;
        }
    }
    std::size_t billed = 0;
    for (const char* table : {"timeEntries", "mileageEntries"})
        for (const Json& entry : all(table))
            if (is_set(entry, "invoiceId")) {
                ++billed;
                // Checks the link from the entry's side. An id that no line mentions yields an
                // empty string here, which does not match the entry's invoice.
                EXPECT_EQ(billed_by[text_member(entry, "id")], text_member(entry, "invoiceId"));
            }
    // With every billed entry matched above, equal sizes mean no line names an id that lacks a
    // billed entry. The total is 116 time entries plus 31 mileage entries, 147.
    EXPECT_EQ(billed, billed_by.size());
    EXPECT_EQ(billed, 129u - 13u + 35u - 4u);

    const InvoiceCase cases[] = {
        {"INV-001",
         "paid",
         {{"time", "Time — Care of Brightwater Academy Trust", 810, 7500, 6},
          {"mileage", "Mileage — Travel to Harrogate", 72, 45, 3},
          {"expense", "Training materials", 1, 15000, 0}},
         101250 + 3240 + 15000},
        {"INV-009", "paid", {{"time", "Time — Care of Pixelforge Software Ltd", 240, 8500, 2}}, 34000},
        {"INV-011",
         "paid",
         {{"time", "Time — Care of Oakridge Property Management", 900, 6500, 8},
          {"mileage", "Mileage — Travel to Ripon", 108, 45, 6},
          {"expense", "Site visit expenses", 1, 5000, 0}},
         97500 + 4860 + 5000},
        {"INV-012",
         "paid",
         {{"time", "Consultancy — Care of Brightwater Academy Trust", 1350, 8500, 9},
          {"time", "Workshop Facilitation — Care of Brightwater Academy Trust", 180, 12000, 2},
          {"mileage", "Mileage — Travel to Harrogate", 24, 45, 1}},
         191250 + 36000 + 1080},
        {"INV-013",
         "sent",
         {{"time", "Consultancy — Care of Brightwater Academy Trust", 450, 8500, 3},
          {"mileage", "Mileage — Travel to Harrogate", 24, 45, 1},
          {"expense", "Training materials", 1, 15000, 0}},
         63750 + 1080 + 15000},
        {"INV-018",
         "draft",
         {{"time", "Brand strategy — Care of Loom & Lantern Studio", 360, 10000, 2},
          {"time", "Design consultancy — Care of Loom & Lantern Studio", 120, 8000, 1}},
         76000},
    };
    for (const InvoiceCase& c : cases) {
        // Skips the four characters of "INV-" and reads the rest as decimal, so "INV-009" gives 9
        // and index 8.
        int index = std::atoi(c.number + 4) - 1;
        const Json& invoice = invoices[static_cast<std::size_t>(index)];
        SCOPED_TRACE(c.number);
        EXPECT_EQ(invoice["status"], c.status);
        auto lines = objects_in(invoice, "lineItems");
        // Must stop the test on a mismatch, because the loop indexes both lists by the same i.
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ((*lines[i])["type"], c.lines[i].type);
            EXPECT_EQ((*lines[i])["description"], c.lines[i].description);
            EXPECT_EQ((*lines[i])["quantity"], c.lines[i].quantity);
            EXPECT_EQ((*lines[i])["unitRateInPence"], c.lines[i].rate);
            EXPECT_EQ((*lines[i])["entryIds"].size(), c.lines[i].entries);
        }
        // For INV-001, 810 minutes at 7500 an hour is 101250, 72 miles at 45 is 3240, and the
        // expense adds 15000, making 119490 pence.
        EXPECT_EQ(invoice_total(invoice["lineItems"]), c.total);
    }
}

// The second load has to clear the first: appended rows would double the counts, and reused ids
// would be found in the saved set.
TEST_F(DemoBusiness, LoadingTwiceGivesTheSameShapeWithNewIds) {
    load_demo_data(*store);
    std::set<std::string> first;
    for (const Json& client : all("clients"))
        first.insert(text_member(client, "id"));
    load_demo_data(*store);
    EXPECT_EQ(count("clients"), 5);
    EXPECT_EQ(count("timeEntries"), 129);
    for (const Json& client : all("clients"))
        EXPECT_FALSE(first.contains(text_member(client, "id")));
}

TEST_F(DemoBusiness, ResetLeavesTheStoreAsOnFirstStart) {
    fill_with_users_own_data();
    load_demo_data(*store);
    reset_database(*store);
    for (const char* table :
         {"clients", "timeEntries", "mileageEntries", "invoices", "expenses", "closedYears"})
        EXPECT_EQ(count(table), 0) << table;
    EXPECT_EQ(*store->get("settings", 1), (Json{{"id", 1}, {"mileageRateInPence", 45}}));
    Json profile = *store->get("companyProfile", 1);
    // The profile row still exists after a reset, with blank text and the default sign-off, while
    // the logo key is absent altogether rather than empty.
    EXPECT_EQ(profile["name"], "");
    EXPECT_EQ(profile["signoffMessage"], "Thank you for your business.");
    EXPECT_FALSE(profile.contains("logoDataUrl"));
    EXPECT_TRUE(store->get("connections", "google"));
}

TEST(DemoReceipt, PrintsTheExpenseWithItsDescriptionShortened) {
    struct Case {
        const char* description;
        const char* printed;
    };
    // The angle brackets around each expected text pin the whole element, so extra or missing
    // characters fail. The first description has 34 characters and is cut to 26 plus dots; the
    // second has exactly 28 and stays whole. The third has 20, but 30 once escaped, and is still
    // printed in full, so the length is measured before escaping.
    const Case cases[] = {
        {"Home office proportion — utilities", ">Home office proportion - u...<"},
        {"Exactly twenty-eight letters", ">Exactly twenty-eight letters<"},
        {"Fish & chips <lunch>", ">Fish &amp; chips &lt;lunch&gt;<"},
    };
    for (const Case& c : cases) {
        auto receipt = read_base64_data_url(demo_receipt_data_url(at_nine(2026, 4, 1), 15000, c.description));
        ASSERT_TRUE(receipt);
        EXPECT_EQ(sniff_image_type(receipt->bytes), "image/svg+xml");
        EXPECT_NE(receipt->bytes.find(c.printed), std::string::npos) << receipt->bytes;
        EXPECT_NE(receipt->bytes.find(">2026-04-01<"), std::string::npos);
        EXPECT_NE(receipt->bytes.find(">£150.00<"), std::string::npos);
        // Only the prefix can be checked, as the rest of the reference is random.
        EXPECT_NE(receipt->bytes.find(">Ref: RC-"), std::string::npos);
    }
}

} // namespace brindle
