/*
 * Runs the store against real SQLite files, with a new temporary directory for each test. Most
 * tests write through transactions on the fixture's store and then check the result by reading it
 * back, through a snapshot, or over a second read-only connection that sees the file itself. The
 * rest work below or beside the fixture: on bare connections, on a store with its own path, and on
 * a copy made in a child process. Expected lists are compared in order, so they pin down the
 * sorting as well as the content. Two tests touch settings of the whole process, the umask and the
 * file size limit, and keep them from reaching other tests.
 */
#include "core/base/failure.h"
#include "core/store/bulk_insert.h"
#include "core/store/record_codec.h"
#include "core/store/schema.h"
#include "core/store/seeding.h"
#include "core/store/sqlite.h"
#include "core/store/store.h"
#include "core/store/store_copy.h"
#include "tests/support/temporary_directory.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brindle {

namespace {

// The order of the members matters. The store's initialiser uses the directory and the clock, so
// both must be declared before it, and destruction in reverse order closes the store before its
// directory goes away.
class StoreTest : public ::testing::Test {
  protected:
    testing::TemporaryDirectory directory;
    FixedClock clock{1767225600000};
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);
};

// The order of the members here shows up in the stored text, which the snapshot test compares
// literally.
Json client(const std::string& id, const std::string& name) {
    return Json{{"id", id}, {"name", name}, {"contacts", Json::array()}};
}

// Leaves out `invoiceId`, so a plain entry stands for a record without that member; tests that
// need one add it through `with`.
Json entry(const std::string& id, const std::string& client_id, Instant date) {
    return Json{{"id", id}, {"clientId", client_id}, {"date", instant_value(date)}, {"minutes", 60}};
}

// Takes the record by value, so the caller's copy stays as it was. A name present in both ends up
// with the value from `extra`.
Json with(Json record, const Json& extra) {
    for (const auto& [name, value] : extra.items())
        record[name] = value;
    return record;
}

// Keeps the order of the records, so a comparison with the result checks sorting too. A record
// whose `id` is missing or not text makes it throw.
std::vector<std::string> ids(const std::vector<Json>& records) {
    std::vector<std::string> result;
    for (const auto& record : records)
        result.push_back(record["id"].get<std::string>());
    return result;
}

} // namespace

TEST_F(StoreTest, NewStoreIsAtTheCurrentVersionWithEveryTable) {
    // A second connection, so the version and the tables are read from the file and not from
    // anything the open store remembers.
    auto db = sqlite::Database::open(directory / "brindle.db", sqlite::OpenMode::read_only);
    // A change of the schema version must be matched here.
    EXPECT_EQ(db.user_version(), 90);
    for (const auto& table : store_tables())
        EXPECT_TRUE(db.has_table(table.name)) << table.name;
}

TEST_F(StoreTest, AddGetPutUpdateRemove) {
    store->add("clients", client("c1", "Acme"));
    EXPECT_EQ(store->get("clients", "c1")->at("name"), "Acme");
    EXPECT_FALSE(store->get("clients", "nope"));

    // An update merges named members and removes those named without a value.
    store->add("timeEntries", with(entry("t1", "c1", 1000), Json{{"invoiceId", "i1"}, {"notes", "x"}}));
    EXPECT_TRUE(store->update("timeEntries", "t1", Json{{"invoiceId", undefined_value()}, {"minutes", 90}}));
    Json updated = *store->get("timeEntries", "t1");
    EXPECT_FALSE(updated.contains("invoiceId"));
    EXPECT_EQ(updated["minutes"], 90);
    EXPECT_EQ(updated["notes"], "x");
    // An update of a missing key reports false and must not create the record, which the next line
    // confirms.
    EXPECT_FALSE(store->update("timeEntries", "missing", Json{{"minutes", 1}}));
    EXPECT_FALSE(store->get("timeEntries", "missing"));

    // A put on an existing key replaces the record, where an add would fail.
    store->put("clients", client("c1", "Acme Ltd"));
    EXPECT_EQ(store->get("clients", "c1")->at("name"), "Acme Ltd");

    // The second count runs before the commit: a transaction sees its own removal at once.
    store->write({"clients"}, [](Transaction& t) {
        EXPECT_EQ(t.count("clients"), 1);
        t.remove("clients", "c1");
        EXPECT_EQ(t.count("clients"), 0);
    });
}

