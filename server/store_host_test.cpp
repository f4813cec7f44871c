#include "server/store_host.h"

#include "core/store/sqlite.h"
#include "server/api.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>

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
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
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

} // namespace brindle
