// A store of a gigabyte (receipts) pushed by one server through the fake Drive and pulled by another,
// with the process's peak memory flat: the push exports to a file and uploads it in pieces, the pull
// downloads to a file and imports it as it reads. SYNC_LARGE_RECEIPTS sets another number of 10 MB
// receipts.

#include "core/google/drive_client.h"
#include "server/testing/live_server.h"
#include "tests/fakes/fake_google_service.h"
#include "tests/support/peak_memory.h"

#include <chrono>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace brindle {

namespace {

using testing::LiveServer;

bool synced(const LiveServer& server) {
    return !Json::parse(server.get("/api/sync").body)["lastSyncedAt"].is_null();
}

// A long transfer ends on its own time; the bound only keeps a broken run from hanging.
bool eventually(const std::function<bool()>& done) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

} // namespace

TEST(SyncLarge, AGigabyteStoreGoesUpAndComesDownInFlatMemory) {
    int receipts = 100;
    if (const char* wanted = std::getenv("SYNC_LARGE_RECEIPTS"))
        receipts = std::stoi(wanted);
    constexpr std::size_t receipt_bytes = 10 * 1024 * 1024;
    // Each store with its journal, the export, Drive's copy and the download.
    auto needed = static_cast<std::uintmax_t>(receipts) * receipt_bytes * 7;
    auto free = std::filesystem::space(std::filesystem::temp_directory_path()).available;
    if (free < needed)
        GTEST_SKIP() << "needs " << (needed >> 20) << " MB of free disk, " << (free >> 20) << " MB free";

    testing::FakeGoogleService google;
    std::string token = google.grant_access_token();
    std::int64_t before = 0;
    auto device = [&](const std::string& label, bool with_receipts) {
        return std::make_unique<LiveServer>(
            [&](Store& store) {
                store.put("connections", Json{{"id", "google"}, {"email", "me@example.test"}});
                for (int i = 0; with_receipts && i < receipts; ++i) {
                    std::string receipt =
                        "data:image/jpeg;base64," + std::string(receipt_bytes, 'A' + i % 26);
                    store.put("expenses", Json{{"id", "e" + std::to_string(1000 + i)},
                                               {"date", instant_value(LiveServer::march_6_2025)},
                                               {"description", "Receipt " + std::to_string(i)},
                                               {"amountInPence", 100 + i},
                                               {"category", "office"},
                                               {"receiptDataUrl", std::move(receipt)}});
                }
                testing::reset_peak_resident_bytes();
                before = testing::peak_resident_bytes();
            },
            [&](ServerOptions& options) {
                options.sync_drive = std::make_shared<DriveClient>(
                    std::make_shared<CurlTransport>(), google.config(), [token] { return token; });
                options.device_label = label;
            });
    };

    auto desktop = device("Desktop", true);
    std::int64_t start = before;
    ASSERT_TRUE(eventually([&] { return synced(*desktop); })) << desktop->get("/api/sync").body;
    auto laptop = device("Web", false);
    ASSERT_TRUE(eventually([&] { return synced(*laptop); })) << laptop->get("/api/sync").body;
    std::int64_t growth = testing::peak_resident_bytes() - start;

    Json last = Json::parse(laptop->get("/api/expenses/e" + std::to_string(1000 + receipts - 1)).body);
    EXPECT_EQ(last["form"].value("receiptDataUrl", "").size(),
              receipt_bytes + 23); // with "data:image/jpeg;base64,"
    // Two servers in this process, each within what a restore of the same size may take. (Seen: 90 MB
    // for a store of 50 MB, 160 MB for 200 MB and the same for 1 GB.)
    EXPECT_LT(growth, 2 * 150 * 1024 * 1024) << "the peak grew by " << (growth >> 20) << " MB";
}

} // namespace brindle