TEST_F(StoreTest, AddingAnExistingKeyFailsAndRollsBackTheTransaction) {
    store->add("clients", client("c1", "Acme"));
    EXPECT_THROW(store->add("clients", client("c1", "Other")), Failure);
    // By the time the duplicate "c1" fails, t1 and c2 have been written, and c3 stands before it
    // in the same batch. None of the three may remain, in either table.
    EXPECT_THROW(store->write({"clients", "timeEntries"},
                              [](Transaction& t) {
                                  t.add("timeEntries", entry("t1", "c1", 0));
                                  t.put("clients", client("c2", "Second"));
                                  t.add_many("clients", {client("c3", "Third"), client("c1", "Duplicate")});
                              }),
                 Failure);
    store->read({"clients", "timeEntries"}, [](Transaction& t) {
        EXPECT_EQ(t.count("timeEntries"), 0);
        EXPECT_EQ(ids(t.all("clients")), std::vector<std::string>{"c1"});
        EXPECT_EQ(t.get("clients", "c1")->at("name"), "Acme");
    });
}

TEST_F(StoreTest, SpecialValuesSurviveStorage) {
    // A negative instant, an undefined member, NaN and an infinity have no direct form in JSON
    // text, so they come back only if the encoding marks them.
    Json record = Json{{"id", "x"},
                       {"clientId", "c"},
                       {"date", instant_value(-86400000)},
                       {"gap", undefined_value()},
                       {"nan", std::numeric_limits<double>::quiet_NaN()},
                       {"inf", -std::numeric_limits<double>::infinity()},
                       {"future", Json{{"b", 1}, {"a", nullptr}}}};
    store->add("timeEntries", record);
    Json stored = *store->get("timeEntries", "x");
    EXPECT_EQ(instant_of(stored["date"]), -86400000);
    // An add keeps an undefined member as a value of its own, unlike an update, where the same
    // value removes the member.
    EXPECT_TRUE(is_undefined(stored["gap"]));
    // NaN is not equal to itself, so an equality check would fail even on a correct value.
    EXPECT_TRUE(std::isnan(stored["nan"].get<double>()));
    EXPECT_EQ(stored["inf"].get<double>(), -std::numeric_limits<double>::infinity());
    // Compared as text so that the order of the members counts: "b" was written before "a" and
    // must stay there.
    EXPECT_EQ(stored["future"].dump(), R"({"b":1,"a":null})");
}

TEST_F(StoreTest, IndexQueries) {
    store->write({"timeEntries"}, [](Transaction& t) {
        // Added out of key order, and with e2 and e4 sharing the date 200, so that both sorting
        // and ties show in the results below.
        t.add_many("timeEntries", {entry("e3", "a", 300), entry("e1", "b", 100), entry("e2", "a", 200),
                                   with(entry("e4", "a", 200), Json{{"invoiceId", "inv"}})});
    });
    store->write({"timeEntries"}, [](Transaction& t) {
        EXPECT_EQ(ids(t.where("timeEntries", "clientId", "a")), (std::vector<std::string>{"e2", "e3", "e4"}));
        EXPECT_EQ(t.count_where("timeEntries", "clientId", "zzz"), 0);
        // Records without the member are not in the index.
        EXPECT_EQ(ids(t.ordered("timeEntries", "invoiceId", Order::ascending)),
                  std::vector<std::string>{"e4"});
        EXPECT_EQ(ids(t.where("timeEntries", "date", instant_value(200))),
                  (std::vector<std::string>{"e2", "e4"}));
        // Descending order reverses the ties as well: e4 comes before e2, though both have the
        // date 200. A select in descending order differs, and keeps its ties in ascending key
        // order.
        EXPECT_EQ(ids(t.ordered("timeEntries", "date", Order::descending)),
                  (std::vector<std::string>{"e3", "e4", "e2", "e1"}));
        // Skips one and takes two: from e1, e2, e4, e3 that leaves e2 and e4.
        EXPECT_EQ(ids(t.ordered("timeEntries", "date", Order::ascending, 1, 2)),
                  (std::vector<std::string>{"e2", "e4"}));
        // Returns how many records were removed, here e2, e3 and e4; the one with client "b"
        // stays.
        EXPECT_EQ(t.remove_where("timeEntries", "clientId", "a"), 3);
        EXPECT_EQ(ids(t.all("timeEntries")), std::vector<std::string>{"e1"});
    });
}

