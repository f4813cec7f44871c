/*
 * Tests both log views against a real store in a temporary directory, with a fixed clock. The
 * fixture writes the settings, one client and two invoices, one sent and one void, and each test
 * adds its own entries through the helpers before it reads a view. Rows are mostly compared by id,
 * which checks filter and order together, while a few dumped texts pin down the exact JSON.
 * Several tests run with the detailed status off and on, since the setting changes what counts as
 * billed.
 */
#include "core/base/failure.h"
#include "core/domain/log_views.h"
#include "core/format/calendar.h"
#include "core/store/seeding.h"
#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>

namespace brindle {

namespace {

// GoogleTest builds a new fixture for each test, so no entries carry over from one to the next.
class LogViews : public ::testing::Test {
  protected:
    testing::TemporaryDirectory directory;
    // Entries on day 12 fall under "Today" and those on day 11 under "Yesterday".
    FixedClock clock{local_midnight(2025, 3, 12) + 10 * 3600000}; // Wednesday 12 March 2025, 10:00
    // Declared after the directory and the clock because it is opened with both, and members are
    // destroyed in reverse order, so the store goes before them.
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);

    void SetUp() override {
        // The settings record has to exist before set_detailed can update it and before a view
        // reads it.
        ensure_settings(*store);
        store->write({"clients", "invoices"}, [](Transaction& t) {
            // 6000 pence an hour makes a minute worth £1, so expected values are easy to work out.
            t.add("clients", Json{{"id", "acme"},
                                  {"name", "Acme"},
                                  {"hourlyRates", Json::array({Json{{"id", "r"}, {"rateInPence", 6000}}})}});
            t.add("invoices", Json{{"id", "sent"}, {"clientId", "acme"}, {"status", "sent"}});
            t.add("invoices", Json{{"id", "void"}, {"clientId", "acme"}, {"status", "void"}});
        });
    }

    // Without an invoice the member is left out altogether; an empty string is written as it is,
    // which is a different case for the store.
    void add_time(const std::string& id, int day, int minutes,
                  std::optional<std::string> invoice = std::nullopt) {
        Json entry = Json{{"id", id},
                          {"clientId", "acme"},
                          {"date", instant_value(local_midnight(2025, 3, day))},
                          {"minutes", minutes},
                          {"description", "Work " + id}};
        if (invoice)
            entry["invoiceId"] = *invoice;
        store->add("timeEntries", entry);
    }

    // The client can be an id without a record, to test rows whose client is missing.
    void add_mileage(const std::string& id, int day, int miles, const std::string& client = "acme") {
        store->add("mileageEntries", Json{{"id", id},
                                          {"clientId", client},
                                          {"date", instant_value(local_midnight(2025, 3, day))},
                                          {"miles", miles},
                                          {"description", "Drive " + id}});
    }

    // Changes the stored setting, so it affects views built afterwards, not one already held.
    void set_detailed(bool on) { store->update("settings", 1, Json{{"detailedEntryStatus", on}}); }
};

std::vector<std::string> row_ids(const Json& rows) {
    std::vector<std::string> ids;
    for (const auto& row : rows)
        ids.push_back(row["id"]);
    return ids;
}

} // namespace

// With no entries the figures are an empty array while both sections are null, so a reader of the
// view meets two kinds of empty.
TEST_F(LogViews, EmptyLog) {
    Json view = log_home_view(*store, clock.now());
    EXPECT_EQ(view["figures"], Json::array());
    EXPECT_TRUE(view["unbilled"].is_null());
    EXPECT_TRUE(view["inFlight"].is_null());
    EXPECT_EQ(view["totalLabel"], "0 total");
    EXPECT_EQ(view["today"], "2025-03-12");
}

