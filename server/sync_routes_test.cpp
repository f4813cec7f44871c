#include "core/google/drive_client.h"
#include "core/store/store_copy.h"
#include "core/sync/testing/fake_drive.h"
#include "server/testing/live_server.h"
#include "tests/fakes/fake_google_service.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace brindle {

namespace {

using testing::FakeDrive;
using testing::LiveServer;

// Two installations of one account: their own data directories, one Drive.
class TwoDevices : public ::testing::Test {
  protected:
    // Both servers of a test get this same object, so a file one of them uploads is there for the
    // other to find. Each test has a fixture of its own and so starts with an empty Drive.
    std::shared_ptr<FakeDrive> drive = std::make_shared<FakeDrive>();

    // Seeds one client named after its own id, so a list of client names tells whose data a store
    // holds. Both devices get the same connection row, which makes them one account. The callbacks
    // hold their strings by value and don't depend on the arguments outliving this call.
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
    // The tests read "lastSyncedAt" from this answer: it is null until the server has synced once.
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
        // A steady clock keeps the bound at 30 seconds even if the system time is changed. The
        // condition is tested before the deadline, so one that already holds returns without
        // sleeping; it is called again about every 20 ms and must bear repeating.
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

  protected:
    // Really asks for the lease: after "acquired" the server holds it until the ticket is given
    // back. An answer without a ticket, as a refusal may be, gives an empty string, and an
    // unexpected result is recorded without ending the test.
    static std::string ticket_from(const LiveServer& server, const char* expected) {
        Json answer = Json::parse(server.request("POST", "/api/lease/acquire").body);
        EXPECT_EQ(answer["result"], expected);
        return answer.value("ticket", "");
    }
};

} // namespace

TEST_F(TwoDevices, TheFirstPushesTheSecondPullsAndTheLeaseKeepsThemApart) {
    auto desktop = device("Desktop", "Made on the desktop");
    // The laptop may be created only after this wait. Started together, either device could be the
    // first to push.
    ASSERT_TRUE(eventually([&] { return !sync_of(*desktop)["lastSyncedAt"].is_null(); }));
    ASSERT_TRUE(drive->sync_file());
    EXPECT_EQ(drive->sync_file()->app_properties.at("pushedBy"), "Desktop");

    // The second device has never pulled: its own data gives way to the shared data.
    auto laptop = device("Web", "Made on the laptop");
    ASSERT_TRUE(eventually([&] { return !sync_of(*laptop)["lastSyncedAt"].is_null(); }));
    // Comparing the whole list shows that the laptop's own client is gone: a merge would leave two
    // names.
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
    // The ticket goes along as a raw header line, so the string has to bring its own line ending.
    EXPECT_EQ(
        desktop->request("POST", "/api/clients", client.dump(), "X-Brindle-Lease: " + ticket + "\r\n").status,
        200);
    // Nothing is concluded from this answer. The wait that follows looks for the lease file to
    // leave Drive, since the laptop could still be refused while it is there.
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
    // Declared before the devices, so it is destroyed after them and still answers while they shut
    // down.
    testing::FakeGoogleService google;
    std::string token = google.grant_access_token();
    // 7 * 1024 * 1024 characters and the 23 of the prefix make 7,340,055 bytes, well over the 5 MB
    // limit before the rest of the store is counted.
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
                // The real client and transport are used here, pointed at the fake service by its
                // configuration, so the upload in pieces is exercised over HTTP rather than
                // replaced by a fake Drive object.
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
    // Compared first because a failure here prints two numbers, which tell a cut-off receipt from
    // a corrupted one.
    EXPECT_EQ(pulled.size(), receipt.size());
    EXPECT_TRUE(pulled == receipt); // not printed: megabytes

    // One file in Drive: the sync file, sent in pieces.
    Json files = google.drive_files();
    // Stops the test on another count, as the next line indexes the list. A single file also shows
    // that the laptop added none of its own.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]["name"], "brindle-sync.json");
}