TEST_F(StoreTest, SelectReadsOnlyTheMembersAskedFor) {
    Json sent = Json::array({Json{{"sentAt", instant_value(500)}, {"to", "a@example.com"}}});
    std::vector<Json> records = {
        with(entry("plain", "c1", 100), Json{{"emailLog", sent}, {"createdAt", instant_value(7)}}),
        // Members that need the wrapped form or clash with its names.
        with(entry("own-types", "c1", 200), Json{{"$types", "mine"}}),
        with(entry("dollar", "c1", 300), Json{{"$", 1}, {"gap", undefined_value()}}),
    };
    store->write({"timeEntries"}, [&](Transaction& t) { t.add_many("timeEntries", records); });
    store->read({"timeEntries"}, [&](Transaction& t) {
        Query query;
        // Mixes members that some of the records lack with one whose name begins with "$", so that
        // a missing member and a clashing name are both covered.
        query.only = {"id", "date", "emailLog", "gap", "$types"};
        auto read = t.select("timeEntries", query);
        // The whole records are the yardstick: a partial read must equal the full read with the
        // other members dropped.
        auto whole = t.select("timeEntries", Query{});
        ASSERT_EQ(read.size(), 3u);
        for (std::size_t i = 0; i < read.size(); ++i) {
            // Starts as an empty object, since a default Json is null. Only members the record
            // really has are copied, so one that was asked for but is absent must not turn up as
            // null.
            Json expected(Json::value_t::object);
            for (const auto& [name, value] : whole[i].items())
                if (std::find(query.only.begin(), query.only.end(), name) != query.only.end())
                    expected[name] = value;
            EXPECT_EQ(read[i], expected) << read[i].dump();
        }
        // In key order: "dollar", "own-types", "plain".
        EXPECT_TRUE(is_undefined(read[0]["gap"]));
        // This member was not asked for, so it must not leak out of the form in which the record
        // is stored.
        EXPECT_FALSE(read[0].contains("$"));
        EXPECT_EQ(read[1]["$types"], "mine");
        EXPECT_EQ(instant_of(read[2]["date"]), 100);
        EXPECT_EQ(instant_of(read[2]["emailLog"][0]["sentAt"]), 500);
        EXPECT_FALSE(read[2].contains("clientId"));
    });
}

