/*
 * Runs the CSV import checks on small literal tables and compares errors, valid records and skip
 * counts exactly. A row is written as one string, split into cells, paired with a header list and
 * handed to the validator of its kind. The first group of tests needs no store: the known clients
 * and the current time are passed in as fixed values. The fixture group opens a store in a
 * temporary directory and follows the real sequence, validate_import and then import_records on
 * the records the check returned. Clients must be in the store before entries that name them are
 * checked, and a change to the store between the two steps can make the import refuse.
 */
#include "core/base/failure.h"
#include "core/base/uuid.h"
#include "core/domain/csv_import.h"
#include "core/domain/financial_year.h"
#include "core/format/calendar.h"
#include "core/store/record_members.h"
#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>

namespace brindle {

namespace {

// Milliseconds since 1970: 20,437 whole days of 86,400,000 ms plus 43,200,000 ms, which is noon.
// The checks and the fixture's clock both get this value, so createdAt and updatedAt can be
// compared exactly.
constexpr Instant now = 1'765'800'000'000; // 15 Dec 2025, 12:00 UTC

// Cells split at "|" (no cell of these tests holds one), so that commas stay inside cells.
std::vector<std::string> cells(std::string_view line) {
    // A line with n bars gives n + 1 cells: "a||b|" gives "a", "", "b" and "". An empty line still
    // gives one empty cell.
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        // After a trailing bar `start` equals the line's length. The search then finds nothing and
        // substr at the very end yields an empty view, which becomes the last, empty cell.
        std::size_t bar = line.find('|', start);
        out.emplace_back(
            line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos)
            return out;
        start = bar + 1;
    }
}

// Rows are stored as written, without padding to the header's width, so a test can pass short or
// over-long rows. In the expected errors the header counts as row 1, which makes the first row
// given here "Row 2".
ImportSource source(std::string_view headers, std::initializer_list<std::string_view> rows) {
    ImportSource table;
    table.headers = cells(headers);
    for (auto row : rows)
        table.rows.push_back(cells(row));
    return table;
}

// The keys are already lower-case, the form import_name_key produces; a key with capitals would
// not match a looked-up name. The ids differ from the names, so a record holding the name instead
// of the id fails its comparison.
const ClientNameLookup clients = {{"acme ltd", "client-acme"}, {"émile & co", "client-emile"}};

// Client rows are checked against one existing name, "acme", so a row with that name would be
// skipped instead of reporting an error. Cases that go through here therefore use other client
// names. Expenses take no client lookup because their rows name no client.
ImportCheck check(ImportKind kind, const ImportSource& source) {
    switch (kind) {
    case ImportKind::clients:
        return validate_clients(source, {"acme"}, now);
    case ImportKind::time:
        return validate_time_entries(source, clients, now);
    case ImportKind::mileage:
        return validate_mileage_entries(source, clients, now);
    case ImportKind::expenses:
        return validate_expenses(source, now);
    }
    // Reached only by a kind that has no case above. A new kind needs its own case, or its tests
    // would compare against an empty result.
    return {};
}

constexpr const char* client_headers =
    "Name|Contact Name|Email|Phone|Address Line 1|Address Line 2|Town|County|"
    "Postcode|Country|Rate 1 Description|Rate 1 (£)|Rate 2 Description|"
    "Rate 2 (£)|Notes";
constexpr const char* time_headers = "Date|Client|Description|Hours|Rate (£)|Notes";
constexpr const char* mileage_headers = "Date|Client|Description|Miles|Notes";
constexpr const char* expense_headers = "Date|Amount (£)|Category|Description|Notes";

// Columns may come in any order, with extra ones between them, but the name must match in full:
// "Amount" does not stand for "Amount (£)". Missing names are listed in the kind's own column
// order, and optional columns such as Rate 2 or Notes are not reported.
TEST(CsvImportChecks, RequiredColumnsAreFoundByTrimmedHeaderInAnyCase) {
    struct Case {
        ImportKind kind;
        const char* headers;
        const char* error; // empty when the columns are all there
    };
    const Case cases[] = {
        {ImportKind::time, " date |CLIENT|description|Hours|rate (£)", ""},
        {ImportKind::time, "Notes|Rate (£)|Extra|Hours|Description|Client|Date", ""},
        {ImportKind::time, "Date|Client|Description", "Missing required columns: Hours, Rate (£)"},
        {ImportKind::time, "Notes", "Missing required columns: Date, Client, Description, Hours, Rate (£)"},
        {ImportKind::mileage, "Date|Client|Description|Hours", "Missing required columns: Miles"},
        {ImportKind::expenses, "Date|Amount|Category|Description", "Missing required columns: Amount (£)"},
        {ImportKind::clients, "Name|Address Line 1|Town|Postcode",
         "Missing required columns: Rate 1 Description, Rate 1 (£)"},
        {ImportKind::clients, "Name|Address|Town|Postcode|Rate 1 Description|Rate 1 (£)",
         "Missing required columns: Address Line 1"},
    };
    for (const auto& c : cases) {
        // The row would fail any check: a missing column reports nothing else.
        ImportCheck result = check(c.kind, source(c.headers, {"x|x|x|x|x|x|x"}));
        // Accepted headers show up as a row error here, not as success: the checks go on to the
        // row of "x" cells, which cannot pass. Seven cells cover the widest header list in the
        // table.
        if (std::string(c.error).empty()) {
            // This must stop the test when the list is empty, because the next line reads its
            // first element.
            ASSERT_FALSE(result.errors.empty()) << c.headers;
            // rfind with position 0 can match only at the very start, so this tests for the prefix
            // "Row 2: ".
            EXPECT_NE(result.errors[0].rfind("Row 2: ", 0), std::string::npos) << c.headers;
            continue;
        }
        // Comparing the whole list also proves that no row error follows the missing-column
        // message.
        EXPECT_EQ(result.errors, std::vector<std::string>{c.error}) << c.headers;
        EXPECT_TRUE(result.valid.empty());
        EXPECT_EQ(result.skipped, 0);
    }
}

// Each row fails at its first failing check, in the documented order.
TEST(CsvImportChecks, RowErrorsInOrder) {
    // `error` is written without its "Row 2: " prefix, which the loop adds.
    struct Case {
        ImportKind kind;
        const char* row;
        const char* error;
    };
    // Many rows are wrong in several cells, so the expected text shows which check runs first.
    // "|nobody||abc|abc" also has an unknown client and no description, yet reports the date.
    // Presence is checked before content: "2025-03-15|nobody|Work|abc|" reports the empty rate and
    // not the unknown client. A lone "£ " counts as an empty amount. Miles lose their fraction
    // before the test for a positive number, so 0.9 becomes 0 and is refused.
    const Case cases[] = {
        // clients: Name|Contact|Email|Phone|Line 1|Line 2|Town|County|Postcode|Country|R1 desc|R1|R2
        // desc|R2|Notes
        {ImportKind::clients, "|||||||||||||", "Name is required"},
        {ImportKind::clients, "Beta||||||||||Standard|abc", "Address Line 1 is required"},
        {ImportKind::clients, "Beta||||1 High St||||||Standard|abc", "Town is required"},
        {ImportKind::clients, "Beta||||1 High St||Leeds||||Standard|abc", "Postcode is required"},
        {ImportKind::clients, "Beta||||1 High St||Leeds||LS1 1AA||Standard|£ ",
         "Rate 1 Description and Rate 1 (£) are required"},
        {ImportKind::clients, "Beta||||1 High St||Leeds||LS1 1AA|||50",
         "Rate 1 Description and Rate 1 (£) are required"},
        {ImportKind::clients, "Beta||||1 High St||Leeds||LS1 1AA||Standard|abc",
         "Rate 1 (£) is not a valid number"},
        {ImportKind::clients, "Beta||||1 High St||Leeds||LS1 1AA||Standard|50|Weekend|n/a",
         "Rate 2 (£) is not a valid number"},
        {ImportKind::clients, "Beta||||1 High St||Leeds||LS1 1AA||Standard|20000000",
         "Rate 1 (£) must be no more than £10,000,000.00"},
        // time entries: Date|Client|Description|Hours|Rate
        {ImportKind::time, "|nobody||abc|abc", "Date is required"},
        {ImportKind::time, "2025-03-15|||abc|abc", "Client is required"},
        {ImportKind::time, "2025-03-15|nobody||abc|abc", "Description is required"},
        {ImportKind::time, "2025-03-15|nobody|Work||abc", "Hours is required"},
        {ImportKind::time, "2025-03-15|nobody|Work|abc|", "Rate (£) is required"},
        {ImportKind::time, "31/02/2025|nobody|Work|abc|abc", "Invalid date \"31/02/2025\" — use YYYY-MM-DD"},
        {ImportKind::time, "2025-13-01|nobody|Work|abc|abc", "Invalid date \"2025-13-01\" — use YYYY-MM-DD"},
        {ImportKind::time, "2025-03-15|Nobody Ltd|Work|abc|abc", "Unknown client \"Nobody Ltd\""},
        {ImportKind::time, "2025-03-15|ACME LTD|Work|abc|50", "Hours must be a positive number"},
        {ImportKind::time, "2025-03-15|Acme Ltd|Work|0|50", "Hours must be a positive number"},
        {ImportKind::time, "2025-03-15|Acme Ltd|Work|-1|50", "Hours must be a positive number"},
        // 0.001 hours is 0.06 of a minute: no entry of 0 minutes is stored.
        {ImportKind::time, "2025-03-15|Acme Ltd|Work|0.001|50", "Hours must be a positive number"},
        {ImportKind::time, "2025-03-15|Acme Ltd|Work|10001|50", "The duration must be 10,000 hours or less"},
        {ImportKind::time, "2025-03-15|Acme Ltd|Work|1|free", "Rate must be a non-negative number"},
        {ImportKind::time, "2025-03-15|Acme Ltd|Work|1|-0.01", "Rate must be a non-negative number"},
        // mileage: Date|Client|Description|Miles
        {ImportKind::mileage, "2025-03-15|Acme Ltd|Trip|", "Miles is required"},
        {ImportKind::mileage, "2025-03-15|Acme Ltd|Trip|abc", "Miles must be a positive integer"},
        {ImportKind::mileage, "2025-03-15|Acme Ltd|Trip|0.9", "Miles must be a positive integer"},
        {ImportKind::mileage, "2025-03-15|Acme Ltd|Trip|-4", "Miles must be a positive integer"},
        {ImportKind::mileage, "2025-03-15|Acme Ltd|Trip|100001", "Miles must be 100,000 or less"},
        // expenses: Date|Amount|Category|Description
        {ImportKind::expenses, "|||", "Date is required"},
        {ImportKind::expenses, "2025-03-15|||", "Amount is required"},
        {ImportKind::expenses, "2025-03-15|12||", "Category is required"},
        {ImportKind::expenses, "2025-03-15|12|12|", "Description is required"},
        {ImportKind::expenses, "15/3/2025x|abc|Travel|Taxi", "Invalid date \"15/3/2025x\" — use YYYY-MM-DD"},
        {ImportKind::expenses, "2025-03-15|abc|Travel|Taxi", "Amount must be a positive number"},
        {ImportKind::expenses, "2025-03-15|0|Travel|Taxi", "Amount must be a positive number"},
        // 0.004 pounds comes to 0 pence.
        {ImportKind::expenses, "2025-03-15|0.004|Travel|Taxi", "Amount must be a positive number"},
        {ImportKind::expenses, "2025-03-15|£-5.00|Travel|Taxi", "Amount must be a positive number"},
        {ImportKind::expenses, "2025-03-15|12.50|Travel|Taxi",
         "Unknown category \"Travel\" — use box number (11–19) or label"},
        {ImportKind::expenses, "2025-03-15|12.50|20|Taxi",
         "Unknown category \"20\" — use box number (11–19) or label"},
    };
    // Indexed by the numeric value of the kind, so the order must be that of the enumerators:
    // clients, time, mileage, expenses. Otherwise rows would be read under another kind's headers.
    const char* headers[] = {client_headers, time_headers, mileage_headers, expense_headers};
    for (const auto& c : cases) {
        ImportCheck result = check(c.kind, source(headers[static_cast<int>(c.kind)], {c.row}));
        // The whole list is compared, so a row that reported a second error would fail here. The
        // row text in the message tells which case it was.
        EXPECT_EQ(result.errors, std::vector<std::string>{std::string("Row 2: ") + c.error}) << c.row;
        EXPECT_TRUE(result.valid.empty()) << c.row;
    }
}

// A name counts as taken when the store has it or when an earlier valid row of the same file used
// it.
TEST(CsvImportChecks, ClientsSkipDuplicatesByNameInAnyCase) {
    ImportCheck result =
        validate_clients(source("Name|Address Line 1|Town|Postcode|Rate 1 Description|Rate 1 (£)",
                                {
                                    "Acme|1 High St|Leeds|LS1 1AA|Standard|50",
                                    "Beta|2 Low Rd|York|YO1 1AA|Standard|£1,234.50",
                                    "Acme|3 Mid Way|Hull|HU1 1AA|Standard|50",
                                    "BETA|2 Low Rd|York|YO1 1AA|Standard|60",
                                    "Gamma|||||",
                                }),
                         {"acme"}, now);
    // Both "Acme" rows match the existing "acme", and "BETA" repeats the valid "Beta" row, which
    // makes three. "Gamma" is new, so it is checked and fails.
    EXPECT_EQ(result.skipped, 3);
    ASSERT_EQ(result.valid.size(), 1u);
    EXPECT_EQ(result.valid[0]["name"], "Beta");
    EXPECT_EQ(result.valid[0]["hourlyRates"][0]["rateInPence"], 123450);
    // Gamma is the fifth data row and the header is row 1, hence row 6. Skipped rows still count
    // towards the number, so it matches what a spreadsheet shows.
    EXPECT_EQ(result.errors, std::vector<std::string>{"Row 6: Address Line 1 is required"});

    // A row that fails does not claim its name: the next row with it is checked, not skipped.
    result = validate_clients(
        source("Name|Address Line 1|Town|Postcode|Rate 1 Description|Rate 1 (£)",
               {"Delta|1 High St|Leeds|LS1 1AA|Standard|x", "delta|1 High St|Leeds|LS1 1AA|Standard|0"}),
        {}, now);
    // "Delta" fails on its rate "x", so "delta" is still free and becomes the one valid record.
    // Its rate of 0 is accepted.
    EXPECT_EQ(result.skipped, 0);
    EXPECT_EQ(result.valid.size(), 1u);
}

TEST(CsvImportChecks, ClientRecords) {
    ImportCheck result =
        check(ImportKind::clients,
              source(client_headers, {
                                         "Beta Ltd|Jo Bloggs|jo@beta.test|0113 000|1 High St|Flat 2|"
                                         "Leeds|West Yorkshire|LS1 1AA|Wales|Standard|50|Weekend|"
                                         "-7.5|Pays late",
                                         "Gamma|||| 2 Low Rd ||York||YO1 1AA||Std|0|Weekend||",
                                         "Delta||d@x.test||3 Mid Way||Hull||HU1||Std|1|",
                                     }));
    // The streamed message is evaluated only when the assertion fails, so errors[0] is not read
    // from an empty list on a passing run.
    ASSERT_TRUE(result.errors.empty()) << result.errors[0];
    ASSERT_EQ(result.valid.size(), 3u);

    // A copy, because an id is erased from it below. Generated ids cannot be predicted, so they
    // are checked for their form and then removed before the exact comparison.
    Json beta = result.valid[0];
    EXPECT_TRUE(is_canonical_uuid(text_member(beta, "id")));
    EXPECT_EQ(beta["contacts"].size(), 1u);
    EXPECT_TRUE(is_canonical_uuid(text_member(beta["contacts"][0], "id")));
    beta["contacts"][0].erase("id");
    // The role "Billing" has no column; the import supplies it. The phone number is kept on the
    // client and not in the contact, as the next check shows.
    EXPECT_EQ(beta["contacts"][0],
              (Json{{"name", "Jo Bloggs"}, {"email", "jo@beta.test"}, {"role", "Billing"}}));
    EXPECT_EQ(beta["phone"], "0113 000");
    EXPECT_EQ(beta["address"], (Json{{"line1", "1 High St"},
                                     {"line2", "Flat 2"},
                                     {"town", "Leeds"},
                                     {"county", "West Yorkshire"},
                                     {"postcode", "LS1 1AA"},
                                     {"country", "Wales"}}));
    ASSERT_EQ(beta["hourlyRates"].size(), 2u);
    EXPECT_EQ(beta["hourlyRates"][1]["description"], "Weekend");
    EXPECT_EQ(beta["hourlyRates"][1]["rateInPence"], -750); // any number, negative included
    EXPECT_EQ(beta["notes"], "Pays late");
    EXPECT_EQ(instant_member(beta, "createdAt"), now);
    EXPECT_EQ(instant_member(beta, "updatedAt"), now);

    // Optional members are left out; a second rate with only one of its cells is ignored.
    const Json& gamma = result.valid[1];
    // Names are collected in the order the object holds them, so the comparison fixes the order of
    // the members as well as their presence. Phone and notes are absent because their cells are
    // empty.
    std::vector<std::string> members;
    for (const auto& [name, value] : gamma.items())
        members.push_back(name);
    EXPECT_EQ(members, (std::vector<std::string>{"id", "name", "contacts", "hourlyRates", "address",
                                                 "createdAt", "updatedAt"}));
    EXPECT_EQ(gamma["contacts"], Json::array());
    // The spaces around " 2 Low Rd " are trimmed, the empty second line and county leave no
    // member, and an empty country becomes "United Kingdom".
    EXPECT_EQ(gamma["address"], (Json{{"line1", "2 Low Rd"},
                                      {"town", "York"},
                                      {"postcode", "YO1 1AA"},
                                      {"country", "United Kingdom"}}));
    // Gamma's row has the description "Weekend" but no second amount, so only the first rate is
    // kept. A rate of 0 is stored as a real value and not treated as missing.
    EXPECT_EQ(gamma["hourlyRates"].size(), 1u);
    EXPECT_EQ(gamma["hourlyRates"][0]["rateInPence"], 0);

    // An e-mail alone makes a contact with an empty name.
    EXPECT_EQ(result.valid[2]["contacts"][0]["name"], "");
    EXPECT_EQ(result.valid[2]["contacts"][0]["email"], "d@x.test");
}

// Covers conversion of cell text to stored units: hours to whole minutes, pounds to pence, miles
// to whole miles and dates to local midnight. Four date forms appear: 2025-03-15, 15/03/2025, 1
// Apr 2025 and 3/4/25.
TEST(CsvImportChecks, EntryAndExpenseRecords) {
    ImportCheck entries =
        check(ImportKind::time, source(time_headers, {
                                                         "2025-03-15|Acme Ltd|Design|1.5|£50.00|",
                                                         "15/03/2025|ACME LTD|Review|0.3333|0|Call",
                                                         "1 Apr 2025|émile & CO|Fix|£1,000|1,234.5|",
                                                     }));
    ASSERT_TRUE(entries.errors.empty()) << entries.errors[0];
    ASSERT_EQ(entries.valid.size(), 3u);
    Json first = entries.valid[0];
    EXPECT_TRUE(is_canonical_uuid(text_member(first, "id")));
    first.erase("id");
    // 1.5 hours is 90 minutes and £50.00 is 5000 pence. The empty Notes cell leaves no "notes"
    // member.
    EXPECT_EQ(first, (Json{{"clientId", "client-acme"},
                           {"date", instant_value(local_midnight(2025, 3, 15))},
                           {"minutes", 90},
                           {"description", "Design"},
                           {"rateInPence", 5000},
                           {"createdAt", instant_value(now)},
                           {"updatedAt", instant_value(now)}}));
    // 0.3333 hours is 19.998 minutes, which is rounded to 20 and not cut to 19.
    EXPECT_EQ(entries.valid[1]["minutes"], 20);
    EXPECT_EQ(entries.valid[1]["rateInPence"], 0);
    EXPECT_EQ(entries.valid[1]["notes"], "Call");
    EXPECT_EQ(entries.valid[2]["clientId"], "client-emile");
    // The cell reads "£1,000": the pound sign and the comma are dropped from hours as they are
    // from money, and 1000 × 60 is 60000.
    EXPECT_EQ(entries.valid[2]["minutes"], 60000);
    EXPECT_EQ(entries.valid[2]["rateInPence"], 123450);
    EXPECT_EQ(instant_member(entries.valid[2], "date"), local_midnight(2025, 4, 1));

    ImportCheck mileage =
        check(ImportKind::mileage, source(mileage_headers, {"3/4/25|Acme Ltd|Site visit|12.7|"}));
    ASSERT_EQ(mileage.valid.size(), 1u);
    Json trip = mileage.valid[0];
    trip.erase("id");
    // "3/4/25" is read day first, as 3 April 2025. 12.7 miles is cut to 12, unlike minutes and
    // pence, which are rounded.
    EXPECT_EQ(trip, (Json{{"clientId", "client-acme"},
                          {"date", instant_value(local_midnight(2025, 4, 3))},
                          {"miles", 12},
                          {"description", "Site visit"},
                          {"createdAt", instant_value(now)},
                          {"updatedAt", instant_value(now)}}));

    ImportCheck expenses =
        check(ImportKind::expenses,
              source(expense_headers, {
                                          "2025-03-15|£1,234.50|12|Van|Service",
                                          "2025-03-15|0.005|car, van and travel expenses|Bus|",
                                          "2025-03-15|9.99|Car, van and parking|Park|",
                                          "2025-03-15|9.99|Other allowable business expenses|Pens|",
                                      }));
    ASSERT_TRUE(expenses.errors.empty()) << expenses.errors[0];
    Json van = expenses.valid[0];
    van.erase("id");
    EXPECT_EQ(van, (Json{{"date", instant_value(local_midnight(2025, 3, 15))},
                         {"amountInPence", 123450},
                         {"category", 12},
                         {"description", "Van"},
                         {"notes", "Service"},
                         {"createdAt", instant_value(now)},
                         {"updatedAt", instant_value(now)}}));
    // 0.005 pounds is half a penny and rounds up to 1, the smallest amount accepted. 0.004 rounds
    // to 0 and is refused in the error cases above.
    EXPECT_EQ(expenses.valid[1]["amountInPence"], 1);
    // The category was given as a label in lower case. The next row uses the different label "Car,
    // van and parking" and also arrives at box 12.
    EXPECT_EQ(expenses.valid[1]["category"], 12);
    EXPECT_EQ(expenses.valid[2]["category"], 12);
    EXPECT_EQ(expenses.valid[3]["category"], 19);
}

TEST(CsvImportChecks, OneBadRowAmongAHundredIsReportedByItsRowNumber) {
    ImportSource many = source(time_headers, {});
    // Builds 101 rows, of which only index 57 lacks its rate cell. Index 0 is row 2 of the file,
    // so index 57 is row 59.
    for (int i = 0; i < 101; ++i)
        many.rows.push_back(
            cells(i == 57 ? "2025-03-15|Acme Ltd|Work|1.5" : "2025-03-15|Acme Ltd|Work|1.5|50"));
    // Short rows read their missing cells as empty.
    ImportCheck result = validate_time_entries(many, clients, now);
    // One bad row does not stop the check: the other 100 still come back as valid records.
    EXPECT_EQ(result.valid.size(), 100u);
    EXPECT_EQ(result.errors, std::vector<std::string>{"Row 59: Rate (£) is required"});

    // A set drops repeats, so 100 members prove that no two records share an id.
    std::set<std::string> ids;
    for (const auto& record : result.valid)
        ids.insert(text_member(record, "id"));
    EXPECT_EQ(ids.size(), 100u);
}

// Case is folded beyond ASCII, in accented Latin, Greek and Cyrillic letters, while accents stay:
// "É" becomes "é" and not "e".
TEST(CsvImportChecks, NamesCompareInAnyCase) {
    EXPECT_EQ(import_name_key("ACME Ltd"), "acme ltd");
    EXPECT_EQ(import_name_key("ÉMILE ŁUKASZ ΣΟΦΙΑ ЖЕНЯ Ÿ"), "émile łukasz σοφια женя ÿ");
    EXPECT_EQ(import_name_key("Time Entries"), "time entries");
}

// Each test gets a new fixture object and so its own directory and database. The member order
// matters: the directory and the clock are built before the store that opens with them, and
// because members are destroyed in reverse, the store closes before the directory goes.
class CsvImporting : public ::testing::Test {
  protected:
    testing::TemporaryDirectory directory;
    FixedClock clock{now};
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);

