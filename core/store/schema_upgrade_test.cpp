/*
 * Opens stores in the state that older versions, newer versions or other programs leave them in,
 * and checks what opening does to the file. Each test first makes the file through a plain SQLite
 * connection, then opens it through Store, and looks at the result through the store, through a
 * second connection or as raw bytes. Successful openings must bring tables, columns and records up
 * to date; refused ones must leave the file as it was.
 */
#include "core/base/failure.h"
#include "core/store/schema.h"
#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace brindle {

namespace {

// Builds a store as a program of schema `version` left it, with the given clients.
void build_old_store(const std::filesystem::path& file, int version,
                     const std::vector<std::string>& clients) {
    // A local handle, gone by the time the test opens the same file as a store.
    auto db = sqlite::Database::open(file, sqlite::OpenMode::read_write_create);
    // Creates only the tables that exist at this version, so version 3 has no "expenses". It does
    // not set the application id either, so opening has to recognise the store by its tables.
    create_tables(db, version);
    for (const auto& doc : clients) {
        // The indexed "name" column is a copy of the record's member and has to be filled with it,
        // as a written record would have it.
        sqlite::Statement insert(
            db, "INSERT INTO clients (id, doc, name) VALUES (?1, ?2, json_extract(?2, '$.name'))");
        insert.bind(1, Json::parse(doc)["id"].get<std::string>()).bind(2, doc);
        insert.step();
    }
    // The file holds the schema version times ten: version 3 is stored as 30.
    db.set_user_version(version * 10);
}

// Binary mode keeps line ends as they are, so that equal strings mean equal files.
std::string file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One client for each case of the upgrades: a has a single rate and a contact name with an empty
// email, b has a rate list and only an email, c has no contact details at all, and d already has
// contacts beside outdated single members.
const std::vector<std::string> legacy_clients = {
    R"({"id":"a","name":"Rate only","hourlyRate":4500,"contactName":"Jo","email":""})",
    R"({"id":"b","name":"Has rates","hourlyRate":4500,"hourlyRates":[{"id":"r","description":"Day","rateInPence":100}],"email":"x@y.z"})",
    R"({"id":"c","name":"Nobody","hourlyRates":[{"id":"r","description":"Standard","rateInPence":1}]})",
    R"({"id":"d","name":"Kept","hourlyRates":[],"contacts":[{"id":"k","name":"Kim"}],"contactName":"Old","email":"old@x.y"})",
};

} // namespace

// The parameter is the schema version the store is built at.
class SchemaUpgrade : public ::testing::TestWithParam<int> {};

TEST_P(SchemaUpgrade, OlderStoreOpensAtVersionNineWithClientsUpgraded) {
    const int version = GetParam();
    testing::TemporaryDirectory directory;
    build_old_store(directory / "brindle.db", version, legacy_clients);

    FixedClock clock(0);
    auto store = Store::open(directory / "brindle.db", clock);
    // A second connection reads what is in the file itself, while the store is still open.
    auto db = sqlite::Database::open(directory / "brindle.db", sqlite::OpenMode::read_only);
    EXPECT_EQ(db.user_version(), 90);
    EXPECT_EQ(store_mark(db), StoreMark::brindle);
    // Starting from version 1 this includes the tables that came later: companyProfile,
    // connections, expenses and closedYears.
    for (const auto& table : store_tables())
        EXPECT_TRUE(db.has_table(table.name)) << table.name;

    Json a = *store->get("clients", "a");
    Json b = *store->get("clients", "b");
    Json c = *store->get("clients", "c");
    Json d = *store->get("clients", "d");
    // The contact upgrade runs for every version below nine.
    ASSERT_EQ(a["contacts"].size(), 1u);
    EXPECT_EQ(a["contacts"][0]["name"], "Jo");
    EXPECT_EQ(a["contacts"][0]["role"], "Billing");
    // The empty email is left out of the new contact rather than copied as "".
    EXPECT_FALSE(a["contacts"][0].contains("email"));
    // An email alone is enough to make a contact, whose name is then empty.
    EXPECT_EQ(b["contacts"][0]["name"], "");
    EXPECT_EQ(b["contacts"][0]["email"], "x@y.z");
    // Without a name or an email the list is there but empty.
    EXPECT_EQ(c["contacts"], Json::array());
    // A list that already has contacts wins: "Old" and its email are dropped, not added.
    EXPECT_EQ(d["contacts"].dump(), R"([{"id":"k","name":"Kim"}])");
    for (const Json& client : {a, b, c, d}) {
        EXPECT_FALSE(client.contains("contactName"));
        EXPECT_FALSE(client.contains("email"));
    }
    // The rate upgrade runs only for stores from before version four.
    if (version < 4) {
        ASSERT_EQ(a["hourlyRates"].size(), 1u);
        EXPECT_EQ(a["hourlyRates"][0]["description"], "Standard");
        EXPECT_EQ(a["hourlyRates"][0]["rateInPence"], 4500);
        // The single rate stays in the record beside the list made from it.
        EXPECT_EQ(a["hourlyRate"], 4500);
    } else {
        // From version four on, a client with only a single rate is left without a list.
        EXPECT_FALSE(a.contains("hourlyRates"));
    }
    // An existing rate list is kept as it is, whichever version the store comes from.
    EXPECT_EQ(b["hourlyRates"].dump(), R"([{"id":"r","description":"Day","rateInPence":100}])");
}