// An expense's receipt photo lives at the end of its row, out of the way of every read that does not
// want it, and comes back in its place byte for byte.
TEST_F(StoreTest, AReceiptIsKeptApartAndPutBackByteForByte) {
    struct Case {
        std::string text;
        bool kept_apart;
    };
    // Listed in key order, because the loop below pairs the row at position i with the case at
    // position i. The record "g", put separately, sorts after them all.
    const std::vector<Case> cases = {
        {R"({"id":"a","receiptDataUrl":"data:image/png;base64,AAAA","amountInPence":5})", true},
        // Escapes in the value; many-byte characters before it (offsets count bytes).
        {R"({"amountInPence":5,"id":"b","notes":"café — receiptDataUrl","receiptDataUrl":"x\"\\\\","category":1})",
         true},
        {R"( { "id" : "c" , "receiptDataUrl" : "data:image/svg+xml,<svg/>" } )", true},
        {R"({"id":"d","receiptDataUrl":null})", false},
        {R"({"id":"f","notes":{"receiptDataUrl":"nested"}})", false},
    };
    store->write({"expenses"}, [&](Transaction& t) {
        // Rows go in with their text exactly as written, odd spacing and escapes included. A put
        // starts from a Json value instead and could not show that the original bytes survive.
        BulkInsert insert(t, "expenses");
        const auto columns = column_members(table_schema("expenses"));
        for (const auto& c : cases)
            insert.add_row(encoded_row(columns, decode_record(Json::parse(c.text)), c.text));
        // The ordinary write path must split the value off too, which is why "g" is expected among
        // the detached rows.
        t.put("expenses",
              Json{{"id", "g"}, {"receiptDataUrl", "data:image/jpeg;base64,/9j/"}, {"date", "x"}});
    });
    {
        auto db = sqlite::Database::open(directory / "brindle.db", sqlite::OpenMode::read_only);
        // Looks at the column directly, as reads through the store put the value back and would
        // hide where it is kept. A null receipt ("d") and one nested inside another member ("f")
        // stay in the text.
        sqlite::Statement apart(db, "SELECT id FROM expenses WHERE detached IS NOT NULL ORDER BY id");
        std::vector<std::string> found;
        while (apart.step())
            found.emplace_back(apart.column_text(0));
        EXPECT_EQ(found, (std::vector<std::string>{"a", "b", "c", "g"}));
    }
    store->read({"expenses"}, [&](Transaction& t) {
        std::vector<std::string> whole;
        std::vector<std::string> without;
        // The limit of 100 is well above the six rows, so one call delivers them all.
        t.each_stored("expenses", std::nullopt, 100, [&](std::string_view doc) { whole.emplace_back(doc); });
        t.each_stored(
            "expenses", std::nullopt, 100, [&](std::string_view doc) { without.emplace_back(doc); },
            Transaction::Detached::passed_over);
        ASSERT_EQ(whole.size(), cases.size() + 1);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            const Json expected = decode_record(Json::parse(c.text));
            const std::string& id = expected["id"];
            Json omitted = expected;
            omitted.erase("receiptDataUrl");
            EXPECT_EQ(whole[i], c.text);
            // When the value is passed over, the text still has the member, but with null in its
            // place. Apart from that member, the record must decode to the same content.
            if (c.kept_apart) {
                Json passed_over = Json::parse(without[i]);
                EXPECT_TRUE(passed_over.at("receiptDataUrl").is_null()) << without[i];
                passed_over.erase("receiptDataUrl");
                EXPECT_EQ(decode_record(passed_over), omitted);
            } else {
                EXPECT_EQ(without[i], c.text);
            }
            EXPECT_EQ(t.get("expenses", id), expected) << id;
            // The null default lets one check cover all cases: "f" has no such member at its top
            // level and "d" holds null, and both sides then give null.
            EXPECT_EQ(t.get("expenses", id, {"id", "receiptDataUrl"})->value("receiptDataUrl", Json()),
                      expected.value("receiptDataUrl", Json()));
            Query query{.where = {Condition::equals("id", id)}};
            // Omitting a member removes it from the result altogether, unlike the null left behind
            // when detached values are passed over.
            query.omit = {"receiptDataUrl"};
            EXPECT_EQ(t.select("expenses", query), std::vector<Json>{omitted}) << id;
        }
        EXPECT_EQ(t.all("expenses").back()["receiptDataUrl"], "data:image/jpeg;base64,/9j/");
        // A condition on the detached member must still compare with the real value and not with
        // its placeholder.
        EXPECT_EQ(t.count("expenses", Query{.where = {Condition::equals("receiptDataUrl",
                                                                        "data:image/jpeg;base64,/9j/")}}),
                  1);
    });
}

