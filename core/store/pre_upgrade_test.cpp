/*
 * Tests the pre-upgrade step against real SQLite files in a temporary directory. Most cases lay
 * down a store at an older version, run pre_upgrade_check, and read the snapshot file and the
 * marker back; several then open the store to see that the upgrade still works. The fixture shares
 * the directory, the preferences and a fixed clock, which makes the timestamps exact. Old stores
 * are built with plain SQL rather than through Store, because opening one through Store would
 * upgrade it.
 */
#include "core/store/data_directory.h"
#include "core/store/pre_upgrade.h"
#include "core/store/schema.h"
#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace brindle {

namespace {

constexpr Instant launch = 1741165624123; // 2025-03-05T09:07:04.123Z

// A store as a program of schema `version` left it: three clients without the later upgrades and,
// from version 5 on, a connection that still carries its tokens.
void build_old_store(const std::filesystem::path& file, int version) {
    auto db = sqlite::Database::open(file, sqlite::OpenMode::read_write_create);
    create_tables(db, version);
    // The three differ in what the upgrade has to deal with: a contact name that is filled, one
    // that is empty and one that is absent.
    const char* clients[] = {
        R"({"id":"a","name":"Acme","hourlyRate":4500,"contactName":"Jo","email":""})",
        R"({"id":"b","name":"Bee","contactName":"","email":"b@example.com"})",
        R"({"id":"c","name":"Cee"})",
    };
    for (const char* doc : clients) {
        // The one bound document serves all three columns, since `?1` may be repeated; the id and
        // name are extracted from it so that they cannot disagree with it.
        sqlite::Statement insert(db,
                                 "INSERT INTO clients (id, doc, name) VALUES (json_extract(?1, '$.id'), ?1, "
                                 "json_extract(?1, '$.name'))");
        insert.bind(1, doc);
        insert.step();
    }
    if (version >= 5)
        db.exec(
            R"(INSERT INTO connections (id, doc) VALUES ('google', '{"id":"google","accessToken":"at",)"
            R"("refreshToken":"rt","email":"me@example.com","expiresAt":5,"$types":{"expiresAt":"date"}}'))");
    // The file holds ten times the schema version, so version 4 is stored as 40.
    db.set_user_version(version * 10);
}

// Returns each snapshot document with its row id added as `id`, a member the document itself does
// not have at its top level. The parse throws on malformed text, so a snapshot that is not valid
// JSON fails the test.
std::vector<Json> snapshot_rows(const std::filesystem::path& file) {
    auto db = sqlite::Database::open(file, sqlite::OpenMode::read_only);
    sqlite::Statement rows(db, "SELECT id, doc FROM snapshots");
    std::vector<Json> result;
    while (rows.step()) {
        Json row = Json::parse(rows.column_text(1));
        row["id"] = rows.column_int(0);
        result.push_back(row);
    }
    return result;
}

class PreUpgrade : public ::testing::Test {
  protected:
    // Must stay ahead of `preferences`, whose path is built from it. Members are destroyed in
    // reverse order, so the directory also outlives them.
    testing::TemporaryDirectory directory;
    Preferences preferences{directory / "prefs.json"};
    FixedClock clock{launch};
};

class PreUpgradeFromVersion : public PreUpgrade, public ::testing::WithParamInterface<int> {};

} // namespace

