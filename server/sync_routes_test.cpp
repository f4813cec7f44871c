#include "core/sync/testing/fake_drive.h"
#include "server/testing/live_server.h"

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

} // namespace brindle