// Statistics keep up with a growing store: the tables used since opening are analysed again when the
// store closes.
TEST_F(StoreTest, PlannerStatisticsAreKeptUpWhenTheStoreCloses) {
    // Opens a connection for each question, so the answer comes from what is in the file at that
    // moment. The query can be prepared only if sqlite_stat1 exists, so a new store must already
    // have that table.
    auto analysed = [&](const char* table) {
        auto db = sqlite::Database::open(directory / "brindle.db", sqlite::OpenMode::read_only);
        sqlite::Statement statement(db, "SELECT 1 FROM sqlite_stat1 WHERE tbl = ?");
        statement.bind(1, table);
        return statement.step();
    };
    EXPECT_FALSE(analysed("timeEntries")); // a new store has nothing to analyse
    store->write({"timeEntries"}, [](Transaction& t) {
        for (int i = 0; i < 200; ++i)
            t.add("timeEntries", entry("e" + std::to_string(i), i % 2 ? "a" : "b", 100 * i));
    });
    // Odd numbers went to client "a", so half of the 200 entries match.
    EXPECT_EQ(store->read({"timeEntries"},
                          [](Transaction& t) { return t.count_where("timeEntries", "clientId", "a"); }),
              100);
    // Closes the store now instead of at the end of the test, so that the statistics written on
    // closing can be checked.
    store.reset();
    EXPECT_TRUE(analysed("timeEntries"));
}

TEST_F(StoreTest, TextOrdersByUtf16CodeUnits) {
    store->write({"clients"}, [](Transaction& t) {
        // By code unit "Z" (0x5A) comes before "a" (0x61), and "É" (0xC9) after both. An order
        // that ignored case or followed a language would put "apple" before "Zebra".
        t.add_many("clients", {client("1", "apple"), client("2", "\xC3\x89mile"), client("3", "Zebra")});
    });
    auto names = store->read({"clients"},
                             [](Transaction& t) { return t.ordered("clients", "name", Order::ascending); });
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0]["name"], "Zebra");
    EXPECT_EQ(names[1]["name"], "apple");
    EXPECT_EQ(names[2]["name"], "\xC3\x89mile");

    // The same order read from the index alone, with each record's key.
    auto values = store->read(
        {"clients"}, [](Transaction& t) { return t.ordered_values("clients", "name", Order::descending); });
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].key, "2");
    EXPECT_EQ(values[0].value, "\xC3\x89mile");
    EXPECT_EQ(values[2].key, "3");
    EXPECT_EQ(values[2].value, "Zebra");
}

TEST_F(StoreTest, ChangeFeedReportsWrittenTablesAfterCommit) {
    std::vector<Change> seen;
    store->changes().subscribe([&](const Change& change) { seen.push_back(change); });
    // Names two tables but writes to one: the change must list what was written, not what the
    // transaction was allowed to touch.
    store->write({"clients", "timeEntries"}, [](Transaction& t) { t.add("clients", client("c", "C")); });
    store->read({"clients"}, [](Transaction& t) { t.all("clients"); });
    EXPECT_THROW(store->write({"clients"}, [](Transaction& t) { t.add("clients", client("c", "again")); }),
                 Failure);
    // The read and the failed write reported nothing. The list is checked without waiting, so the
    // subscriber must have been called by the time the write returned.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].tables, std::set<std::string>{"clients"});
    EXPECT_FALSE(seen[0].store_replaced);
}

TEST_F(StoreTest, SeedingAddsTheSingleRowsOnce) {
    ensure_settings(*store);
    ensure_company_profile(*store);
    EXPECT_EQ(store->get("settings", 1)->dump(), R"({"id":1,"mileageRateInPence":45})");
    Json profile = *store->get("companyProfile", 1);
    EXPECT_EQ(profile["name"], "");
    EXPECT_EQ(profile["address"].dump(),
              R"({"line1":"","town":"","postcode":"","country":"United Kingdom"})");
    EXPECT_EQ(profile["signoffMessage"], "Thank you for your business.");
    EXPECT_EQ(instant_of(profile["updatedAt"]), clock.now());

    // A value the user has changed must survive another round of seeding, which may add the row
    // only when it is missing.
    store->update("settings", 1, Json{{"mileageRateInPence", 50}});
    ensure_settings(*store);
    EXPECT_EQ(store->get("settings", 1)->at("mileageRateInPence"), 50);
}