// The end of the range is not included, so this runs versions 1 to 8.
INSTANTIATE_TEST_SUITE_P(FromEveryOlderVersion, SchemaUpgrade, ::testing::Range(1, 9));

TEST(SchemaUpgradeFailure, LeavesTheStoreAtItsOldVersionWithItsData) {
    testing::TemporaryDirectory directory;
    // The second client names a replaced value that is not there, so its upgrade cannot be read.
    build_old_store(
        directory / "brindle.db", 3,
        {R"({"id":"a","name":"Fine","hourlyRate":1})", R"({"id":"z","name":"Z","$types":{"gone":"date"}})"});
    FixedClock clock(0);
    try {
        Store::open(directory / "brindle.db", clock);
        // FAIL leaves the test by returning, not by throwing a Failure, so the handler below
        // cannot swallow it.
        FAIL() << "opening should fail";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("could not upgrade your data from schema v3"),
                  std::string::npos)
            << failure.what();
    }
    auto db = sqlite::Database::open(directory / "brindle.db", sqlite::OpenMode::read_only);
    EXPECT_EQ(db.user_version(), 30);
    // "expenses" belongs to version 7 and later, so its absence shows that the failed upgrade left
    // no new table behind.
    EXPECT_FALSE(db.has_table("expenses"));
    sqlite::Statement statement(db, "SELECT doc FROM clients WHERE id = 'a'");
    ASSERT_TRUE(statement.step());
    // This client could be upgraded on its own and would gain a rate list. Its unchanged text
    // shows that a failure on one record keeps the changes to the others out too.
    EXPECT_EQ(statement.column_text(0), R"({"id":"a","name":"Fine","hourlyRate":1})");
}

TEST(SchemaUpgradeFailure, NewerStoreIsLeftUntouched) {
    testing::TemporaryDirectory directory;
    build_old_store(directory / "brindle.db", 9, {});
    {
        auto db = sqlite::Database::open(directory / "brindle.db", sqlite::OpenMode::read_write_create);
        // 100 stands for schema version 10, one above the current version.
        db.set_user_version(100);
    }
    // Read once the handle above is out of scope, so that the bytes include the version number
    // just written.
    std::string before = file_bytes(directory / "brindle.db");
    FixedClock clock(0);
    try {
        Store::open(directory / "brindle.db", clock);
        FAIL() << "opening should fail";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "This data was saved by a newer version of Brindle (schema v10). Please "
                                     "update Brindle to open it.");
    }
    EXPECT_EQ(file_bytes(directory / "brindle.db"), before);
    // SQLite keeps its write-ahead log in this file; finding it would mean that opening had begun
    // to work on the store before refusing it.
    EXPECT_FALSE(std::filesystem::exists(directory / "brindle.db-wal"));
}