TEST_F(LogViews, UnbilledWorkGroupedByDayWithItsTotals) {
    add_time("t1", 11, 90);
    add_time("t2", 12, 45);
    // There is no client "nobody": the row must show a dash for the name and still have a value.
    add_mileage("m1", 12, 10, "nobody");
    // Ten hours each on a sent and a void invoice: either would show up clearly in the totals if
    // it were counted as unbilled.
    add_time("billed", 12, 600, "sent");
    add_time("voided", 12, 600, "void");

    Json view = log_home_view(*store, clock.now());
    // 90 and 45 minutes make 2h 15m, worth £135 at £60 an hour; 10 miles at 45p add £4.50, which
    // gives £139.50.
    EXPECT_EQ(view["figures"].dump(),
              R"([{"text":"2h 15m unbilled","accent":false},{"text":"10 mi unbilled","accent":false},)"
              R"({"text":"£139.50 unbilled","accent":true}])");
    const Json& unbilled = view["unbilled"];
    EXPECT_EQ(unbilled["title"], "Unbilled (3)");
    ASSERT_EQ(unbilled["groups"].size(), 2u);
    EXPECT_EQ(unbilled["groups"][0]["label"], "Today");
    // Both are on day 12, so time comes before mileage.
    EXPECT_EQ(row_ids(unbilled["groups"][0]["rows"]), (std::vector<std::string>{"t2", "m1"}));
    EXPECT_EQ(unbilled["groups"][1]["label"], "Yesterday");
    EXPECT_EQ(unbilled["groups"][0]["rows"][1].dump(),
              R"({"kind":"mileage","id":"m1","description":"Drive m1","detail":"— · 10 mi","value":"£4.50",)"
              R"("badge":null})");
    // The total includes the two invoiced entries that the unbilled section leaves out.
    EXPECT_EQ(view["totalLabel"], "5 total");
    EXPECT_TRUE(view["inFlight"].is_null());

    // With the detailed status, work on the sent invoice is in flight; the void one is in neither list.
    set_detailed(true);
    view = log_home_view(*store, clock.now());
    EXPECT_EQ(view["unbilled"]["title"], "Unbilled (3)");
    ASSERT_FALSE(view["inFlight"].is_null());
    EXPECT_EQ(view["inFlight"]["title"], "In Flight (1)");
    EXPECT_EQ(view["inFlight"]["groups"][0]["rows"][0]["badge"]["label"], "Sent");
}

TEST_F(LogViews, OnlyMileageShowsNoDuration) {
    add_mileage("m1", 12, 7);
    Json view = log_home_view(*store, clock.now());
    // No time figure appears, as there are no minutes. 7 miles at 45p are £3.15.
    EXPECT_EQ(view["figures"].dump(),
              R"([{"text":"7 mi unbilled","accent":false},{"text":"£3.15 unbilled","accent":true}])");
}

TEST_F(LogViews, HistoryPagesAndCounts) {
    // The days run from 1 to 28 and then start again, so many entries share a date. Some lie after
    // the fixed clock's day, which the history does not look at.
    for (int i = 0; i < 60; ++i)
        add_time("t" + std::string(i < 10 ? "0" : "") + std::to_string(i), 1 + i % 28, 60);
    LogHistoryFilters filters;
    // The last limit is larger than the 60 entries, so all of them fit and "Load more" is null.
    const std::pair<std::int64_t, Json> pages[] = {
        {25, "Load more (35 remaining)"}, {50, "Load more (10 remaining)"}, {75, nullptr}};
    for (const auto& [limit, load_more] : pages) {
        filters.limit = limit;
        Json view = log_history_view(*store, filters);
        EXPECT_EQ(view["rows"].size(), static_cast<std::size_t>(std::min<std::int64_t>(limit, 60)));
        EXPECT_EQ(view["loadMore"], load_more);
        EXPECT_EQ(view["countLine"], "60 entries");
    }
}

TEST_F(LogViews, HistoryFilters) {
    // Three of the entries share day 11, two of time and one of mileage, so the expected lists
    // also check the order within a day.
    add_time("t1", 10, 60);
    add_time("t2", 11, 60, "sent");
    add_time("t3", 11, 60, "void");
    add_mileage("m1", 11, 5);
    add_mileage("m2", 12, 5);

    struct Case {
        const char* what;
        LogHistoryFilters filters;
        bool detailed;
        std::vector<std::string> rows;
        const char* count_line;
    };
    // Designated initializers must follow the order of the members in LogHistoryFilters, so status
    // comes before type.
    const Case cases[] = {
        {"everything", {}, false, {"m2", "t2", "t3", "m1", "t1"}, "5 entries"},
        {"one day",
         {.from = "2025-03-11", .to = "2025-03-11"},
         false,
         {"t2", "t3", "m1"},
         "3 entries matching filters"},
        {"to before from",
         {.from = "2025-03-12", .to = "2025-03-10"},
         false,
         {},
         "0 entries matching filters"},
        {"mileage", {.type = "mileage"}, false, {"m2", "m1"}, "2 entries matching filters"},
        {"billed counts the void invoice",
         {.status = "billed"},
         false,
         {"t2", "t3"},
         "2 entries matching filters"},
        {"sent matches nothing without detail", {.status = "sent"}, false, {}, "0 entries matching filters"},
        {"unbilled with detail counts the void invoice",
         {.status = "unbilled", .type = "time"},
         true,
         {"t3", "t1"},
         "2 entries matching filters"},
        {"billed with detail", {.status = "billed"}, true, {"t2"}, "1 entry matching filters"},
        {"sent with detail", {.client = "acme", .status = "sent"}, true, {"t2"}, "1 entry matching filters"},
    };
    for (const auto& c : cases) {
        // Each case sets the flag itself, so the cases do not depend on their order.
        set_detailed(c.detailed);
        Json view = log_history_view(*store, c.filters);
        EXPECT_EQ(row_ids(view["rows"]), c.rows) << c.what;
        EXPECT_EQ(view["countLine"], c.count_line) << c.what;
    }

    set_detailed(true);
    Json view = log_history_view(*store, {});
    // Row 1 is t2 on the sent invoice and row 2 is t3 on the void one, which reads as unbilled
    // with the detailed status.
    EXPECT_EQ(view["rows"][1]["detail"], "Acme · 11 Mar 2025 · 1h");
    EXPECT_EQ(view["rows"][1]["badge"]["label"], "Sent");
    EXPECT_EQ(view["rows"][2]["badge"]["label"], "Unbilled");
    // All, Unbilled and the four invoice statuses.
    EXPECT_EQ(view["statusOptions"].size(), 6u);
    LogHistoryFilters bad_date;
    // Slashes are not the accepted form; the failure comes from parsing the filters, before the
    // store is read.
    bad_date.from = "12/03/2025";
    EXPECT_THROW(log_history_view(*store, bad_date), Failure);
}