TEST_P(PreUpgradeFromVersion, SnapshotsEveryTableAsItWasThenLeavesTheMarker) {
    const int version = GetParam();
    build_old_store(store_file(directory.path()), version);

    UpgradeCheck check = pre_upgrade_check(directory.path(), preferences, clock);
    EXPECT_TRUE(check.upgrading);
    EXPECT_EQ(check.from_version, version);

    auto rows = snapshot_rows(pre_upgrade_store_file(directory.path()));
    // An assertion that stops the test, since the next line takes the first row.
    ASSERT_EQ(rows.size(), 1u);
    const Json& snapshot = rows[0];
    EXPECT_EQ(snapshot["fromVersion"], version);
    EXPECT_EQ(snapshot["rawIdbVersion"], version * 10);
    EXPECT_EQ(snapshot["toVersion"], 9);
    EXPECT_EQ(snapshot["timestamp"], "2025-03-05T09:07:04.123Z");
    // Built from the schema in its own order, so the comparison below checks the order of the
    // tables as well as which ones are there.
    std::vector<std::string> expected_tables;
    for (const auto& table : store_tables())
        if (table.since_version <= version)
            expected_tables.emplace_back(table.name);
    std::vector<std::string> tables;
    for (const auto& table : snapshot["tables"]) {
        tables.push_back(table["name"].get<std::string>());
        EXPECT_EQ(table["keyPath"], "id");
    }
    EXPECT_EQ(tables, expected_tables);
    // The clients as they were, before any upgrade, in key order.
    const Json& clients = snapshot["tables"][0]["records"];
    ASSERT_EQ(clients.size(), 3u);
    // Compared as text, which also catches a changed member order or an added member.
    EXPECT_EQ(clients[0].dump(),
              R"({"id":"a","name":"Acme","hourlyRate":4500,"contactName":"Jo","email":""})");
    EXPECT_EQ(clients[2].dump(), R"({"id":"c","name":"Cee"})");
    if (version >= 5) {
        // Index 6 relies on six tables coming before the connections in store order, at each
        // version from 5 on.
        const Json& connection = snapshot["tables"][6]["records"][0];
        // Both tokens are gone, while the other members keep their values and order.
        EXPECT_EQ(connection.dump(),
                  R"({"id":"google","email":"me@example.com","expiresAt":5,"$types":{"expiresAt":"date"}})");
    }

    auto marker = take_upgrade_marker(preferences);
    ASSERT_TRUE(marker);
    EXPECT_EQ(*marker,
              (Json{{"fromVersion", version}, {"toVersion", 9}, {"timestamp", "2025-03-05T09:07:04.123Z"}}));
    // The first call removed the marker, so a second one finds nothing.
    EXPECT_FALSE(take_upgrade_marker(preferences));

    // The upgrade then runs as ever, and the next launch finds nothing to do.
    auto store = Store::open(store_file(directory.path()), clock);
    // The snapshot above still had `contactName`; its absence here shows that the upgrade ran
    // after the copy was made.
    EXPECT_FALSE(store->get("clients", "a")->contains("contactName"));
    // Closes the store, so that the next check sees it as a later launch would.
    store.reset();
    EXPECT_FALSE(pre_upgrade_check(directory.path(), preferences, clock).upgrading);
    EXPECT_FALSE(preferences.get(upgrade_marker_key));
    // The check that found nothing to do left the earlier snapshot in place.
    EXPECT_EQ(snapshot_rows(pre_upgrade_store_file(directory.path())).size(), 1u);
}

// The end of Range is excluded, so this runs versions 1 to 8, each one below the current 9.
INSTANTIATE_TEST_SUITE_P(FromEveryOlderVersion, PreUpgradeFromVersion, ::testing::Range(1, 9));

TEST_F(PreUpgrade, FirstLaunchAndCurrentStoresNeedNothing) {
    EXPECT_FALSE(pre_upgrade_check(directory.path(), preferences, clock).upgrading);
    // Nothing is created by looking.
    EXPECT_FALSE(std::filesystem::exists(store_file(directory.path())));
    EXPECT_FALSE(std::filesystem::exists(pre_upgrade_store_file(directory.path())));
    EXPECT_FALSE(preferences.get(upgrade_marker_key));

    // These are 0, 14 and 15 bytes long, so each is turned down for being shorter than the 64-byte
    // header, even the one that starts like a real store.
    for (const char* contents : {"", "not a database", "SQLite format 3"}) {
        // The stream is a temporary, closed at the end of the statement, so the contents are in
        // the file before it is read.
        std::ofstream(store_file(directory.path()), std::ios::trunc) << contents;
        EXPECT_EQ(read_raw_store_version(store_file(directory.path())), 0) << contents;
    }
    // The leftover text is not a database, so it has to go before a store can be created at the
    // same path.
    std::filesystem::remove(store_file(directory.path()));
    Store::open(store_file(directory.path()), clock).reset();
    // A new store is at the current schema: 9 times ten.
    EXPECT_EQ(read_raw_store_version(store_file(directory.path())), 90);
    EXPECT_FALSE(pre_upgrade_check(directory.path(), preferences, clock).upgrading);
    EXPECT_FALSE(std::filesystem::exists(pre_upgrade_store_file(directory.path())));
    EXPECT_FALSE(preferences.get(upgrade_marker_key));
}

TEST_F(PreUpgrade, AStoreStillOpenIsReadThroughItsJournal) {
    build_old_store(store_file(directory.path()), 9);
    auto store = Store::open(store_file(directory.path()), clock);
    // Moving it back while it is open leaves the new version in the journal only.
    auto db = sqlite::Database::open(store_file(directory.path()), sqlite::OpenMode::read_write_create);
    db.set_user_version(80);
    EXPECT_EQ(read_raw_store_version(store_file(directory.path())), 80);
}