    // Writes the record straight to the store without the import's checks, under an id the test
    // chooses, so that later steps can refer to the client by that id.
    void add_client(const std::string& id, const std::string& name) {
        store->add("clients", Json{{"id", id},
                                   {"name", name},
                                   {"contacts", Json::array()},
                                   {"hourlyRates", Json::array()},
                                   {"address", Json::object()}});
    }

    std::int64_t count(std::string_view table) {
        return store->read({table}, [&](Transaction& transaction) { return transaction.count(table); });
    }

    // An empty result means that the import went through and the records are now stored, so this
    // is no dry run. An exception of another type is not caught and fails the test.
    std::string failure_of(ImportKind kind, const std::vector<Json>& records) {
        try {
            import_records(*store, kind, records);
            return "";
        } catch (const Failure& failure) {
            return failure.what();
        }
    }
};

// Runs both steps twice: clients first, then mileage that names one of the clients just imported.
TEST_F(CsvImporting, ChecksAgainstTheStoreAndAddsTheRecords) {
    add_client("client-acme", "acme");
    ImportCheck checked = validate_import(
        *store, ImportKind::clients,
        source("Name|Address Line 1|Town|Postcode|Rate 1 Description|Rate 1 (£)",
               {"Acme|1 High St|Leeds|LS1 1AA|Standard|50", "Beta|2 Low Rd|York|YO1 1AA|Standard|50",
                "Gamma|2 Low Rd|York|YO1 1AA|Standard|50", "Delta|2 Low Rd|York|YO1 1AA|Standard|50"}),
        now);
    // The row "Acme" matches the stored client "acme", so the names already taken come from the
    // store.
    EXPECT_EQ(checked.skipped, 1);
    EXPECT_EQ(import_button_label(ImportKind::clients, 3), "Import 3 clients");
    EXPECT_EQ(import_records(*store, ImportKind::clients, checked.valid), "Imported 3 clients");
    // One client added directly and three imported.
    EXPECT_EQ(count("clients"), 4);

    // "BETA" can be found only because the first import stored Beta; checking this file before
    // that import would report an unknown client.
    checked =
        validate_import(*store, ImportKind::mileage,
                        source(mileage_headers, {"2025-03-15|BETA|Trip|12", "2025-03-16|Acme|Trip|3"}), now);
    ASSERT_TRUE(checked.errors.empty()) << checked.errors[0];
    EXPECT_EQ(import_records(*store, ImportKind::mileage, checked.valid), "Imported 2 mileage");
    // Read back in whatever order the store gives, so the loop below accepts either checked record
    // for each stored one.
    auto stored = store->read({"mileageEntries"}, [](Transaction& t) { return t.all("mileageEntries"); });
    ASSERT_EQ(stored.size(), 2u);
    // The stored records are the checked ones, and the entries are unbilled.
    for (const auto& record : stored)
        EXPECT_TRUE(record == checked.valid[0] || record == checked.valid[1]);
    auto unbilled = store->read({"mileageEntries"}, [](Transaction& t) {
        return t.count("mileageEntries", Query{.where = {Condition::absent("invoiceId")}});
    });
    EXPECT_EQ(unbilled, 2);
}

