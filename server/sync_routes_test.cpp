#include "core/google/drive_client.h"
#include "core/sync/testing/fake_drive.h"
#include "server/testing/live_server.h"
#include "tests/fakes/fake_google_service.h"

#include <chrono>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace brindle {

namespace {

using testing::FakeDrive;
using testing::LiveServer;

// Two installations of one account: their own data directories, one Drive.
class TwoDevices : public ::testing::Test {
  protected:
    std::shared_ptr<FakeDrive> drive = std::make_shared<FakeDrive>();

    std::unique_ptr<LiveServer> device(const std::string& label, const std::string& client) {
        return std::make_unique<LiveServer>(
            [client](Store& store) {
                store.put("connections", Json{{"id", "google"}, {"email", "me@example.test"}});
                store.put("clients", Json{{"id", client}, {"name", client}});
            },
            [this, label](ServerOptions& options) {
                options.sync_drive = drive;
                options.device_label = label;
            });
    }
    static Json sync_of(const LiveServer& server) { return Json::parse(server.get("/api/sync").body); }
    static std::vector<std::string> clients_of(const LiveServer& server) {
        std::vector<std::string> names;
        Json answer = Json::parse(server.get("/api/clients").body);
        for (const auto& client : answer["clients"])
            names.push_back(client["name"].get<std::string>());
        return names;
    }

  public:
    // Background work ends on its own time; the bound only keeps a broken run from hanging.
    static bool eventually(const std::function<bool()>& done) {
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

  protected:
    static std::string ticket_from(const LiveServer& server, const char* expected) {
        Json answer = Json::parse(server.request("POST", "/api/lease/acquire").body);
        EXPECT_EQ(answer["result"], expected);
        return answer.value("ticket", "");
    }
};

} // namespace

TEST_F(TwoDevices, TheFirstPushesTheSecondPullsAndTheLeaseKeepsThemApart) {
    auto desktop = device("Desktop", "Made on the desktop");
    ASSERT_TRUE(eventually([&] { return !sync_of(*desktop)["lastSyncedAt"].is_null(); }));
    ASSERT_TRUE(drive->sync_file());
    EXPECT_EQ(drive->sync_file()->app_properties.at("pushedBy"), "Desktop");

    // The second device has never pulled: its own data gives way to the shared data.
    auto laptop = device("Web", "Made on the laptop");
    ASSERT_TRUE(eventually([&] { return !sync_of(*laptop)["lastSyncedAt"].is_null(); }));
    EXPECT_EQ(clients_of(*laptop), std::vector<std::string>{"Made on the desktop"});
    Json line = sync_of(*laptop)["line"];
    EXPECT_TRUE(line.get<std::string>().starts_with("Last synced")) << line;
    EXPECT_NE(line.get<std::string>().find("from Desktop"), std::string::npos) << line;

    std::string ticket = ticket_from(*desktop, "acquired");
    ticket_from(*laptop, "held-by-other");
    Json client{{"name", "Added under the lease"},
                {"contacts", Json::array()},
                {"rates", Json::array({Json{{"description", "Standard"}, {"amount", "50"}}})},
                {"items", Json::array()},
                {"cycle", Json::object()}};
    EXPECT_EQ(
        desktop->request("POST", "/api/clients", client.dump(), "X-Brindle-Lease: " + ticket + "\r\n").status,
        200);
    desktop->request("POST", "/api/lease/release", Json{{"ticket", ticket}}.dump());

    // Given back, the lease goes to the laptop, after the desktop's push.
    ASSERT_TRUE(eventually([&] { return drive->files("brindle-lease.json").empty(); }));
    std::string laptop_ticket = ticket_from(*laptop, "acquired");
    EXPECT_FALSE(laptop_ticket.empty());
    auto pushed = drive->sync_file();
    ASSERT_TRUE(pushed);
    EXPECT_NE(pushed->content.find("Added under the lease"), std::string::npos);
}

// The same through Drive's own API, as the fake Google service speaks it: a store too large for one
// request (Drive takes at most 5 MB so) goes up in pieces and comes down whole.
TEST(TwoDevicesThroughDrive, AStoreLargerThanOneUploadSyncs) {
    testing::FakeGoogleService google;
    std::string token = google.grant_access_token();
    std::string receipt = "data:image/jpeg;base64," + std::string(7 * 1024 * 1024, 'A');
    auto device = [&](const std::string& label, bool with_receipt) {
        return std::make_unique<LiveServer>(
            [&](Store& store) {
                store.put("connections", Json{{"id", "google"}, {"email", "me@example.test"}});
                if (with_receipt)
                    store.put("expenses", Json{{"id", "e1"},
                                               {"date", instant_value(LiveServer::march_6_2025)},
                                               {"description", "Printer"},
                                               {"amountInPence", 12000},
                                               {"category", "office"},
                                               {"receiptDataUrl", receipt}});
            },
            [&](ServerOptions& options) {
                options.sync_drive = std::make_shared<DriveClient>(
                    std::make_shared<CurlTransport>(), google.config(), [token] { return token; });
                options.device_label = label;
            });
    };
    auto synced = [](const LiveServer& server) {
        return !Json::parse(server.get("/api/sync").body)["lastSyncedAt"].is_null();
    };

    auto desktop = device("Desktop", true);
    ASSERT_TRUE(TwoDevices::eventually([&] { return synced(*desktop); })) << desktop->get("/api/sync").body;
    auto laptop = device("Web", false);
    ASSERT_TRUE(TwoDevices::eventually([&] { return synced(*laptop); })) << laptop->get("/api/sync").body;
    Json expense = Json::parse(laptop->get("/api/expenses/e1").body);
    std::string pulled = expense["form"].value("receiptDataUrl", "");
    EXPECT_EQ(pulled.size(), receipt.size());
    EXPECT_TRUE(pulled == receipt); // not printed: megabytes

    // One file in Drive: the sync file, sent in pieces.
    Json files = google.drive_files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]["name"], "brindle-sync.json");
}

} // namespace brindle