TEST_F(PreUpgrade, ALaterUpgradeReplacesTheSnapshot) {
    build_old_store(store_file(directory.path()), 4);
    pre_upgrade_check(directory.path(), preferences, clock);
    // Clears the path so that a second old store can be built there, as if another upgrade had
    // come due.
    std::filesystem::remove(store_file(directory.path()));
    build_old_store(store_file(directory.path()), 7);
    pre_upgrade_check(directory.path(), preferences, clock);
    auto rows = snapshot_rows(pre_upgrade_store_file(directory.path()));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["fromVersion"], 7);
    // Id 2 with a single row shows that the first snapshot was deleted and a new one inserted,
    // since ids are not reused.
    EXPECT_EQ(rows[0]["id"], 2);
}

TEST_F(PreUpgrade, AnUnwritableSnapshotStoreStillLeavesTheMarkerAndTheUpgrade) {
    build_old_store(store_file(directory.path()), 8);
    // A directory in the snapshot's place makes writing the file fail, whatever the permissions of
    // the user running the test.
    std::filesystem::create_directory(pre_upgrade_store_file(directory.path()));
    ::testing::internal::CaptureStderr();
    UpgradeCheck check = pre_upgrade_check(directory.path(), preferences, clock);
    std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(check.upgrading);
    EXPECT_NE(console.find("[pre-upgrade] Backup failed — proceeding with upgrade anyway:"),
              std::string::npos)
        << console;
    EXPECT_TRUE(preferences.get(upgrade_marker_key));
    auto store = Store::open(store_file(directory.path()), clock);
    // The upgrade turned the contact name "Jo" into one entry in `contacts`, although there was no
    // snapshot.
    EXPECT_EQ(store->get("clients", "a")->at("contacts").size(), 1u);
}

// A store of this version, with its receipts kept apart, as the next upgrade will find it.
TEST_F(PreUpgrade, TheSnapshotHoldsTheReceiptsKeptApart) {
    // Holds a backslash, a quote and characters of two and three bytes, so that escaping and UTF-8
    // are both put to the test, and is 300,000 characters longer than that.
    const std::string receipt =
        "data:image/jpeg;base64,/9j/4AAQ\\\"caf\xc3\xa9\xe2\x80\x94" + std::string(300'000, 'A');
    const Json with_receipt{{"id", "e1"},
                            {"date", "2025-03-01"},
                            {"category", 3},
                            {"amountInPence", 1200},
                            {"notes", "caf\xc3\xa9 receiptDataUrl"},
                            {"receiptDataUrl", receipt}};
    // A receipt that is present but null must come back as null, not go missing.
    const Json without{
        {"id", "e2"}, {"date", "2025-03-02"}, {"amountInPence", 5}, {"receiptDataUrl", nullptr}};
    {
        // The block closes the store before the file is opened directly below.
        auto store = Store::open(store_file(directory.path()), clock);
        store->put("expenses", with_receipt);
        store->put("expenses", without);
    }
    {
        auto db = sqlite::Database::open(store_file(directory.path()), sqlite::OpenMode::read_write_create);
        sqlite::Statement apart(db, "SELECT count(*) FROM expenses WHERE detached IS NOT NULL");
        ASSERT_TRUE(apart.step());
        // Only the real receipt is kept apart; the null one is not. Without this check the test
        // could pass without covering receipts stored that way.
        ASSERT_EQ(apart.column_int(0), 1) << "the receipt is kept apart in the store";
        // Makes the store look due for an upgrade while its tables keep the current layout.
        db.set_user_version(80);
    }
    // Looks at `snapshot_taken` because a failed snapshot is only logged and `upgrading` would
    // still be true.
    ASSERT_TRUE(pre_upgrade_check(directory.path(), preferences, clock).snapshot_taken);
    auto rows = snapshot_rows(pre_upgrade_store_file(directory.path()));
    ASSERT_EQ(rows.size(), 1u);
    // Points into `rows`, which stays alive and unchanged to the end of the test.
    const Json* expenses = nullptr;
    for (const auto& table : rows[0]["tables"])
        if (table["name"] == "expenses")
            expenses = &table["records"];
    ASSERT_TRUE(expenses);
    ASSERT_EQ(expenses->size(), 2u);
    EXPECT_EQ((*expenses)[0], with_receipt);
    EXPECT_EQ((*expenses)[0]["receiptDataUrl"].get<std::string>(), receipt);
    EXPECT_EQ((*expenses)[1], without);
}

TEST_F(PreUpgrade, AMarkerThatIsNotJsonIsDroppedAllTheSame) {
    // Text that opens an object and breaks off cannot be parsed, yet the key must be gone
    // afterwards.
    preferences.set(upgrade_marker_key, "{broken");
    EXPECT_FALSE(take_upgrade_marker(preferences));
    EXPECT_FALSE(preferences.get(upgrade_marker_key));
}

} // namespace brindle