// Imported files may hold an invoiceId of null or "": such an entry is unbilled on every list, by
// every filter and in every badge, as an entry without the member is.
TEST_F(LogViews, AnEmptyOrNullInvoiceIdIsUnbilledEverywhere) {
    add_time("t1", 11, 60);
    add_time("empty", 11, 60, "");
    // Added directly because add_time can leave invoiceId out or write a text, but not a null.
    store->add("timeEntries", Json{{"id", "null"},
                                   {"clientId", "acme"},
                                   {"date", instant_value(local_midnight(2025, 3, 10))},
                                   {"minutes", 60},
                                   {"invoiceId", nullptr}});
    add_time("billed", 12, 60, "sent");
    for (bool detailed : {false, true}) {
        SCOPED_TRACE(detailed);
        set_detailed(detailed);
        Json home = log_home_view(*store, clock.now());
        EXPECT_EQ(home["unbilled"]["title"], "Unbilled (3)");

        LogHistoryFilters unbilled;
        unbilled.status = "unbilled";
        Json view = log_history_view(*store, unbilled);
        // "empty" comes before "t1" although it was added later: within a day the store goes by
        // key. "null" is a day older and so comes last.
        EXPECT_EQ(row_ids(view["rows"]), (std::vector<std::string>{"empty", "t1", "null"}));
        for (const auto& row : view["rows"])
            EXPECT_EQ(row["badge"]["label"], "Unbilled");
        LogHistoryFilters billed;
        // The one invoiced entry is found as "billed" without the detailed status and as "sent"
        // with it; the blank ones must stay out of both.
        billed.status = detailed ? "sent" : "billed";
        EXPECT_EQ(row_ids(log_history_view(*store, billed)["rows"]), std::vector<std::string>{"billed"});
    }
}

// Entries without a valid date (only from imported files) are counted, so the history lists them after
// every dated entry, where paging reaches them; a date filter leaves them out.
TEST_F(LogViews, HistoryListsUndatedEntriesLast) {
    add_time("t1", 10, 60);
    add_mileage("m1", 11, 5);
    store->add("timeEntries", Json{{"id", "a-none"}, {"clientId", "acme"}, {"minutes", 30}});
    // This entry has a date member that holds no valid instant, whereas "a-none" has no date at
    // all. The history must treat them alike.
    store->add("timeEntries",
               Json{{"id", "b-invalid"}, {"clientId", "acme"}, {"date", invalid_instant_value()}, {"minutes", 30}});
    store->add("mileageEntries", Json{{"id", "c-none"}, {"clientId", "acme"}, {"miles", 3}});

    LogHistoryFilters filters;
    Json view = log_history_view(*store, filters);
    // Dated entries are merged across the kinds, but undated ones are listed kind by kind: both
    // time entries in key order, then the mileage.
    EXPECT_EQ(row_ids(view["rows"]), (std::vector<std::string>{"m1", "t1", "a-none", "b-invalid", "c-none"}));
    EXPECT_EQ(view["countLine"], "5 entries");
    EXPECT_EQ(view["rows"][2]["detail"], "Acme · No date · 30m");

    // Two dated entries leave room for one undated entry on a page of three, and 5 - 3 = 2 remain.
    filters.limit = 3;
    view = log_history_view(*store, filters);
    EXPECT_EQ(row_ids(view["rows"]), (std::vector<std::string>{"m1", "t1", "a-none"}));
    EXPECT_EQ(view["loadMore"], "Load more (2 remaining)");

    filters.limit = 25;
    // An entry without a valid date cannot meet a From condition, so only t1 and m1 are counted.
    filters.from = "2025-03-01";
    EXPECT_EQ(log_history_view(*store, filters)["countLine"], "2 entries matching filters");
}

} // namespace brindle
