/*
 * Checks the export document from both ends: the exact text an export writes, and what an import
 * accepts, replaces or refuses. Most tests fill a store in a temporary directory, export it to
 * text, import a text into the same or another store, and compare exports, records or counts
 * afterwards. Refusals are compared by their full message, which failure_message takes from the
 * Failure thrown. The clock is fixed and instants are given as numbers, so expected texts can be
 * written out in full.
 */
#include "core/base/failure.h"
#include "core/exchange/export_document.h"
#include "tests/support/temporary_directory.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <utility>

namespace brindle {

namespace {

// Midnight UTC on 1 January 2026, in milliseconds since 1970.
constexpr Instant new_year_2026 = 1767225600000;

class ExportDocumentTest : public ::testing::Test {
  protected:
    // Opening a name twice gives two connections to one database, which the concurrent export test
    // relies on. A new name gives a separate, empty store.
    std::unique_ptr<Store> open(const std::string& name) { return Store::open(directory / name, clock); }

    testing::TemporaryDirectory directory;
    FixedClock clock{new_year_2026};
    // Has to stay below `directory` and `clock`: its initialiser uses both, and members are
    // destroyed in reverse order, so the store closes before its directory goes away.
    std::unique_ptr<Store> store = open("brindle.db");
};

// Names all nine tables, so one transaction can fill any of them. A table added to the schema
// belongs in this list as well.
void write_every_table(Store& store, const std::function<void(Transaction&)>& function) {
    store.write({"clients", "timeEntries", "mileageEntries", "invoices", "settings", "companyProfile",
                 "connections", "expenses", "closedYears"},
                function);
}

// The id is fixed, so two connections made here share a key and differ only by the arguments. The
// expiry lies an hour after the new year, 1767225600000 + 3600000 = 1767229200000, the number the
// token test looks for in the exported text.
Json connection(const std::string& email, const std::string& access_token, const std::string& refresh_token) {
    Json record = Json::object();
    record["id"] = "google";
    record["email"] = email;
    record["accessToken"] = access_token;
    record["expiresAt"] = instant_value(new_year_2026 + 3600000);
    record["refreshToken"] = refresh_token;
    record["scopes"] = Json::array({"drive.appdata"});
    record["displayName"] = "Me";
    return record;
}

// Every table filled, with every value the encoding replaces, member orders that are not sorted and
// members this version does not know.
void fill_with_every_kind_of_value(Store& store) {
    write_every_table(store, [](Transaction& t) {
        // c2 goes in before c1 so that key order in the export cannot come from insertion order.
        // Both clients already have contacts, and the round trip compares whole texts, so the
        // client repair run by an import has to leave them exactly as they are.
        t.add("clients", Json{{"id", "c2"},
                              {"name", "Zed Ltd"},
                              {"contacts", Json::array()},
                              {"hourlyRates", Json::array({Json{{"id", "r1"}, {"rateInPence", 5000}}})},
                              {"futureMember", Json{{"z", 1}, {"a", Json::array({true, nullptr})}}}});
        t.add("clients", Json{{"id", "c1"},
                              {"name", "Acme"},
                              {"contacts", Json::array({Json{{"id", "k1"}, {"name", "Ann"}}})}});
        // One record gathers the values JSON cannot hold itself: an invalid date, undefined, NaN
        // and both infinities. The last member's name contains the two characters that key paths
        // escape, so its entry in the type map must read odd~1name~0.
        t.add("timeEntries", Json{{"id", "t1"},
                                  {"clientId", "c1"},
                                  {"date", instant_value(new_year_2026)},
                                  {"minutes", 90},
                                  {"startedAt", invalid_instant_value()},
                                  {"invoiceId", undefined_value()},
                                  {"ratio", std::numeric_limits<double>::quiet_NaN()},
                                  {"cap", std::numeric_limits<double>::infinity()},
                                  {"floor", -std::numeric_limits<double>::infinity()},
                                  {"odd.name~", instant_value(7)}});
        t.add(
            "mileageEntries",
            Json{{"id", "m1"}, {"clientId", "c1"}, {"date", instant_value(new_year_2026)}, {"miles", 12.5}});
        t.add("invoices",
              Json{{"id", "i1"},
                   {"clientId", "c1"},
                   {"status", "sent"},
                   {"emailLog", Json::array({Json{{"to", "a@b.example"}, {"sentAt", instant_value(5)}},
                                             Json{{"to", "c@d.example"}, {"sentAt", instant_value(6)}}})}});
        // Records with their own "$types" member take the two wrapped forms.
        t.add("invoices", Json{{"id", "i2"}, {"$types", "own member"}, {"issuedAt", instant_value(8)}});
        // Holds no value that needs a type, so its wrapper carries "$types":true, where i2 above
        // carries a map with its date.
        t.add("invoices", Json{{"id", "i3"}, {"$types", Json::array({"plain"})}});
        t.add("settings", Json{{"id", 1}, {"mileageRateInPence", 45}});
        t.add("companyProfile", Json{{"id", 1}, {"name", ""}, {"updatedAt", instant_value(new_year_2026)}});
        t.add("connections", connection("me@example.com", "access-1", "refresh-1"));
        t.add("expenses", Json{{"id", "x1"},
                               {"date", instant_value(new_year_2026)},
                               {"category", "travel"},
                               {"amountInPence", 1234}});
        t.add("closedYears", Json{{"id", "2024-25"}, {"closedAt", instant_value(new_year_2026)}});
    });
}

// Runs the version gate ahead of the import, so the text must declare a databaseVersion from 4 to
// 9 before the store is touched at all.
void import_text(Store& store, const std::string& text) {
    Json document = parse_export_document(text);
    check_restorable_version(document);
    import_store(store, document);
}

// An empty answer means the action did not fail, which lets a table of cases use "" for
// acceptance. Only Failure is caught: any other exception escapes and fails the test instead of
// passing for a message.
std::string failure_message(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
}

// The reference points into `document`, so the document must outlive it. Reading through a const
// Json adds no missing members, so each entry up to the match must have a tableName. An absent
// table throws, because there is nothing to refer to.
const Json& data_entry(const Json& document, const std::string& table) {
    for (const Json& entry : document["data"]["data"])
        if (entry["tableName"] == table)
            return entry;
    throw std::logic_error("no entry for " + table);
}

// Reads in binary mode so that the bytes reach the parser unchanged on every platform. A missing
// file throws, which keeps it from looking like an empty document.
std::string test_data(const std::string& name) {
    std::ifstream in(std::filesystem::path(BRINDLE_TEST_DATA) / name, std::ios::binary);
    if (!in)
        throw std::logic_error("cannot read test data " + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A stream buffer that runs `interrupt` once, just before the first text is written to it.
class InterruptingBuffer : public std::stringbuf {
  public:
    explicit InterruptingBuffer(std::function<void()> interrupt) : m_interrupt(std::move(interrupt)) {}

  protected:
    // Text can reach a stream buffer in blocks, through here, or one character at a time, through
    // overflow. Both run the interruption first, so it does not matter which kind of write an
    // export starts with.
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        run();
        return std::stringbuf::xsputn(text, count);
    }
    int_type overflow(int_type character) override {
        run();
        return std::stringbuf::overflow(character);
    }

  private:
    void run() {
        // The exchange empties the member before the function is called, so it runs once only,
        // even if it caused another write to this buffer.
        if (m_interrupt)
            std::exchange(m_interrupt, nullptr)();
    }
    std::function<void()> m_interrupt;
};

} // namespace

// Pins the complete text, byte for byte: member order, table order, schema declarations and
// version number. Empty tables still appear in both lists. A change of schema changes this text,
// and the version gate's limits are tested further down.
TEST_F(ExportDocumentTest, EmptyStoreExportsEveryTableWithoutRows) {
    EXPECT_EQ(
        export_store_text(*store),
        R"({"formatName":"dexie","formatVersion":1,"data":{"databaseName":"brindle","databaseVersion":9,)"
        R"("tables":[{"name":"clients","schema":"id,name","rowCount":0},)"
        R"({"name":"timeEntries","schema":"id,clientId,date,invoiceId","rowCount":0},)"
        R"({"name":"mileageEntries","schema":"id,clientId,date,invoiceId","rowCount":0},)"
        R"({"name":"invoices","schema":"id,clientId,status,number","rowCount":0},)"
        R"({"name":"settings","schema":"id","rowCount":0},{"name":"companyProfile","schema":"id","rowCount":0},)"
        R"({"name":"connections","schema":"id","rowCount":0},)"
        R"({"name":"expenses","schema":"id,date,category","rowCount":0},)"
        R"({"name":"closedYears","schema":"id","rowCount":0}],)"
        R"("data":[{"tableName":"clients","inbound":true,"rows":[]},)"
        R"({"tableName":"timeEntries","inbound":true,"rows":[]},)"
        R"({"tableName":"mileageEntries","inbound":true,"rows":[]},)"
        R"({"tableName":"invoices","inbound":true,"rows":[]},)"
        R"({"tableName":"settings","inbound":true,"rows":[]},)"
        R"({"tableName":"companyProfile","inbound":true,"rows":[]},)"
        R"({"tableName":"connections","inbound":true,"rows":[]},)"
        R"({"tableName":"expenses","inbound":true,"rows":[]},)"
        R"({"tableName":"closedYears","inbound":true,"rows":[]}]}})");
}

// Looks at chosen rows of the exported text first, then imports that text into a second store and
// exports again. Equal texts alone would not show that values came back with their right types, so
// several records are also read directly.
TEST_F(ExportDocumentTest, RoundTripKeepsEveryValue) {
    fill_with_every_kind_of_value(*store);
    std::string exported = export_store_text(*store);

    // Rows are written in their encoded form, in key order.
    for (
        const char* row :
        {R"({"id":"t1","clientId":"c1","date":1767225600000,"minutes":90,"startedAt":"NaN","invoiceId":0,)"
         R"("ratio":"NaN","cap":"Infinity","floor":"-Infinity","odd.name~":7,"$types":{"date":"date",)"
         R"("startedAt":"date","invoiceId":"undef","ratio":"nan","cap":"infinity","floor":"negativeInfinity",)"
         R"("odd~1name~0":"date"}})",
         R"("rows":[{"id":"c1","name":"Acme",)",
         R"({"$":{"id":"i2","$types":"own member","issuedAt":8},"$types":{"$":{"issuedAt":"date"}}})",
         R"({"$":{"id":"i3","$types":["plain"]},"$types":true})"})
        EXPECT_NE(exported.find(row), std::string::npos) << row;

    // The other store has its own connection and older content, which the import replaces.
    auto other = open("other.db");
    // Same account but other tokens. The import keeps this row, and an export leaves tokens out,
    // so the two exported texts can still be equal. A different email here would break that
    // comparison.
    other->put("connections", connection("me@example.com", "access-2", "refresh-2"));
    other->put("clients", Json{{"id", "stale"}, {"name", "Stale"}, {"contacts", Json::array()}});
    import_text(*other, exported);

    EXPECT_EQ(export_store_text(*other), exported);
    Json entry = *other->get("timeEntries", "t1");
    // The encoded form is 0 for this member and "NaN" for startedAt, so only the type map tells
    // them from a plain number and a plain string. An invalid date must come back as an instant
    // that has no time.
    EXPECT_TRUE(is_undefined(entry["invoiceId"]));
    EXPECT_TRUE(is_instant(entry["startedAt"]));
    EXPECT_FALSE(instant_of(entry["startedAt"]));
    // NaN is unequal to itself, so the value cannot be compared with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(entry["ratio"].get<double>()));
    // The date sits inside the second element of an array, so this covers a type below the top
    // level.
    EXPECT_EQ(instant_of(other->get("invoices", "i1")->at("emailLog")[1]["sentAt"]), 6);
    EXPECT_EQ(other->get("invoices", "i2")->at("$types"), "own member");
    EXPECT_EQ(count_records(*other).dump(),
              R"({"clients":2,"timeEntries":1,"mileageEntries":1,"invoices":3,"expenses":1})");
}

// Covers both directions: what leaves in an export, and what a document's own connection row can
// do to the local one. The row still counts as 1 in the header, since only its tokens are
// withheld.
TEST_F(ExportDocumentTest, ConnectionRowLeavesWithoutTokensAndTheLocalOneStays) {
    Json local = connection("me@example.com", "access-1", "refresh-1");
    store->put("connections", local);
    std::string exported = export_store_text(*store);
    EXPECT_NE(exported.find(R"({"name":"connections","schema":"id","rowCount":1})"), std::string::npos);
    EXPECT_NE(
        exported.find(R"({"tableName":"connections","inbound":true,"rows":[{"id":"google",)"
                      R"("email":"me@example.com","expiresAt":1767229200000,"scopes":["drive.appdata"],)"
                      R"("displayName":"Me","$types":{"expiresAt":"date"}}]})"),
        std::string::npos);

    // The document brings a connection with the same key but another email and other tokens. The
    // client beside it shows that the import as a whole went through, so the unchanged connection
    // is not the result of a refusal.
    import_text(*store,
                R"({"formatName":"dexie","formatVersion":1,"data":{"databaseName":"brindle",)"
                R"("databaseVersion":9,"tables":[{"name":"connections","schema":"id","rowCount":1},)"
                R"({"name":"clients","schema":"id,name","rowCount":1}],"data":[{"tableName":"connections",)"
                R"("inbound":true,"rows":[{"id":"google","email":"someone@else.example",)"
                R"("accessToken":"theirs","refreshToken":"theirs"}]},{"tableName":"clients",)"
                R"("inbound":true,"rows":[{"id":"c1","name":"Acme","contacts":[]}]}]}})");
    // Compares the whole record, so the local tokens must survive as well as the email.
    EXPECT_EQ(store->get("connections", "google"), local);
    EXPECT_TRUE(store->get("clients", "c1"));
}

TEST_F(ExportDocumentTest, ImportEmptiesEveryTableAndPassesOverEntriesWithoutRecords) {
    // These two old rows are cleared in different ways: the document has no mileageEntries entry
    // at all, while its expenses entry brings a new row under another key.
    store->put("mileageEntries", Json{{"id", "old"}, {"clientId", "c0"}});
    store->put("expenses", Json{{"id", "old"}, {"category", "travel"}});
    // The connections entry and an unknown table without records are passed over; every table the
    // document has no records for ends up empty.
    import_text(*store,
                R"({"formatName":"dexie","formatVersion":1,"data":{"databaseName":"brindle",)"
                R"("databaseVersion":9,"tables":[{"name":"clients","schema":"id,name","rowCount":1},)"
                R"({"name":"expenses","schema":"id,date,category","rowCount":1}],"data":[)"
                R"({"tableName":"connections","inbound":true,"rows":[]},)"
                R"({"tableName":"projects","inbound":true,"rows":[]},)"
                R"({"tableName":"clients","inbound":true,"rows":[{"id":"c1","name":"Acme","contacts":[]}]},)"
                R"({"tableName":"timeEntries","inbound":true,"rows":[]},)"
                R"({"tableName":"expenses","inbound":true,"rows":[{"id":"x1","category":"travel"}]}]}})");
    // connections, projects and timeEntries have no declared row count in the document, which is
    // accepted because their entries hold no rows.
    EXPECT_EQ(count_records(*store).dump(),
              R"({"clients":1,"timeEntries":0,"mileageEntries":0,"invoices":0,"expenses":1})");
}

// Each case breaks one rule, and the store must export the same text afterwards as before.
// Together the messages also pin the order of the checks, since several documents would fail a
// later check too.
TEST_F(ExportDocumentTest, RefusedDocumentLeavesTheStoreUnchanged) {
    // Declares one row for each table. Some cases below give timeEntries two rows, yet they expect
    // the message about the bad record, so a record's own fault must be reported ahead of a wrong
    // count.
    const std::string tables =
        R"([{"name":"clients","schema":"id,name","rowCount":1},)"
        R"({"name":"timeEntries","schema":"id,clientId,date,invoiceId","rowCount":1}])";
    const std::string clients =
        R"({"tableName":"clients","inbound":true,"rows":[{"id":"new","contacts":[]}]})";
    // Builds the "data" member around one or more table entries. The table list is a parameter so
    // that a case can leave out or alter a declaration while the entries stay well formed.
    auto data = [&](const std::string& entries, const std::string& table_list) {
        return R"({"databaseName":"brindle","databaseVersion":9,"tables":)" + table_list + R"(,"data":[)" +
               entries + "]}";
    };
    // A document whose clients entry is fine and whose later entry is not, so that a refill that stops
    // part-way would show.
    auto document = [&](const std::string& more_entries, const std::string& table_list) {
        return R"({"formatName":"dexie","formatVersion":1,"data":)" +
               data(clients + "," + more_entries, table_list) + "}";
    };
    // Wraps members into a timeEntries entry that follows the good clients entry, so the failure
    // comes after new rows have had a chance to be written.
    auto time_entries = [&](const std::string& members) {
        return document(R"({"tableName":"timeEntries",)" + members + "}", tables);
    };
    auto time_entry_rows = [&](const std::string& rows) {
        return time_entries(R"("inbound":true,"rows":)" + rows);
    };
    // 100,000 arrays, one inside the other. The parser has to read this without failing, and the
    // import then has to refuse the record with a message of its own.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');

    struct Case {
        std::string document;
        std::string message;
    };
    // The first group goes through the header in the order it is checked. Several of those
    // documents have no formatVersion and still reach later checks, so its absence is accepted,
    // while a databaseVersion of 0 counts as missing. The second group has a sound header and
    // fails on a table entry, a schema or a single record. An id of 5 typed as a date is refused
    // because it decodes to an instant, which cannot be a key.
    const Case cases[] = {
        {"[]", "Given file is not a dexie export"},
        {R"({"formatName":"other","formatVersion":1,"data":)" + data(clients, tables) + "}",
         "Given file is not a dexie export"},
        {R"({"formatName":"dexie","formatVersion":2,"data":)" + data(clients, tables) + "}",
         "Format version 2 not supported"},
        {R"({"formatName":"dexie","formatVersion":1})", "No data in export file"},
        {R"({"formatName":"dexie","formatVersion":1,"data":[]})", "No data in export file"},
        {R"({"formatName":"dexie","data":{"databaseVersion":9,"tables":[],"data":[]}})",
         "Missing databaseName in export file"},
        {R"({"formatName":"dexie","data":{"databaseName":"brindle","databaseVersion":0,"tables":[],"data":[]}})",
         "Missing databaseVersion in export file"},
        {R"({"formatName":"dexie","data":{"databaseName":"brindle","databaseVersion":9,"data":[]}})",
         "Missing tables in export file"},
        {R"({"formatName":"dexie","data":{"databaseName":"other","databaseVersion":9,"tables":[],"data":[]}})",
         "Name differs. Current database name is brindle but export is other"},
        {R"({"formatName":"dexie","data":{"databaseName":"brindle","databaseVersion":9,"tables":{},"data":[]}})",
         "Invalid tables in export file"},
        {R"({"formatName":"dexie","data":{"databaseName":"brindle","databaseVersion":9,"tables":[]}})",
         "Missing table data in export file"},
        {R"({"formatName":"dexie","data":{"databaseName":"brindle","databaseVersion":9,"tables":[],"data":{}}})",
         "Invalid table data in export file"},
        {document("7", tables), "Invalid table data in export file"},
        {document(R"({"inbound":true,"rows":[]})", tables), "A table in the export file has no name"},
        {document(R"({"tableName":"projects","inbound":true,"rows":[{"id":"p1"}]})", tables),
         "Exported table projects is missing in installed database"},
        {document(
             R"({"tableName":"timeEntries","inbound":true,"rows":[{"id":"t1"}]})",
             R"([{"name":"clients","schema":"id,name"},{"name":"timeEntries","schema":"key,clientId"}])"),
         "Primary key differs for table timeEntries. "},
        {document(R"({"tableName":"timeEntries","inbound":true,"rows":[{"id":"t1"}]})",
                  R"([{"name":"clients","schema":"id,name"}])"),
         "Missing schema for table timeEntries in export file"},
        {time_entries(R"("inbound":false,"rows":[["t1",{"minutes":1}]])"),
         "Records of table timeEntries in the export file do not carry their own keys"},
        {time_entry_rows(R"({"id":"t1"})"), "Invalid rows for table timeEntries in export file"},
        {time_entry_rows(R"([{"id":"t1"},{"id":"t1"}])"),
         "A record with the key t1 already exists in timeEntries"},
        {time_entry_rows(R"([{"id":"t1"},5])"),
         "A record of table timeEntries in the export file is not an object"},
        {time_entry_rows(R"([{"minutes":60}])"),
         "A record of table timeEntries in the export file has no valid id"},
        {time_entry_rows(R"([{"id":5,"$types":{"id":"date"}}])"),
         "A record of table timeEntries in the export file has no valid id"},
        {time_entry_rows(R"([{"id":"t1","$types":{"id":"bigint"}}])"),
         "Unsupported value type bigint in export file"},
        {time_entry_rows(R"([{"id":"t1","$types":{"missing":"date"}}])"),
         "A record in the export file has broken value types"},
        {time_entry_rows(R"([{"id":"t1","deep":)" + deep + "}]"),
         "A record of table timeEntries in the export file is nested too deeply"},
    };

    // A full store makes any table that was emptied and not restored show up in the comparison.
    fill_with_every_kind_of_value(*store);
    const std::string before = export_store_text(*store);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Parsed outside failure_message, so every case must be valid JSON and the expected
        // message can come only from the import.
        Json parsed = parse_export_document(c.document);
        EXPECT_EQ(failure_message([&] { import_store(*store, parsed); }), c.message);
        // Repeated after each case, so a change is reported under the case that caused it and does
        // not carry over unnoticed to the next.
        EXPECT_EQ(export_store_text(*store), before);
    }
}

// The text is 14 characters long, so the parser meets the end of input at column 15. The wording
// is the JSON library's, and an update of that library may change it.
TEST(ExportDocument, TextThatIsNotJsonFailsWithTheParsersMessage) {
    EXPECT_EQ(failure_message([] { parse_export_document(R"({"formatName":)"); }),
              "parse error at line 1, column 15: syntax error while parsing value - unexpected end of input; "
              "expected '[', '{', or a literal");
}

// Tries both sides of each limit: 3 and 10 are refused, 4 and 9 pass, and a missing version is
// treated as 0. The documents hold nothing but "data", because the gate needs no other member.
TEST(ExportDocument, VersionGateAcceptsSchemasFourToNine) {
    struct Case {
        const char* document;
        const char* message;
    };
    const Case cases[] = {
        {R"({"data":{"databaseVersion":3}})",
         "This backup uses schema v3, which is too old to restore safely. Minimum supported version is v4."},
        {R"({"data":{"databaseVersion":4}})", ""},
        {R"({"data":{"databaseVersion":9}})", ""},
        {R"({"data":{"databaseVersion":10}})",
         "This backup uses schema v10, which is newer than this version of "
         "Brindle (v9). Please update the app before restoring."},
        {R"({"data":{}})",
         "This backup uses schema v0, which is too old to restore safely. Minimum supported version is v4."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure_message([&] { check_restorable_version(Json::parse(c.document)); }), c.message)
            << c.document;
}

TEST_F(ExportDocumentTest, DocumentFromSchemaFourComesOutWithClientsRepaired) {
    // The document's counts below include no expenses, so this row must be gone after the import.
    store->put("expenses", Json{{"id", "old"}, {"category", "travel"}});
    import_text(*store, test_data("export-schema4-legacy-clients.json"));

    Json acme = *store->get("clients", "c1");
    // Midnight UTC on 1 January 2020, in milliseconds.
    EXPECT_EQ(instant_of(acme["createdAt"]), 1577836800000);
    // After the repair, contact details belong in `contacts` alone, so the old top-level members
    // must have been removed and not merely copied.
    EXPECT_FALSE(acme.contains("contactName"));
    EXPECT_FALSE(acme.contains("email"));
    ASSERT_EQ(acme["hourlyRates"].size(), 1u);
    EXPECT_EQ(acme["hourlyRates"][0]["description"], "Standard");
    EXPECT_EQ(acme["hourlyRates"][0]["rateInPence"], 5000);
    ASSERT_EQ(acme["contacts"].size(), 1u);
    EXPECT_EQ(acme["contacts"][0]["name"], "Ann Smith");
    EXPECT_EQ(acme["contacts"][0]["email"], "ann@acme.example");
    EXPECT_EQ(acme["contacts"][0]["role"], "Billing");

    Json bolt = *store->get("clients", "c2");
    // Comparing the dumped text also pins the order of the rate's members.
    EXPECT_EQ(bolt["hourlyRates"].dump(), R"([{"id":"r1","description":"Day rate","rateInPence":40000}])");
    // A client without contact details gets an empty array, not a missing member.
    EXPECT_EQ(bolt["contacts"], Json::array());
    EXPECT_FALSE(bolt.contains("contactName"));
    EXPECT_FALSE(bolt.contains("email"));

    EXPECT_EQ(count_records(*store).dump(),
              R"({"clients":2,"timeEntries":1,"mileageEntries":0,"invoices":0,"expenses":0})");
}

TEST_F(ExportDocumentTest, LargeTableIsExportedWholeInKeyOrderAcrossPages) {
    const int rows = 2001; // one more than a page
    // Pads to four digits because keys are compared as text: t0002 sorts before t0010, whereas t10
    // would sort before t2. Numbers may have at most four digits, since 4 - text.size() is
    // unsigned and would wrap.
    auto id = [](int number) {
        std::string text = std::to_string(number);
        return "t" + std::string(4 - text.size(), '0') + text;
    };
    store->write({"timeEntries"}, [&](Transaction& t) {
        // Adds the rows from t2000 down to t0000, so ascending order in the export can come only
        // from the keys.
        for (int number = rows - 1; number >= 0; --number)
            t.add("timeEntries", Json{{"id", id(number)}, {"minutes", number}});
    });

    Json document = Json::parse(export_store_text(*store));
    // Index 1 is timeEntries, the second table in the export's order.
    EXPECT_EQ(document["data"]["tables"][1]["rowCount"], rows);
    const Json& exported = data_entry(document, "timeEntries")["rows"];
    ASSERT_EQ(exported.size(), std::size_t(rows));
    // Checking each position catches a row lost, repeated or swapped where the first page of 2000
    // meets the second, which the size alone could miss.
    for (int number = 0; number < rows; ++number)
        ASSERT_EQ(exported[number]["id"], id(number)) << number;
}

TEST_F(ExportDocumentTest, ExportIsOneStateWhileAnotherConnectionWrites) {
    store->put("clients", Json{{"id", "c1"}, {"name", "Acme"}, {"contacts", Json::array()}});
    // A second connection to the file that the fixture's store already has open.
    auto writer = open("brindle.db");
    // Runs at the first text written. By then export_store has taken its snapshot but has not yet
    // counted or read any row, so a later read of the live store would find two clients.
    InterruptingBuffer buffer([&] {
        writer->put("clients", Json{{"id", "c2"}, {"name", "Bolt"}, {"contacts", Json::array()}});
    });
    std::ostream out(&buffer);
    export_store(*store, out);

    Json document = Json::parse(buffer.str());
    // The declared count and the rows must both show the state before the write, or an import
    // would find them in disagreement.
    EXPECT_EQ(document["data"]["tables"][0]["rowCount"], 1);
    EXPECT_EQ(data_entry(document, "clients")["rows"].size(), 1u);
    // Shows that the write did succeed during the export, so the single exported client is due to
    // the snapshot and not to a blocked writer.
    EXPECT_TRUE(store->get("clients", "c2"));
}

} // namespace brindle
