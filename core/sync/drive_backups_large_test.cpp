// A store of a gigabyte (receipts) backed up to the fake Drive and restored from it, with the
// process's peak memory flat: the backup exports to a file and uploads it in pieces, the restore
// downloads to a file, snapshots, and imports as it reads. BACKUP_LARGE_RECEIPTS sets another number
// of 10 MB receipts.

#include "core/audit/audit_log.h"
#include "core/google/drive_client.h"
#include "core/store/store.h"
#include "core/sync/drive_backups.h"
#include "tests/fakes/fake_google_service.h"
#include "tests/support/peak_memory.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>

namespace brindle {

TEST(DriveBackupsLarge, AGigabyteStoreIsBackedUpAndRestoredInFlatMemory) {
    int receipts = 100;
    if (const char* wanted = std::getenv("BACKUP_LARGE_RECEIPTS"))
        receipts = std::stoi(wanted);
    constexpr std::size_t receipt_bytes = 10 * 1024 * 1024;
    // The store with its journal, the export, Drive's backup and snapshot, the download and the
    // restore's local safety copy.
    auto needed = static_cast<std::uintmax_t>(receipts) * receipt_bytes * 8;
    auto free = std::filesystem::space(std::filesystem::temp_directory_path()).available;
    if (free < needed)
        GTEST_SKIP() << "needs " << (needed >> 20) << " MB of free disk, " << (free >> 20) << " MB free";

    testing::FakeGoogleService google;
    std::string token = google.grant_access_token();
    testing::TemporaryDirectory directory;
    FixedClock clock(1'767'225'600'000);
    auto store = Store::open(directory / "brindle.db", clock);
    AuditLog audit(directory / "audit.db", clock);
    store->put("connections", Json{{"id", "google"}, {"email", "me@example.test"}});
    for (int i = 0; i < receipts; ++i)
        store->put("expenses", Json{{"id", "e" + std::to_string(1000 + i)},
                                    {"date", "2025-03-06"},
                                    {"description", "Receipt " + std::to_string(i)},
                                    {"amountInPence", 100 + i},
                                    {"category", "office"},
                                    {"receiptDataUrl",
                                     "data:image/jpeg;base64," + std::string(receipt_bytes, 'A' + i % 26)}});
    DriveClient drive(std::make_shared<CurlTransport>(), google.config(), [token] { return token; });
    DriveBackups backups(drive, audit, directory.path());
    testing::reset_peak_resident_bytes();
    std::int64_t start = testing::peak_resident_bytes();

    std::string id = backups.create(*store, {});
    store->put("expenses", Json{{"id", "later"}, {"date", "2025-03-07"}, {"amountInPence", 1}});
    backups.restore(*store, id, {});
    std::int64_t growth = testing::peak_resident_bytes() - start;

    EXPECT_FALSE(store->get("expenses", "later"));
    auto last = store->get("expenses", "e" + std::to_string(1000 + receipts - 1));
    ASSERT_TRUE(last);
    EXPECT_EQ((*last)["receiptDataUrl"].get<std::string>().size(), receipt_bytes + 23);
    // As a sync of the same size (seen there: 160 MB for 200 MB and for 1 GB).
    EXPECT_LT(growth, 150 * 1024 * 1024) << "the peak grew by " << (growth >> 20) << " MB";
}

} // namespace brindle