TEST_F(StoreTest, SnapshotSeesOneStateWhileWritesGoOn) {
    store->add("clients", client("c1", "One"));
    auto snapshot = store->snapshot();
    EXPECT_EQ(snapshot->transaction().count("clients"), 1);
    store->add("clients", client("c2", "Two"));
    EXPECT_EQ(snapshot->transaction().count("clients"), 1);
    std::vector<std::string> docs;
    // Returns the key of the last record delivered. Passing it back continues after that record,
    // and a call that finds nothing more returns no key, which is how a caller paging through a
    // table knows to stop.
    auto last = snapshot->transaction().each_stored("clients", std::nullopt, 10,
                                                    [&](std::string_view doc) { docs.emplace_back(doc); });
    EXPECT_EQ(docs, std::vector<std::string>{R"({"id":"c1","name":"One","contacts":[]})"});
    EXPECT_EQ(last, Key("c1"));
    EXPECT_FALSE(snapshot->transaction().each_stored("clients", last, 10, [](std::string_view) {}));
}

// A replacement by a program that holds the store alone goes back to the write-ahead log when it
// ends, and one made while another connection reads keeps the log, so that reader keeps its state.
TEST_F(StoreTest, ASoleReplacementEndsInTheLogAndLeavesOtherReadersTheirState) {
    // Asks over a separate connection, so it reports the mode the file is in.
    auto journal_mode = [&] {
        auto db = sqlite::Database::open(directory / "brindle.db", sqlite::OpenMode::read_only);
        sqlite::Statement statement(db, "PRAGMA journal_mode");
        statement.step();
        return std::string(statement.column_text(0));
    };
    // Clears and refills the table in one replacement, so a reader finds either the old client or
    // the new one.
    auto replace_with = [&](const std::string& id) {
        store->replace_all(
            [&](Transaction& t) {
                t.clear("clients");
                t.add("clients", client(id, id));
            },
            StoreUse::sole);
    };
    replace_with("alone");
    EXPECT_EQ(ids(store->read({"clients"}, [](Transaction& t) { return t.all("clients"); })),
              std::vector<std::string>{"alone"});
    EXPECT_EQ(journal_mode(), "wal");
    // A replacement that throws must pass its exception on and still leave the store in the
    // write-ahead log.
    EXPECT_THROW(store->replace_all([](Transaction&) { throw Failure("refused"); }, StoreUse::sole), Failure);
    EXPECT_EQ(journal_mode(), "wal");

    // The open snapshot is the other reader: from here on the replacement no longer has the file
    // to itself.
    auto snapshot = store->snapshot();
    replace_with("beside a reader");
    EXPECT_EQ(ids(snapshot->transaction().all("clients")), std::vector<std::string>{"alone"});
    EXPECT_EQ(ids(store->read({"clients"}, [](Transaction& t) { return t.all("clients"); })),
              std::vector<std::string>{"beside a reader"});
    EXPECT_EQ(journal_mode(), "wal");
}

// A statement prepared again reuses the last one of the same text: it must start afresh, without
// the earlier bindings, and an earlier use left half-read must not hold the connection's snapshot.
TEST(StatementReuse, AReusedStatementStartsAfreshAndSeesLaterWrites) {
    testing::TemporaryDirectory directory;
    auto reader = sqlite::Database::open(directory / "reuse.db", sqlite::OpenMode::read_write_create);
    reader.exec("PRAGMA journal_mode = WAL; CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2), (3)");
    const char* text = "SELECT a FROM t WHERE a > ? ORDER BY a";
    {
        // Stops after the first of two matching rows, so the statement is let go while its read is
        // still under way.
        sqlite::Statement half_read(reader, text);
        half_read.bind(1, std::int64_t{1});
        ASSERT_TRUE(half_read.step());
        EXPECT_EQ(half_read.column_int(0), 2);
    }
    auto writer = sqlite::Database::open(directory / "reuse.db", sqlite::OpenMode::read_write_create);
    writer.exec("INSERT INTO t VALUES (4)");

    {
        // Were the earlier binding of 1 still in place, this would return the row 2.
        sqlite::Statement unbound(reader, text);
        EXPECT_FALSE(unbound.step()) << "a > NULL holds for no row";
    }
    sqlite::Statement again(reader, text);
    // The row 4 was added by the other connection after the half-finished read. It appears only if
    // that read has let go of its old state.
    again.bind(1, std::int64_t{0});
    std::vector<std::int64_t> rows;
    while (again.step())
        rows.push_back(again.column_int(0));
    EXPECT_EQ(rows, (std::vector<std::int64_t>{1, 2, 3, 4}));
}

} // namespace brindle

