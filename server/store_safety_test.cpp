#include "core/audit/audit_log.h"
#include "core/base/scheduler.h"
#include "core/exchange/backup.h"
#include "core/store/data_directory.h"
#include "core/store/pre_upgrade.h"
#include "core/store/preferences.h"
#include "core/store/schema.h"
#include "server/assets.h"
#include "server/store_host.h"
#include "server/store_safety.h"
#include "tests/support/temporary_directory.h"

#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace brindle {

TEST(StoreSafety, TheUpgradeOverlayOfThePageShellCanBeShown) {
    auto page = find_asset("/index.html");
    ASSERT_TRUE(page);
    std::string body = page->body;
    // Guards the test itself: without the hidden form in the shell, the later checks would prove
    // nothing.
    ASSERT_NE(body.find("id=\"upgrade-overlay\" hidden"), std::string::npos);
    StoreSafety::show_upgrade_overlay(body);
    EXPECT_EQ(body.find("id=\"upgrade-overlay\" hidden"), std::string::npos);
    EXPECT_NE(body.find("id=\"upgrade-overlay\""), std::string::npos);
}

// An old store is opened on a thread of its own after its snapshot; asking for the store meanwhile
// waits for it. Then the day's copy is made, and the audit log lists both.
TEST(StoreSafety, UpgradesAfterTheSnapshotWhileRequestsWait) {
    testing::TemporaryDirectory directory;
    {
        auto db = sqlite::Database::open(store_file(directory.path()), sqlite::OpenMode::read_write_create);
        create_tables(db, 8);
        db.exec(
            R"(INSERT INTO clients (id, doc, name) VALUES ('a', '{"id":"a","name":"Acme","contactName":"Jo"}', 'Acme'))");
        db.set_user_version(80);
    }
    FixedClock clock(1765789200000); // 2025-12-15
    Preferences preferences(preferences_file(directory.path()));
    AuditLog audit(audit_store_file(directory.path()), clock);
    StoreHost stores(store_file(directory.path()), clock, [](const Change&) {});
    ManualTicker ticker;
    Scheduler scheduler(ticker);
    {
        StoreSafety safety(directory.path(), preferences, audit, clock, scheduler);
        safety.open_store(stores);
        // Waits for the upgrade rather than failing.
        EXPECT_EQ(stores.store().get("clients", "a")->at("contacts")[0]["name"], "Jo");
        EXPECT_TRUE(preferences.get(upgrade_marker_key));
    }
    EXPECT_TRUE(std::filesystem::exists(pre_upgrade_store_file(directory.path())));
    EXPECT_TRUE(std::filesystem::exists(daily_copies_directory(directory.path()) / "brindle-2025-12-15.db"));
    auto events = audit.newest(0, 10);
    ASSERT_EQ(events.size(), 2u);
    std::set<std::string> actions{events[0].action, events[1].action};
    EXPECT_EQ(actions, (std::set<std::string>{"upgrade.snapshot", "backup.dailyCopy"}));
}

// The copy of the day the program starts is made at once; the hourly check of the scheduler makes the
// next day's once the time passes midnight, and no more that day.
TEST(StoreSafety, MakesTheCopyOfANewDayOnceTheTickerPassesMidnight) {
    using std::chrono::hours;
    constexpr Instant hour = 60 * 60 * 1000;
    constexpr Instant half_past_eleven = 1765841400000; // 2025-12-15T23:30 in London
    testing::TemporaryDirectory directory;
    FixedClock store_clock(half_past_eleven);
    FixedClock clock(half_past_eleven); // the one StoreSafety reads: the test moves it
    Preferences preferences(preferences_file(directory.path()));
    AuditLog audit(audit_store_file(directory.path()), store_clock);
    StoreHost stores(store_file(directory.path()), store_clock, [](const Change&) {});
    ManualTicker ticker;
    Scheduler scheduler(ticker);
    auto copies = daily_copies_directory(directory.path());
    // Copies are made on a thread of their own: waits for one to appear (stopping would leave a copy
    // asked for but not yet started).
    auto made = [&copies](const char* name) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!std::filesystem::exists(copies / name) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::filesystem::exists(copies / name);
    };
    {
        StoreSafety safety(directory.path(), preferences, audit, clock, scheduler);
        safety.open_store(stores);
        EXPECT_TRUE(made("brindle-2025-12-15.db"));
        clock.set(half_past_eleven + hour);
        ticker.advance(hours(1));
        EXPECT_TRUE(made("brindle-2025-12-16.db")) << "no copy in the first hour of the new day";
        clock.set(half_past_eleven + 2 * hour);
        ticker.advance(hours(1));
    }
    auto events = audit.newest(0, 10);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].action, "backup.dailyCopy");
    EXPECT_EQ(events[0].detail, (Json{{"file", "backups/brindle-2025-12-16.db"}}));
    EXPECT_EQ(events[1].detail, (Json{{"file", "backups/brindle-2025-12-15.db"}}));
}

} // namespace brindle
