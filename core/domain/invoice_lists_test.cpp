/*
 * Checks the two list views against a store in a temporary directory, comparing the JSON they
 * return with the expected texts, order and counts. Invoices are added straight to their table, so
 * a test can choose any status and issue moment without going through the lifecycle moves. `SetUp`
 * supplies the clients Acme and Beta, and the clock stands at 10:00 on 12 March 2025.
 */
#include "core/base/failure.h"
#include "core/domain/invoice_lists.h"
#include "core/format/calendar.h"
#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>

namespace brindle {

namespace {

constexpr Instant hour = 3600000;

Json line(std::string_view type, int quantity, int rate) {
    return Json{{"type", type}, {"quantity", quantity}, {"unitRateInPence", rate}};
}

std::vector<std::string> row_ids(const Json& rows) {
    std::vector<std::string> ids;
    for (const auto& row : rows)
        ids.push_back(row["id"]);
    return ids;
}

class InvoiceLists : public ::testing::Test {
  protected:
    testing::TemporaryDirectory directory;
    FixedClock clock{local_midnight(2025, 3, 12) + 10 * hour};
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);

    void SetUp() override {
        store->write({"clients"}, [](Transaction& t) {
            t.add("clients", Json{{"id", "acme"}, {"name", "Acme"}});
            t.add("clients", Json{{"id", "beta"}, {"name", "Beta"}});
        });
    }