namespace brindle {

// However the store is first opened, its file, its journals and a directory made for it are private.
TEST(StoreFiles, ANewStoreIsPrivateToTheUser) {
    testing::TemporaryDirectory directory;
    FixedClock clock{0};
    // A path that cannot be examined gives all bits set, which equals none of the expected modes,
    // so a missing file fails the check.
    auto mode = [](const std::filesystem::path& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : ~0u;
    };
    // With this umask, files and directories created with the usual modes would be readable by
    // others, so private modes must come from the store itself. The umask belongs to the whole
    // process and is put back afterwards.
    mode_t previous = ::umask(022);
    {
        // The checks run while the store is open and after a write, because SQLite normally
        // deletes the -wal and -shm files when the last connection closes.
        auto store = Store::open(directory / "data" / "brindle.db", clock);
        store->add("clients", client("c1", "Acme"));
        EXPECT_EQ(mode(directory / "data"), 0700u);
        EXPECT_EQ(mode(directory / "data" / "brindle.db"), 0600u);
        EXPECT_EQ(mode(directory / "data" / "brindle.db-wal"), 0600u);
        EXPECT_EQ(mode(directory / "data" / "brindle.db-shm"), 0600u);
    }
    ::umask(previous);
}

TEST_F(StoreTest, SelectAndCountWithConditions) {
    store->write({"invoices", "timeEntries"}, [](Transaction& t) {
        t.add_many("invoices",
                   {Json{{"id", "draft"}, {"status", "draft"}}, Json{{"id", "void"}, {"status", "void"}},
                    Json{{"id", "paid"}, {"status", "paid"}}});
        // The entries cover each kind of reference: a to a draft, b to a void invoice, e to a paid
        // one, c to an id that no invoice has, and d none at all. b and d share a date to show how
        // ties are ordered.
        t.add_many("timeEntries",
                   {with(entry("a", "c1", 100), Json{{"invoiceId", "draft"}}),
                    with(entry("b", "c1", 300), Json{{"invoiceId", "void"}}),
                    with(entry("c", "c2", 200), Json{{"invoiceId", "gone"}}), entry("d", "c2", 300),
                    with(entry("e", "c1", 400), Json{{"invoiceId", "paid"}})});
    });
    // Also checks that count and select agree on the number of records for every set of
    // conditions.
    auto run = [&](std::vector<Condition> where) {
        return store->read({"invoices", "timeEntries"}, [&](Transaction& t) {
            Query query{where, "date", Order::descending};
            EXPECT_EQ(t.count("timeEntries", query),
                      static_cast<std::int64_t>(t.select("timeEntries", query).size()));
            return ids(t.select("timeEntries", query));
        });
    };
    const std::vector<Json> not_void = {Json("void")};
    struct Case {
        const char* what;
        std::vector<Condition> where;
        std::vector<std::string> expected;
    };
    // The last two cases are opposites: {e, a} and {b, d, c} together make up all five entries. A
    // missing invoice (c) therefore falls under "refers to none", even though its entry has an id
    // in the member.
    const Case cases[] = {
        {"everything, newest first, ties in key order", {}, {"e", "b", "d", "c", "a"}},
        {"equals", {Condition::equals("clientId", "c2")}, {"d", "c"}},
        {"absent", {Condition::absent("invoiceId")}, {"d"}},
        {"present", {Condition::present("invoiceId")}, {"e", "b", "c", "a"}},
        {"range",
         {Condition::at_least("date", instant_value(200)), Condition::at_most("date", instant_value(300))},
         {"b", "d", "c"}},
        {"refers to an open invoice",
         {Condition::refers_to("invoiceId", "invoices", "status", {Json("draft"), Json("sent")})},
         {"a"}},
        {"refers to any invoice but a void one",
         {Condition::refers_to("invoiceId", "invoices", "status", not_void, Condition::Match::all_but)},
         {"e", "a"}},
        {"no invoice, a missing one or a void one",
         {Condition::refers_to_none("invoiceId", "invoices", "status", not_void, Condition::Match::all_but)},
         {"b", "d", "c"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.where), c.expected) << c.what;
        // Without an order, the same records in key order, however the plan reads them.
        auto in_key_order = store->read({"invoices", "timeEntries"}, [&](Transaction& t) {
            return ids(t.select("timeEntries", {c.where}));
        });
        // The ids are single letters, so sorting them gives the key order.
        auto sorted = c.expected;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(in_key_order, sorted) << c.what;
    }

    // From the full order e, b, d, c, a, skipping one and taking two leaves b and d, so the tie at
    // date 300 falls within the page.
    auto page = store->read({"timeEntries"}, [](Transaction& t) {
        return ids(t.select("timeEntries", Query{{}, "date", Order::descending, 1, 2}));
    });
    EXPECT_EQ(page, (std::vector<std::string>{"b", "d"}));
}

} // namespace brindle