// Files of other programs are refused untouched, whatever version number they carry; a store from
// before the mark is told apart by its tables.
TEST(SchemaUpgradeFailure, ForeignFilesAreRefusedUntouched) {
    // `make` gets a new, empty database and turns it into the foreign file.
    struct Case {
        const char* what;
        std::function<void(sqlite::Database&)> make;
    };
    const Case cases[] = {
        {"a table of its own", [](sqlite::Database& db) { db.exec("CREATE TABLE other (x)"); }},
        {"an old-looking version number",
         [](sqlite::Database& db) {
             db.exec("CREATE TABLE other (x)");
             // 50 would be schema version 5, an age that could be upgraded, so the number alone
             // must not decide.
             db.set_user_version(50);
         }},
        {"a version number without tables", [](sqlite::Database& db) { db.set_user_version(10); }},
        {"tables named as a store's without its columns",
         [](sqlite::Database& db) {
             // These are the five tables of version 1, but has_store_tables also asks for the
             // columns "id" and "doc", which they lack.
             for (const char* table : {"clients", "timeEntries", "mileageEntries", "invoices", "settings"})
                 db.exec(std::string("CREATE TABLE \"") + table + "\" (x)");
             db.set_user_version(10);
         }},
        {"another program's mark on a store's tables",
         [](sqlite::Database& db) {
             // Tables and version are those of a current store here, so only the mark can give the
             // file away: 1234 is neither 0 nor the store's own id.
             create_tables(db, 9);
             db.set_user_version(90);
             db.exec("PRAGMA application_id = 1234");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a directory of its own, so no file of an earlier case is opened again.
        testing::TemporaryDirectory directory;
        {
            auto db = sqlite::Database::open(directory / "brindle.db", sqlite::OpenMode::read_write_create);
            c.make(db);
        }
        std::string before = file_bytes(directory / "brindle.db");
        FixedClock clock(0);
        try {
            Store::open(directory / "brindle.db", clock);
            FAIL() << "opening should fail";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), "This file is not a Brindle data store.");
        }
        EXPECT_EQ(file_bytes(directory / "brindle.db"), before);
    }
    testing::TemporaryDirectory directory;
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the store is opened.
    std::ofstream(directory / "garbage.db") << "this is not a database at all, not even close to one";
    FixedClock clock(0);
    EXPECT_THROW(Store::open(directory / "garbage.db", clock), Failure);
}

// Earlier versions wrote "" into the column of an empty invoiceId; opening clears it, so that such an
// entry counts as unbilled in every query as it does in every rule.
TEST(SchemaUpgrade, EmptyReferencesHoldNoValue) {
    testing::TemporaryDirectory directory;
    // The store is already at the current version, so the clearing must not depend on a version
    // upgrade.
    build_old_store(directory / "brindle.db", 9, {});
    {
        auto db = sqlite::Database::open(directory / "brindle.db", sqlite::OpenMode::read_write_create);
        // Written past the store, because the "" has to reach the column itself.
        db.exec(
            R"(INSERT INTO timeEntries (id, doc, invoiceId) VALUES ('t', '{"id":"t","invoiceId":""}', ''))");
    }
    FixedClock clock(0);
    auto store = Store::open(directory / "brindle.db", clock);
    // The second entry takes the ordinary way in, where writing must also treat "" as no
    // reference.
    store->add("timeEntries", Json{{"id", "u"}, {"invoiceId", ""}});
    store->read({"timeEntries"}, [](Transaction& t) {
        Query unbilled;
        unbilled.where = {Condition::absent("invoiceId")};
        // One entry cleared on opening and one written without a value.
        EXPECT_EQ(t.count("timeEntries", unbilled), 2);
    });
}

} // namespace brindle

