/*
 * Runs the Drive backup routes of a live server against a fake Google service. Long work is
 * answered with a job or goes on after the answer, so the tests poll the job, the files in the
 * fake drive or the sync state until the expected end is reached. One test makes a backup, locks
 * it, changes the data and restores it; the other plants an upgrade marker before the server
 * starts and waits for the backup that follows.
 */
#include "core/google/drive_client.h"
#include "core/store/data_directory.h"
#include "core/store/preferences.h"
#include "server/testing/live_server.h"
#include "tests/fakes/fake_google_service.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace brindle {
namespace {

using testing::LiveServer;

// Polls every 20 ms for about 30 seconds. The condition is tried before the clock is read, so it
// runs at least once, and false means that time ran out.
bool eventually(const std::function<bool()>& done) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class DriveBackupRoutes : public ::testing::Test {
  protected:
    // Starts a server whose store already holds a Google connection and one client. `prepare` gets
    // the data directory while the options are being set, for files that must exist before the
    // server starts. The options function refers to `prepare` and so has to run before this
    // returns, whereas the token is copied into the drive client's function, which is called
    // later.
    std::unique_ptr<LiveServer> start(const std::function<void(const std::filesystem::path&)>& prepare = {}) {
        std::string token = google.grant_access_token();
        return std::make_unique<LiveServer>(
            [](Store& store) {
                store.put("connections", Json{{"id", "google"}, {"email", "me@example.test"}});
                store.put("clients", Json{{"id", "c1"}, {"name", "Acme"}});
            },
            [&, token](ServerOptions& options) {
                options.sync_drive = std::make_shared<DriveClient>(
                    std::make_shared<CurlTransport>(), google.config(), [token] { return token; });
                if (prepare)
                    prepare(options.data_directory);
            });
    }
    // Follows a job to its end; answers its last state.
    static Json finished(LiveServer& server, const testing::RawAnswer& started) {
        EXPECT_EQ(started.status, 202) << started.body;
        std::string id = Json::parse(started.body)["job"]["id"];
        Json state;
        // Anything but "running" counts as the end, a failure or a reply without a status
        // included, so callers check the status themselves.
        EXPECT_TRUE(eventually([&] {
            state = Json::parse(server.get("/api/jobs/" + id).body);
            return state.value("status", "") != "running";
        }));
        return state;
    }
    // The sync file lies in the same drive, so backups are picked out by the start of their name.
    std::vector<Json> backups_in_drive() {
        std::vector<Json> found;
        for (const Json& file : google.drive_files())
            if (file["name"].get<std::string>().starts_with("brindle-backup-"))
                found.push_back(file);
        return found;
    }

    // A member of the fixture, so it outlives the server that each test holds as a local variable.
    testing::FakeGoogleService google;
};

TEST_F(DriveBackupRoutes, ABackupIsMadeListedLockedAndRestoredWithTheConnectionKeptAndTheDataPushed) {
    auto server = start();
    Json made = finished(*server, server->request("POST", "/api/drive-backups"));
    ASSERT_EQ(made["status"], "succeeded") << made.dump();
    Json listed = Json::parse(server->get("/api/drive-backups").body)["backups"];
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["backupNumber"], 1);
    EXPECT_EQ(listed[0]["locked"], false);
    std::string id = listed[0]["id"];

    EXPECT_EQ(
        server->request("POST", "/api/drive-backups/" + id + "/lock", R"({"locked":true,"number":1})").status,
        200);
    EXPECT_EQ(Json::parse(server->get("/api/drive-backups").body)["backups"][0]["locked"], true);

    // This client is added after the backup, so the restore has something to undo. The save
    // carries the lease ticket, and the lease is given back before the restore starts.
    std::string ticket = Json::parse(server->request("POST", "/api/lease/acquire").body).value("ticket", "");
    auto added =
        server->request("POST", "/api/clients",
                        Json{{"name", "Later"},
                             {"contacts", Json::array()},
                             {"rates", Json::array({Json{{"description", "Standard"}, {"amount", "50"}}})},
                             {"items", Json::array()},
                             {"cycle", Json::object()}}
                            .dump(),
                        "X-Brindle-Lease: " + ticket + "\r\n");
    ASSERT_EQ(added.status, 200) << added.body;
    server->request("POST", "/api/lease/release", Json{{"ticket", ticket}}.dump());
    // `listed` was read before the backup was locked, so this also needs the earlier modified time
    // to be still accepted after locking.
    Json restored = finished(
        *server, server->request("POST", "/api/drive-backups/" + id + "/restore",
                                 Json{{"number", 1}, {"modifiedTime", listed[0]["modifiedTime"]}}.dump()));
    ASSERT_EQ(restored["status"], "succeeded") << restored.dump();
    Json clients = Json::parse(server->get("/api/clients").body);
    EXPECT_EQ(clients.dump().find("Later"), std::string::npos) << clients.dump();
    EXPECT_NE(clients.dump().find("Acme"), std::string::npos);
    EXPECT_TRUE(Json::parse(server->get("/api/sync").body).contains("line")); // still connected

    // The safety snapshot, then the restored data pushed with the backup as its baseline.
    EXPECT_EQ(backups_in_drive().size(), 2u);
    // The push may still be under way when the restore job ends, so its file is waited for. The
    // name is compared first, so the properties are read from the sync file alone. The baseline is
    // JSON held as text, which is why a piece of it is searched for.
    ASSERT_TRUE(eventually([&] {
        for (const Json& file : google.drive_files())
            if (file["name"] == "brindle-sync.json" &&
                file["appProperties"].value("baseline", "").find("\"backupNumber\":1") != std::string::npos)
                return true;
        return false;
    }));
    ASSERT_TRUE(
        eventually([&] { return !Json::parse(server->get("/api/sync").body)["lastSyncedAt"].is_null(); }));
}

TEST_F(DriveBackupRoutes, AfterAnUpgradeTheFirstScreenStartsALockedBackup) {
    auto server = start([](const std::filesystem::path& directory) {
        Preferences(preferences_file(directory))
            .set("brindle.upgrade.completed",
                 R"({"fromVersion":8,"toVersion":9,"timestamp":"2025-03-05T09:07:04.123Z"})");
    });
    EXPECT_EQ(server->request("POST", "/api/upgrade/marker").status, 200);
    ASSERT_TRUE(eventually([&] { return backups_in_drive().size() == 1; }));
    Json file = backups_in_drive()[0];
    EXPECT_EQ(file["appProperties"]["description"], "Auto: upgraded v8 → v9");
    // In the drive's properties the lock is the text "true", while the list of backups gives it as
    // a boolean.
    EXPECT_EQ(file["appProperties"]["locked"], "true");
}

} // namespace
} // namespace brindle