// A copy kept before a pull is listed and restored by a job under its plain name only; the copy itself
// stays, the store is replaced and the audit log tells which copy it came from.
TEST(KeptCopies, AreListedAndOneRestoresByAJobWithItsOwnAuditEvent) {
    LiveServer server([](Store& store) {
        store.put("clients",
                  Json{{"id", "now"}, {"name", "Pulled from the other device"}, {"contacts", Json::array()}});
    });
    const std::string name = "brindle-before-sync-pull-2025-03-05-181502.db";
    {
        // The copy is made from a genuine store, since the restore has to read it. The store is
        // declared after its directory and so is closed before the directory is removed.
        brindle::testing::TemporaryDirectory elsewhere;
        FixedClock clock{LiveServer::march_6_2025};
        auto kept = Store::open(elsewhere / "brindle.db", clock);
        kept->put("clients", Json{{"id", "mine"}, {"name", "Never pushed"}, {"contacts", Json::array()}});
        copy_store_file(kept->file(), server.data_directory() / name);
    }
    // A decoy with the same time but another prefix; the listing below must leave it out.
    std::ofstream(server.data_directory() / "brindle-before-restore-2025-03-05-181502.db") << "not kept";
    auto clients = [&] {
        std::vector<std::string> names;
        Json list = Json::parse(server.get("/api/clients").body);
        for (const auto& client : list["clients"])
            names.push_back(client["name"].get<std::string>());
        return names;
    };
    // Returns the job as last seen. The result of the wait is dropped: a job that never ends comes
    // back as "running" and fails the caller's check of its status.
    auto follow = [&](const testing::RawAnswer& started) {
        EXPECT_EQ(started.status, 202) << started.body;
        Json job = Json::parse(started.body, nullptr, false).value("job", Json::object());
        TwoDevices::eventually([&] {
            job = Json::parse(server.get("/api/jobs/" + job["id"].get<std::string>()).body);
            return job["status"] != "running";
        });
        return job;
    };

    Json listed = Json::parse(server.get("/api/sync/kept-copies").body);
    ASSERT_EQ(listed["copies"].size(), 1u) << listed;
    EXPECT_EQ(listed["copies"][0]["name"], name);
    // The date comes from the file name: 2025-03-05-181502 is shown without its seconds.
    EXPECT_EQ(listed["copies"][0]["date"], "5 Mar 2025, 18:15");
    EXPECT_EQ(listed["copies"][0]["size"], std::filesystem::file_size(server.data_directory() / name));

    // Refused before any job starts: without the typed word, or with a name that is not a kept copy's.
    for (const Json& body : {Json{{"name", name}}, Json{{"name", "../" + name}, {"confirm", "RESTORE"}},
                             Json{{"name", "brindle.db"}, {"confirm", "RESTORE"}}}) {
        // The first body has a good name but no typed word, the other two have the word but a bad
        // name, so each refusal has a single cause.
        auto refused = server.request("POST", "/api/sync/kept-copy/restore", body.dump());
        EXPECT_EQ(refused.status, 400) << body << refused.body;
    }
    // One second off the existing copy's name: well formed, so a job starts (202), and the absence
    // of the file shows only as the job's failure. The store must be unchanged after it.
    Json missing = follow(server.request(
        "POST", "/api/sync/kept-copy/restore",
        Json{{"name", "brindle-before-sync-pull-2025-03-05-181503.db"}, {"confirm", "RESTORE"}}.dump()));
    EXPECT_EQ(missing["status"], "failed");
    EXPECT_EQ(missing["error"]["message"], "This copy is no longer in the data directory.");
    EXPECT_EQ(clients(), std::vector<std::string>{"Pulled from the other device"});

    Json restored = follow(server.request("POST", "/api/sync/kept-copy/restore",
                                          Json{{"name", name}, {"confirm", "RESTORE"}}.dump()));
    ASSERT_EQ(restored["status"], "succeeded") << restored;
    EXPECT_EQ(restored["kind"], "restore");
    EXPECT_EQ(restored["phase"], "Replacing your data");
    EXPECT_EQ(restored["result"]["counts"]["clients"], 1);
    // The pulled client is gone as well, so the restore replaced the store instead of adding to
    // it.
    EXPECT_EQ(clients(), std::vector<std::string>{"Never pushed"});
    EXPECT_TRUE(std::filesystem::exists(server.data_directory() / name));

    // Only the first event is read, so the restore's own event has to head the list.
    Json event = Json::parse(server.get("/api/audit").body)["events"][0];
    EXPECT_EQ(event["label"], "Restored the copy kept before a sync");
    EXPECT_EQ(event["headline"][0], (Json::array({"keptCopy", name}))) << event;
    // No document of the restore is left in the data directory.
    for (const auto& item : std::filesystem::directory_iterator(server.data_directory()))
        EXPECT_FALSE(item.path().extension() == ".json" &&
                     item.path().filename().string().starts_with("kept"))
            << item.path();
}

} // namespace brindle