namespace brindle {

// A store whose tables predate a query column (the expense amount, the invoice dates) opens with the
// column filled from the records, so totals and ranges read from the index agree with the records;
// one whose expenses keep their receipts in the record's text opens with them moved out of it.
TEST(SchemaUpgrade, AnIndexColumnAddedLaterIsFilledFromTheRecords) {
    testing::TemporaryDirectory directory;
    {
        auto db = sqlite::Database::open(directory / "brindle.db", sqlite::OpenMode::read_write_create);
        create_tables(db, 9);
        // The indexes go first, since SQLite refuses to drop a column that an index still uses.
        db.exec("DROP INDEX \"expenses.amountsByDate\"");
        db.exec("DROP INDEX \"expenses.amountsByCategory\"");
        db.exec("ALTER TABLE expenses DROP COLUMN \"amountInPence\"");
        db.exec("ALTER TABLE expenses DROP COLUMN \"detachedAt\"");
        db.exec("ALTER TABLE expenses DROP COLUMN \"detached\"");
        // Only e1 and e2 have an amount. The receipt of e4 is still inside its record's text, as
        // the columns for it are gone.
        db.exec(R"(INSERT INTO expenses (id, doc, category) VALUES
            ('e1', '{"id":"e1","description":"Train","amountInPence":1250,"category":12}', 12),
            ('e2', '{"id":"e2","description":"Paper","amountInPence":399,"category":17}', 17),
            ('e3', '{"id":"e3","description":"No amount","category":17}', 17),
            ('e4', '{"id":"e4","receiptDataUrl":"data:image/png;base64,AAAA","category":17}', 17))");
        db.exec("DROP INDEX \"invoices.issuedAt\"");
        db.exec("DROP INDEX \"invoices.paidAt\"");
        db.exec("ALTER TABLE invoices DROP COLUMN \"issuedAt\"");
        db.exec("ALTER TABLE invoices DROP COLUMN \"paidAt\"");
        // i1 has both dates, i2 only the issue date and i3 neither, so the filled columns must
        // also stay empty where a record has no date.
        db.exec(R"(INSERT INTO invoices (id, doc, status) VALUES
            ('i1', '{"id":"i1","status":"paid","issuedAt":1000,"paidAt":5000,"$types":{"issuedAt":"date","paidAt":"date"}}', 'paid'),
            ('i2', '{"id":"i2","status":"draft","issuedAt":3000,"$types":{"issuedAt":"date"}}', 'draft'),
            ('i3', '{"id":"i3","status":"draft"}', 'draft'))");
        // The number is already current, so the missing columns themselves have to set off the
        // filling.
        db.set_user_version(90);
    }
    FixedClock clock(0);
    auto store = Store::open(directory / "brindle.db", clock);
    store->read({"expenses", "invoices"}, [](Transaction& transaction) {
        // Gives the ids in the order the query answers them; the comparisons below depend on that
        // order too.
        auto keys = [&](const Query& query) {
            std::vector<std::string> found;
            for (const Json& invoice : transaction.select("invoices", query))
                found.push_back(invoice["id"]);
            return found;
        };
        // i1 was issued at 1000, below the bound, and i3 has no date to compare.
        EXPECT_EQ(keys({.where = {Condition::at_least("issuedAt", instant_value(2000))}}),
                  std::vector<std::string>{"i2"});
        // The bound is inclusive, as i2 was issued at exactly 3000. An absent date does not count
        // as an early one, so i3 stays out.
        EXPECT_EQ(keys({.where = {Condition::at_most("issuedAt", instant_value(3000))}}),
                  (std::vector<std::string>{"i1", "i2"}));
        EXPECT_EQ(keys({.where = {Condition::at_least("paidAt", instant_value(0))}}),
                  std::vector<std::string>{"i1"});
        // e3 and e4 have no amount and add nothing to the 1649.
        EXPECT_EQ(transaction.sum("expenses", "amountInPence", {}), 1250 + 399);
        // The receipt moved to the end of its row and reads back as it was.
        EXPECT_EQ(transaction.get("expenses", "e4"),
                  (Json{{"id", "e4"}, {"receiptDataUrl", "data:image/png;base64,AAAA"}, {"category", 17}}));
        // e2, e3 and e4 share category 17, but only e2 has an amount.
        EXPECT_EQ(
            transaction.sum("expenses", "amountInPence", Query{.where = {Condition::equals("category", 17)}}),
            399);
    });
    // Lets go of the store before the file is read through another connection.
    store.reset();
    auto db = sqlite::Database::open(directory / "brindle.db", sqlite::OpenMode::read_only);
    sqlite::Statement row(db, "SELECT doc, detached FROM expenses WHERE id = 'e4'");
    ASSERT_TRUE(row.step());
    // The placeholder keeps the member's position in the record. 28 bytes stand before it, so
    // record_sql takes bytes 1 to 28, then the value, then the rest from byte 33.
    EXPECT_EQ(row.column_text(0), R"({"id":"e4","receiptDataUrl":null,"category":17})");
    // The column holds JSON text, quotes included, so it can be put back into the record as it is.
    EXPECT_EQ(row.column_text(1), R"("data:image/png;base64,AAAA")");
}

} // namespace brindle
