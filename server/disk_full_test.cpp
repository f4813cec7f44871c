#include "server/testing/live_server.h"
#include "tests/support/full_disk.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace brindle {

// A save the disk has no room for says so, and leaves the store as it was.
TEST(DiskFull, ASaveThatFindsNoRoomAnswers507AndChangesNothing) {
    testing::FullDisk disk;
    testing::LiveServer server;
    std::string ticket = Json::parse(server.request("POST", "/api/lease/acquire").body).value("ticket", "");
    Json form{{"name", "Acme"},
              {"contacts", Json::array()},
              {"rates", Json::array({Json{{"description", "Standard"}, {"amount", "50"}}})},
              {"items", Json::array()},
              {"cycle", Json::object()}};
    std::string lease = "X-Brindle-Lease: " + ticket + "\r\n";

    testing::FullDisk::full = true;
    auto refused = server.request("POST", "/api/clients", form.dump(), lease);
    testing::FullDisk::full = false;
    EXPECT_EQ(refused.status, 507) << refused.body;
    Json error = Json::parse(refused.body, nullptr, false);
    EXPECT_EQ(error.dump().find("Not enough disk space to save. Nothing was changed.") != std::string::npos,
              true)
        << refused.body;
    EXPECT_EQ(Json::parse(server.get("/api/clients").body)["clients"].size(), 0u);

    // With room again, the same save goes through.
    EXPECT_EQ(server.request("POST", "/api/clients", form.dump(), lease).status, 200);
    EXPECT_EQ(Json::parse(server.get("/api/clients").body)["clients"].size(), 1u);
}

} // namespace brindle
