#include "core/exchange/backup.h"
#include "core/store/sqlite.h"
#include "server/api.h"
#include "server/store_host.h"
#include "tests/support/damaged_store.h"
#include "tests/support/temporary_directory.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace brindle {

// A seed that fails leaves the store closed with the reason, for the page that offers "Try again",
// instead of ending the process; trying again once the cause is gone opens it.
TEST(StoreHost, AFailingSeedShowsTheStoreErrorAndCanBeTriedAgain) {
    testing::TemporaryDirectory directory;
    std::filesystem::path file = directory / "brindle.db";
    FixedClock clock(0);
    {
        StoreHost first(file, clock, [](const Change&) {});
        ASSERT_EQ(first.open(), std::nullopt);
    }
    {
        auto db = sqlite::Database::open(file, sqlite::OpenMode::read_write_create);
        db.exec("DELETE FROM settings");
        db.exec("DELETE FROM companyProfile");
        db.exec(
            "CREATE TRIGGER refuse BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    }
    StoreHost host(file, clock, [](const Change&) {});
    auto failure = host.open();
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("disk says no"), std::string::npos) << *failure;
    try {
        host.store();
        FAIL() << "the store should not be open";
    } catch (const Failure& unavailable) {
        EXPECT_EQ(unavailable.what(), *failure);
        EXPECT_EQ(unavailable.kind(), FailureKind::unavailable);
    }

    {
        auto db = sqlite::Database::open(file, sqlite::OpenMode::read_write_create);
        db.exec("DROP TRIGGER refuse");
    }
    EXPECT_EQ(host.open(), std::nullopt);
    EXPECT_TRUE(host.store().get("settings", 1));
    EXPECT_TRUE(host.store().get("companyProfile", 1));
}

// A store found damaged, or emptied while daily copies exist, is left closed and untouched: the page
// says so and where the good copies are, and no new store is made in its place.
TEST(StoreHost, ADamagedOrEmptiedStoreIsNotOpenedForUse) {
    testing::TemporaryDirectory directory;
    const std::filesystem::path file = directory / "brindle.db";
    FixedClock clock(1'700'000'000'000);
    {
        StoreHost first(file, clock, [](const Change&) {});
        ASSERT_EQ(first.open(), std::nullopt);
        first.store().put("timeEntries", Json{{"id", "t1"}, {"date", "2023-11-14"}, {"minutes", 60}});
        make_daily_copy(file, daily_copies_directory(directory.path()), clock.now());
    }
    auto bytes = [&] {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string whole = bytes();
    struct Case {
        const char* what;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"a page overwritten", [&] { testing::overwrite_table_page(file, "timeEntries"); }},
        {"truncated to nothing", [&] { std::filesystem::resize_file(file, 0); }},
    };
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << whole;
        c.damage();
        const std::string damaged = bytes();
        StoreHost host(file, clock, [](const Change&) {});
        auto failure = host.open();
        ASSERT_TRUE(failure) << c.what;
        EXPECT_TRUE(failure->starts_with("Brindle found its data damaged")) << *failure;
        EXPECT_NE(failure->find("brindle-2023-11-14.db"), std::string::npos) << *failure;
        try {
            host.store();
            FAIL() << c.what << ": the store should not be open";
        } catch (const Failure& unavailable) {
            EXPECT_EQ(unavailable.what(), *failure);
            EXPECT_EQ(unavailable.kind(), FailureKind::unavailable);
        }
        EXPECT_TRUE(host.open()) << c.what << ": trying again finds it damaged still";
        EXPECT_EQ(bytes(), damaged) << c.what;
        // Looking may leave SQLite's empty journal beside it, never a page in it.
        std::error_code absent;
        auto journal = std::filesystem::file_size(directory / "brindle.db-wal", absent);
        EXPECT_TRUE(absent || journal == 0) << c.what;
    }
    // The good copy put back in its place opens.
    std::filesystem::copy_file(daily_copies_directory(directory.path()) / "brindle-2023-11-14.db", file,
                               std::filesystem::copy_options::overwrite_existing);
    StoreHost restored(file, clock, [](const Change&) {});
    EXPECT_EQ(restored.open(), std::nullopt);
    EXPECT_TRUE(restored.store().get("timeEntries", "t1"));
}

} // namespace brindle