namespace brindle {

// A write the engine finds no room for is told apart from other errors, so the user can be told why.
TEST(StoreFiles, AWriteWithNoRoomIsToldApartFromOtherErrors) {
    testing::TemporaryDirectory directory;
    auto db = sqlite::Database::open(directory / "small.db", sqlite::OpenMode::read_write_create);
    db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, blob BLOB)");
    db.exec("PRAGMA max_page_count = 8"); // a disk of eight pages
    try {
        // Eight pages of SQLite's default 4096 bytes hold 32768 bytes, far fewer than the 100000
        // asked for.
        db.exec("INSERT INTO t VALUES (1, randomblob(100000))");
        ADD_FAILURE() << "the write found room";
    } catch (const sqlite::Error& error) {
        EXPECT_TRUE(error.disk_full()) << error.what();
    }
    // The failed insert must have left nothing behind: the key 1 is still free, and a row that
    // fits can be written.
    db.exec("INSERT INTO t VALUES (1, 'small')");
    try {
        // Breaks the primary key, an error that has nothing to do with room.
        db.exec("INSERT INTO t VALUES (1, 'again')");
        ADD_FAILURE() << "a duplicate key was written";
    } catch (const sqlite::Error& error) {
        EXPECT_FALSE(error.disk_full()) << error.what();
    }
}

// A copy the disk has no room for (here a file size limit, in a child process) fails and leaves neither
// the partial copy nor its journal behind.
TEST(StoreFiles, ACopyCutShortLeavesNoPartialFiles) {
    testing::TemporaryDirectory directory;
    {
        // The inner scope closes this connection before the fork, since an SQLite connection must
        // not be carried into a child process.
        auto db = sqlite::Database::open(directory / "brindle.db", sqlite::OpenMode::read_write_create);
        db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, blob BLOB)");
        // 200 rows of 4000 bytes make about 800000 bytes, well over the 65536 the child may write
        // to a file.
        db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                "INSERT INTO t SELECT i, randomblob(4000) FROM n");
    }
    std::filesystem::create_directory(directory / "backups");
    auto copy = directory / "backups" / "brindle-2026-12-15.db";
    // The limit is set in a child because it would otherwise hold for the rest of the test
    // program.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit returns an error that SQLite can report,
        // instead of ending the process.
        rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            copy_store_file(directory / "brindle.db", copy);
        } catch (const Failure&) {
            // Leaves without running destructors, so the child does not delete the temporary
            // directory that the parent still has to inspect. Status 0 means the copy failed as
            // expected, and 1 that it succeeded.
            std::_Exit(0);
        }
        std::_Exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status to judge, so that is ruled out first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the copy went through";
    // Listing the directory, and not testing for known names, also catches a finished copy or a
    // leftover under another name.
    std::vector<std::string> left;
    for (const auto& item : std::filesystem::directory_iterator(directory / "backups"))
        left.push_back(item.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{});
}

} // namespace brindle