// The closed-year rule is applied by import_records and not by the check, and it holds for the
// file as a whole.
TEST_F(CsvImporting, ClosedYearsRefuseTheWholeImport) {
    add_client("client-acme", "Acme");
    close_year(*store, "2023/24", {});
    close_year(*store, "2021/22", {});
    // Two rows fall in 2023/24, one of them on 5 April 2024, the last day before the UK tax year
    // turns on 6 April. One row lies in the open year 2024/25 and could be imported on its own.
    ImportCheck checked = validate_import(*store, ImportKind::time,
                                          source(time_headers,
                                                 {
                                                     "2025-03-15|Acme|Work|1|50", // 2024/25
                                                     "2024-01-10|Acme|Work|1|50", // 2023/24
                                                     "2021-12-01|Acme|Work|1|50", // 2021/22
                                                     "2024-04-05|Acme|Work|1|50", // 2023/24
                                                 }),
                                          now);
    // The check passes all four rows even though two of the years are closed.
    ASSERT_EQ(checked.valid.size(), 4u);
    // A closed year is named once, however many rows fall in it.
    EXPECT_EQ(failure_of(ImportKind::time, checked.valid),
              "Cannot import — entries fall in closed years: 2023/24, 2021/22. Reopen in Reports first.");
    // The row of the open year was not written either: the import stores all the records or none.
    EXPECT_EQ(count("timeEntries"), 0);

    reopen_year(*store, "2021/22");
    // With a single closed year left, the message changes to the singular "closed year".
    EXPECT_EQ(failure_of(ImportKind::time, checked.valid),
              "Cannot import — entries fall in closed year: 2023/24. Reopen in Reports first.");
    reopen_year(*store, "2023/24");
    // The same checked records are used a third time. The refused attempts left nothing behind, so
    // exactly four entries are stored afterwards.
    EXPECT_EQ(failure_of(ImportKind::time, checked.valid), "");
    EXPECT_EQ(count("timeEntries"), 4);
}

// The checked records carry client ids, which can go stale while the user looks at the result, so
// the import must look the clients up again.
TEST_F(CsvImporting, EntriesOfAClientDeletedSinceTheCheckAreRefused) {
    add_client("client-acme", "Acme");
    add_client("client-beta", "Beta");
    ImportCheck checked = validate_import(
        *store, ImportKind::time,
        source(time_headers, {"2025-03-15|Acme|Work|1|50", "2025-03-15|Beta|Work|1|50"}), now);
    // Deletes the client between check and import, when the second record already refers to it.
    store->write({"clients"}, [](Transaction& t) { t.remove("clients", "client-beta"); });
    EXPECT_EQ(failure_of(ImportKind::time, checked.valid),
              "A client the file names no longer exists. Choose the file again.");
    // The entry for Acme, whose client still exists, is held back together with the one for Beta.
    EXPECT_EQ(count("timeEntries"), 0);
}

} // namespace

} // namespace brindle
