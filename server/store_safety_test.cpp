/*
 * Checks the upgrade overlay switch on the real page shell, then runs a whole upgrade on files in
 * a temporary directory. The second test writes an old store by hand, lets StoreSafety open it on
 * its own thread and asks for the store at once. The results on disk and in the audit log are
 * checked after StoreSafety is destroyed, since its destructor joins the threads that write them.
 */
#include "core/audit/audit_log.h"
#include "core/exchange/backup.h"
#include "core/store/data_directory.h"
#include "core/store/pre_upgrade.h"
#include "core/store/preferences.h"
#include "core/store/schema.h"
#include "server/assets.h"
#include "server/store_host.h"
#include "server/store_safety.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>
#include <set>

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
        // The old document has a contactName and no contacts list, so finding "Jo" in contacts[0]
        // below shows that the upgrade rewrote it.
        db.exec(
            R"(INSERT INTO clients (id, doc, name) VALUES ('a', '{"id":"a","name":"Acme","contactName":"Jo"}', 'Acme'))");
        db.set_user_version(80);
    }
    FixedClock clock(1765789200000); // 2025-12-15
    Preferences preferences(preferences_file(directory.path()));
    AuditLog audit(audit_store_file(directory.path()), clock);
    StoreHost stores(store_file(directory.path()), clock, [](const Change&) {});
    {
        // Lives in an inner scope so that the snapshot, the daily copy and both audit entries are
        // finished when it closes.
        StoreSafety safety(directory.path(), preferences, audit, clock);
        safety.open_store(stores);
        // Waits for the upgrade rather than failing.
        EXPECT_EQ(stores.store().get("clients", "a")->at("contacts")[0]["name"], "Jo");
        EXPECT_TRUE(preferences.get(upgrade_marker_key));
    }
    EXPECT_TRUE(std::filesystem::exists(pre_upgrade_store_file(directory.path())));
    EXPECT_TRUE(std::filesystem::exists(daily_copies_directory(directory.path()) / "brindle-2025-12-15.db"));
    auto events = audit.newest(0, 10);
    ASSERT_EQ(events.size(), 2u);
    // A set, because the order of the two events is not part of what is tested.
    std::set<std::string> actions{events[0].action, events[1].action};
    EXPECT_EQ(actions, (std::set<std::string>{"upgrade.snapshot", "backup.dailyCopy"}));
}

} // namespace brindle