    // An invoice issued at `issued` (a local time) with lines worth `lines`.
    void add(const std::string& id, const std::string& status, Instant issued, Json lines = Json::array(),
             const std::string& client = "acme") {
        // The due date is 30 days of 24 hours after issue, so an unpaid invoice of 2 January is
        // overdue by the fixture's clock.
        store->add("invoices", Json{{"id", id},
                                    {"clientId", client},
                                    {"number", "INV-" + id},
                                    {"status", status},
                                    {"issuedAt", instant_value(issued)},
                                    {"dueAt", instant_value(issued + 30 * 24 * hour)},
                                    {"lineItems", std::move(lines)}});
    }
};

// The outstanding sum is 90 minutes at 4500 pence an hour (6750), a charge of 1500 and 37 miles at
// 45 (1665): 9915 pence, or £99.15. The paid and void invoices are worth £999.99 each, so counting
// either would show in the sum.
TEST_F(InvoiceLists, InFlightInvoicesWithTheirCountAndOutstandingAmount) {
    add("1", "paid", local_midnight(2025, 3, 10), Json::array({line("expense", 1, 99999)}));
    add("2", "void", local_midnight(2025, 3, 11), Json::array({line("expense", 1, 99999)}));
    // The sent invoice is overdue; the lists show it as sent all the same.
    add("3", "sent", local_midnight(2025, 1, 2),
        Json::array({line("time", 90, 4500), line("expense", 1, 1500)}));
    add("5", "draft", local_midnight(2025, 3, 5)); // worth nothing, still in flight
    // No client has the id `gone`, so the row shows a dash. This invoice is added after `5` with
    // the same issue date, so its place ahead of `5` comes from the id and not from the order of
    // adding.
    add("4", "printed", local_midnight(2025, 3, 5), Json::array({line("mileage", 37, 45)}), "gone");

    const Json view = invoice_list_view(*store);
    EXPECT_EQ(view["summary"].dump(), R"({"count":"3 in flight","outstanding":"£99.15 outstanding"})");
    // Newest first; on one day in key order.
    EXPECT_EQ(row_ids(view["rows"]), (std::vector<std::string>{"4", "5", "3"}));
    // Compared as text, so the order of the members counts too: moving an assignment in
    // `invoice_row` breaks this check.
    EXPECT_EQ(view["rows"][0].dump(),
              R"({"id":"4","number":"INV-4","badge":{"label":"printed","status":"printed"},)"
              R"("tint":"printed","detail":"— · 5 Mar 2025","amount":"£16.65"})");
    EXPECT_EQ(view["rows"][2]["badge"]["status"], "sent");
    EXPECT_EQ(view["rows"][2]["tint"], "sent");
    EXPECT_EQ(view["rows"][2]["detail"], "Acme · 2 Jan 2025");
    EXPECT_EQ(view["totalLabel"], "5 total");
}

TEST_F(InvoiceLists, NothingInFlight) {
    add("1", "paid", local_midnight(2025, 3, 10));
    add("2", "void", local_midnight(2025, 3, 11));
    const Json view = invoice_list_view(*store);
    EXPECT_TRUE(view["summary"].is_null());
    EXPECT_TRUE(view["rows"].empty());
    EXPECT_EQ(view["totalLabel"], "2 total");
}

// The issue moments sit on the edges of 1 March: `a` at its first millisecond, `c` at its last,
// `b` just before it and `d` just after. A bound off by one millisecond, or a To that stops at the
// day's first midnight, would change the ids.
TEST_F(InvoiceLists, HistoryFiltersByClientIssuedDateAndStatus) {
    add("a", "paid", local_midnight(2025, 3, 1));
    add("b", "void", local_midnight(2025, 3, 1) - 1); // the last moment of 28 February
    add("c", "sent", local_midnight(2025, 3, 2) - 1, Json::array(), "beta");
    add("d", "draft", local_midnight(2025, 3, 2));
    add("e", "paid", local_midnight(2025, 2, 20), Json::array(), "beta");

    struct Case {
        InvoiceHistoryFilters filters;
        std::vector<std::string> ids;
        const char* count_line;
        int active;
    };
    const Case cases[] = {
        {{}, {"d", "c", "a", "b", "e"}, "5 invoices", 0},
        {{.client = "beta"}, {"c", "e"}, "2 invoices matching filters", 1},
        // From and To bound the issued date: the whole of each day, nothing else.
        {{.from = "2025-03-01"}, {"d", "c", "a"}, "3 invoices matching filters", 1},
        {{.to = "2025-03-01"}, {"c", "a", "b", "e"}, "4 invoices matching filters", 1},
        {{.from = "2025-03-01", .to = "2025-03-01"}, {"c", "a"}, "2 invoices matching filters", 2},
        {{.status = "void"}, {"b"}, "1 invoice matching filters", 1},
        {{.client = "beta", .from = "2025-03-01", .to = "2025-03-02", .status = "sent"},
         {"c"},
         "1 invoice matching filters",
         4},
        {{.status = "printed"}, {}, "0 invoices matching filters", 1},
    };
    for (const Case& c : cases) {
        const Json view = invoice_history_view(*store, c.filters);
        EXPECT_EQ(row_ids(view["rows"]), c.ids) << c.count_line;
        EXPECT_EQ(view["countLine"], c.count_line);
        EXPECT_EQ(view["activeFilterCount"], c.active) << c.count_line;
        // Five invoices at most stay below the default limit of 25, so nothing is left to load.
        EXPECT_TRUE(view["loadMore"].is_null());
    }

    const Json view = invoice_history_view(*store, {});
    EXPECT_EQ(view["clients"].dump(), R"([{"id":"acme","name":"Acme"},{"id":"beta","name":"Beta"}])");
    EXPECT_EQ(
        view["statusOptions"].dump(),
        R"([{"value":"all","label":"All"},{"value":"draft","label":"Draft"},{"value":"printed","label":"Printed"},)"
        R"({"value":"sent","label":"Sent"},{"value":"paid","label":"Paid"},{"value":"void","label":"Void"}])");

    // `2025-02-30` has the right form but names no day. `overdue` is no status to filter by, as
    // the lists show such an invoice as sent.
    for (InvoiceHistoryFilters bad :
         {InvoiceHistoryFilters{.from = "1/3/2025"}, InvoiceHistoryFilters{.to = "2025-02-30"},
          InvoiceHistoryFilters{.status = "overdue"}})
        EXPECT_THROW(invoice_history_view(*store, bad), Failure);
}

TEST_F(InvoiceLists, HistoryPagesTwentyFiveAtATimeWithUndatedInvoicesLast) {
    // Ids and dates rise together, from `i100` on 1 January to `i129` on 30 January 2024, so
    // `i129` in first place shows that the newest date leads and not the lowest key.
    for (int i = 0; i < 30; ++i)
        add("i" + std::to_string(100 + i), "paid", local_midnight(2024, 1, 1 + i));
    // This record has no issue date, number or lines, so it also shows that a row can be built
    // without them.
    store->add("invoices", Json{{"id", "undated"}, {"clientId", "acme"}, {"status", "paid"}});

    // The dated invoices fill the first page. Of the 6 remaining, 5 are dated and one is the
    // undated invoice.
    Json first = invoice_history_view(*store, {});
    EXPECT_EQ(first["rows"].size(), 25u);
    EXPECT_EQ(first["rows"][0]["id"], "i129");
    EXPECT_EQ(first["countLine"], "31 invoices");
    EXPECT_EQ(first["loadMore"], "Load more (6 remaining)");

    // More rows come from a higher limit, not from an offset, so the list starts again at the
    // newest and holds all 31.
    Json all = invoice_history_view(*store, {.limit = 50});
    EXPECT_EQ(all["rows"].size(), 31u);
    EXPECT_EQ(all["rows"][30]["id"], "undated");
    EXPECT_EQ(all["rows"][30]["detail"], "Acme · No date");
    EXPECT_TRUE(all["loadMore"].is_null());
}

} // namespace

} // namespace brindle
