/*
 * Runs DriveBackups against a fake Google service, with a Store and an AuditLog in a temporary
 * directory and a fixed clock. A test puts files into Drive with seed or through create, calls the
 * operation under test, and then reads the outcome from the returned values, from the files the
 * fake holds and from the audit events. The fake outlives a single test, so the fixture resets it
 * and takes a new token before each one. Refusals by Drive are arranged with fake().fail just
 * ahead of the call that should meet them.
 */
#include "core/audit/audit_log.h"
#include "core/base/failure.h"
#include "core/exchange/export_document.h"
#include "core/google/drive_client.h"
#include "core/store/store.h"
#include "core/sync/drive_backups.h"
#include "tests/fakes/fake_google_service.h"
#include "tests/support/temporary_directory.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace brindle {
namespace {

using testing::FakeGoogleService;

constexpr Instant start_time = 1'767'225'600'000; // 2026-01-01T00:00:00Z

// Built on first use and shared by the whole test program, so whatever one test leaves in it stays
// until the next fixture resets it.
FakeGoogleService& fake() {
    static FakeGoogleService service;
    return service;
}

// An empty result means the action completed, so comparing with an expected message also fails
// when nothing was thrown. Exceptions other than Failure pass through to the test framework.
std::string failure_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
}

// Holds for 0 to 99 only: 7 gives "07" and 30 gives "30", while 100 would start with the character
// after '9'.
std::string two_digits(int value) {
    return std::string(1, char('0' + value / 10)) + char('0' + value % 10);
}

class DriveBackupsTest : public ::testing::Test {
  protected:
    DriveBackupsTest()
        : store(Store::open(directory / "brindle.db", clock)), audit(directory / "audit.db", clock),
          drive(std::make_shared<CurlTransport>(), fake().config(), [this] { return token; },
                {.first_wait = std::chrono::milliseconds(10)}),
          backups(drive, audit, directory.path()) {
        fake().reset();
        // The function given to `drive` reads `token` each time it is called, so a value set here,
        // after `drive` was built, still reaches it.
        token = fake().grant_access_token();
        // The backup calls need this record: without it a list fails with "Not connected to
        // Google", as EveryFailureHasItsText shows.
        store->put("connections", Json{{"id", "google"}, {"email", "me@example.test"}});
        store->put("clients", Json{{"id", "c1"}, {"name", "Acme"}});
    }

    // A backup file put straight into Drive, modified at minute `minute` of a day in 2025.
    std::string seed(int minute, AppProperties properties, std::string content = "{}") {
        Json props = Json::object();
        for (const auto& [key, value] : properties)
            props[key] = value;
        // The minute goes into both the name and the modified time, so a larger minute means a
        // newer file: seed(30) is newer than seed(5).
        return fake().control("drive/create",
                              {{"name", "brindle-backup-" + two_digits(minute) + ".json"},
                               {"appProperties", props},
                               {"content", content},
                               {"modifiedTime", "2025-03-05T14:" + two_digits(minute) + ":00.000Z"}})["id"];
    }
    // Asks the fake directly rather than DriveBackups, so a test sees what Drive really holds. An
    // empty result means the file is gone.
    std::optional<Json> file(const std::string& id) {
        for (const Json& each : fake().drive_files())
            if (each["id"] == id)
                return each;
        return std::nullopt;
    }
    // A missing file and a missing property both give "", so use `file` where the difference
    // matters.
    std::string property(const std::string& id, const std::string& key) {
        auto found = file(id);
        return found ? found->value("appProperties", Json::object()).value(key, "") : "";
    }
    // Changes only the version number; the rest keeps the layout the store exports now. The
    // searched text must match exactly, without a space after the colon.
    std::string exported_with_version(int version) {
        std::string text = export_store_text(*store);
        std::string from = "\"databaseVersion\":9";
        auto at = text.find(from);
        EXPECT_NE(at, std::string::npos);
        return text.replace(at, from.size(), "\"databaseVersion\":" + std::to_string(version));
    }
    // Newest first, so front() is the event of the latest operation.
    std::vector<AuditEvent> events() { return audit.newest(0, 100); }

    // Members are built in this order: the directory and clock must come before the store and
    // audit log opened with them, and `drive` before `backups`. Destruction runs the other way, so
    // the directory goes last.
    brindle::testing::TemporaryDirectory directory;
    FixedClock clock{start_time};
    std::unique_ptr<Store> store;
    AuditLog audit;
    std::string token;
    DriveClient drive;
    DriveBackups backups;
};

// The highest number present is 7, so numbering goes on from 8 by age: minute 5 gets 8, minute 10
// gets 9 and minute 30 gets 10. The list is ordered by time and not by number, hence 10, 7, 9, 8.
TEST_F(DriveBackupsTest, UnnumberedFilesAreNumberedOldestFirstAfterTheHighestAndWrittenBack) {
    std::string a = seed(30, {});
    seed(20, {{"backupNumber", "7"}});
    std::string b = seed(10, {});
    std::string c = seed(5, {});
    auto listed = backups.list(*store);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].id, a); // newest first
    EXPECT_EQ(listed[0].backup_number, 10);
    EXPECT_EQ(listed[1].backup_number, 7);
    EXPECT_EQ(listed[2].backup_number, 9);
    EXPECT_EQ(listed[3].backup_number, 8);
    // Read from the fake's own files, so these show that the numbers reached Drive and not just
    // the returned list.
    EXPECT_EQ(property(a, "backupNumber"), "10");
    EXPECT_EQ(property(b, "backupNumber"), "9");
    EXPECT_EQ(property(c, "backupNumber"), "8");
}

TEST_F(DriveBackupsTest, ListsEveryPageAndNumbersTheNextBackupAfterAll) {
    // 105 files are more than the 100 that Drive's file list returns by default in one page.
    for (int i = 1; i <= 105; ++i)
        fake().control("drive/create", {{"name", "brindle-backup-" + std::to_string(i) + ".json"},
                                        {"appProperties", {{"backupNumber", std::to_string(i)}}},
                                        {"content", "{}"}});
    // A file that is not a backup and has no number. Were it listed, the count below would be 106
    // and the next backup would not get 106.
    fake().control("drive/create", {{"name", "brindle-sync.json"}, {"content", "{}"}});
    auto listed = backups.list(*store);
    EXPECT_EQ(listed.size(), 105u);
    std::string id = backups.create(*store, {});
    EXPECT_EQ(property(id, "backupNumber"), "106");
    EXPECT_EQ(backups.list(*store).front().backup_number, 106);
}

TEST_F(DriveBackupsTest, ABackupHoldsTheStoreWithItsPropertiesNameAndAuditRecord) {
    std::string id = backups.create(*store, {.locked = true, .description = "Before the move"});
    auto made = *file(id);
    // The fixed clock's time in ISO form, with the colons and the dot turned into hyphens.
    EXPECT_EQ(made["name"], "brindle-backup-2026-01-01T00-00-00-000Z.json");
    EXPECT_EQ(made["parents"], Json::array({"appDataFolder"}));
    // Drive keeps these properties as strings, hence "1" and "true", whereas the audit detail
    // below holds a real boolean. Comparing the whole object also rules out extra properties such
    // as autoSnapshot.
    EXPECT_EQ(made["appProperties"], (Json{{"backupNumber", "1"},
                                           {"dbVersion", "9"},
                                           {"description", "Before the move"},
                                           {"locked", "true"}}));
    EXPECT_NE(fake().drive_content(id).find("\"Acme\""), std::string::npos);
    auto event = events().front();
    EXPECT_EQ(event.action, "backup.created");
    EXPECT_EQ(event.actor, "user");
    EXPECT_EQ(event.detail["backup"], "#1");
    EXPECT_EQ(event.detail["locked"], true);
    EXPECT_EQ(event.detail["fileId"], id);
    EXPECT_EQ(event.detail["clients"], 1);
}

TEST_F(DriveBackupsTest, PruningKeepsMaxBackupsUnlockedUserBackupsAndNeverTouchesLockedOrSnapshots) {
    std::string locked = seed(1, {{"backupNumber", "1"}, {"locked", "true"}});
    std::string oldest = seed(2, {{"backupNumber", "2"}, {"locked", "false"}});
    // Marked as not locked, so only `autoSnapshot` can be what spares it from pruning.
    std::string snapshot = seed(3, {{"backupNumber", "3"}, {"locked", "false"}, {"autoSnapshot", "true"}});
    std::string middle = seed(4, {{"backupNumber", "4"}, {"locked", "false"}});
    std::string newest = seed(5, {{"backupNumber", "5"}, {"locked", "false"}});

    // Without maxBackups nothing goes; a locked backup never prunes.
    std::string unlimited = backups.create(*store, {});
    store->put("settings", Json{{"id", 1}, {"maxBackups", 3}});
    backups.create(*store, {.locked = true});
    // Five seeded files and two created ones. Four unlocked user backups (2, 4, 5 and 6) already
    // exceed the limit of 3, yet creating the locked one removed nothing.
    EXPECT_EQ(fake().drive_files().size(), 7u);

    // This one gets number 8, which makes five unlocked user backups: 2, 4, 5, 6 and 8. With a
    // limit of 3 the two oldest, 2 and 4, go.
    std::string made = backups.create(*store, {});
    for (const auto& gone : {oldest, middle})
        EXPECT_FALSE(file(gone)) << gone;
    for (const auto& kept : {locked, snapshot, newest, unlimited, made})
        EXPECT_TRUE(file(kept)) << kept;
    EXPECT_EQ(property(made, "backupNumber"), "8"); // pruned numbers still count
}

TEST_F(DriveBackupsTest, LockingWritesTheDescriptionOnlyWhenGivenAndAuditsIt) {
    std::string id = seed(1, {{"backupNumber", "4"}, {"locked", "false"}, {"description", "Kept"}});
    backups.set_lock(*store, id, true, std::nullopt, 4);
    EXPECT_EQ(property(id, "locked"), "true");
    EXPECT_EQ(property(id, "description"), "Kept");
    // Unlocking without a description leaves the stored one alone too; the next call then replaces
    // it while locking.
    backups.set_lock(*store, id, false, std::nullopt, 4);
    backups.set_lock(*store, id, true, "New words", 4);
    EXPECT_EQ(property(id, "description"), "New words");
    auto event = events().front();
    EXPECT_EQ(event.action, "backup.lockToggled");
    EXPECT_EQ(event.detail,
              (Json{{"action", "Locked"}, {"fileId", id}, {"backup", "#4"}, {"description", "New words"}}));

    // Drive's limit on one property: the refusal is the update's.
    EXPECT_EQ(failure_text([&] { backups.set_lock(*store, id, true, std::string(120, 'x'), 4); }),
              "Drive update failed: 400");
    // The key "description" has 11 characters and the value 120, together 131 bytes, over the 124
    // Drive allows for one property. The refused update leaves the earlier value in place.
    EXPECT_EQ(property(id, "description"), "New words");
}

TEST_F(DriveBackupsTest, EveryFailureHasItsText) {
    std::string id = seed(1, {{"backupNumber", "1"}});
    fake().fail({{"method", "GET"}, {"path", "/drive/v3/files"}, {"status", 500}, {"mode", "error"}});
    EXPECT_EQ(failure_text([&] { backups.list(*store); }), "Drive list failed: 500");
    fake().fail({{"method", "DELETE"}, {"status", 403}, {"mode", "error"}});
    EXPECT_EQ(failure_text([&] { backups.remove(*store, id, 1); }), "Drive delete failed: 403");
    fake().fail({{"method", "PATCH"}, {"status", 403}, {"mode", "error"}});
    EXPECT_EQ(failure_text([&] { backups.set_lock(*store, id, true, std::nullopt, 1); }),
              "Drive update failed: 403");
    // The path names this one file, so the failure is aimed at reading the backup and not at a
    // list.
    fake().fail({{"method", "GET"}, {"path", "/drive/v3/files/" + id}, {"status", 403}, {"mode", "error"}});
    EXPECT_EQ(failure_text([&] { backups.restore(*store, id, {}); }), "Drive download failed: 403");
    fake().fail({{"method", "POST"}, {"path", "/upload/drive/v3/files"}, {"status", 403}, {"mode", "error"}});
    EXPECT_EQ(failure_text([&] { backups.create(*store, {}); }), "Drive upload failed: 403");
    // The refused delete above left the file in Drive.
    EXPECT_TRUE(file(id));

    // Succeeds only because the DELETE failure set above has been used up by the first attempt.
    backups.remove(*store, id, 1);
    EXPECT_FALSE(file(id));
    EXPECT_EQ(events().front().detail, (Json{{"fileId", id}, {"backup", "#1"}}));

    // With the connection record gone, the list is refused with a text about the account instead
    // of a Drive status.
    store->write({"connections"},
                 [](Transaction& transaction) { transaction.remove("connections", "google"); });
    EXPECT_EQ(failure_text([&] { backups.list(*store); }),
              "Not connected to Google. Please connect your account first.");
}

TEST_F(DriveBackupsTest, TheSchemaGateRefusesVersionsOutsideFourToNine) {
    // The values on both sides of each limit: 3 and 10 fall just outside, 4 and 9 are the first
    // and last accepted.
    for (auto [version, refused] :
         std::vector<std::pair<int, bool>>{{3, true}, {4, false}, {9, false}, {10, true}}) {
        // Each round exports the store afresh. After version 4 has been restored, the search for
        // version 9 in the export must still succeed, so the restore has to leave the store at the
        // current version.
        std::string id =
            seed(version, {{"backupNumber", std::to_string(version)}}, exported_with_version(version));
        std::string text = failure_text([&] { backups.restore(*store, id, {}); });
        // failure_text gives "" for a restore that went through, so a non-empty text counts as a
        // refusal.
        EXPECT_EQ(!text.empty(), refused) << version << ": " << text;
        if (refused) {
            EXPECT_NE(text.find("schema v" + std::to_string(version)), std::string::npos) << text;
        }
    }
}

TEST_F(DriveBackupsTest, ARestoreSnapshotsFirstThenReplacesTheDataAndKeepsTheConnection) {
    // The backup holds only client c1 and the first email. The two changes that follow show what a
    // restore replaces (clients) and what it keeps (the connection).
    std::string id = backups.create(*store, {});
    store->put("clients", Json{{"id", "c2"}, {"name", "Later"}});
    store->update("connections", "google", {{"email", "still@example.test"}});

    auto outcome = backups.restore(*store, id, {.number = 1, .date = "1 Jan 2026, 00:00"});
    EXPECT_FALSE(store->get("clients", "c2"));
    EXPECT_TRUE(store->get("clients", "c1"));
    EXPECT_EQ((*store->get("connections", "google"))["email"], "still@example.test");

    // The number and date come from the caller's options and serve here as the label in the
    // description.
    EXPECT_EQ(property(outcome.snapshot_id, "description"),
              "Auto: snapshot before restore of backup #1 (1 Jan 2026, 00:00)");
    EXPECT_EQ(property(outcome.snapshot_id, "autoSnapshot"), "true");
    EXPECT_EQ(property(outcome.snapshot_id, "locked"), "true");
    // "Later" was added after the backup, so finding it here shows that the snapshot was taken
    // before the data was replaced.
    EXPECT_NE(fake().drive_content(outcome.snapshot_id).find("\"Later\""), std::string::npos);

    auto logged = events();
    ASSERT_GE(logged.size(), 3u);
    EXPECT_EQ(logged[0].action, "restore.completed");
    // Clients after the restore, c1 alone; the started event below counts the two that were there
    // before it.
    EXPECT_EQ(logged[0].detail["clients"], 1);
    EXPECT_EQ(logged[1].action, "restore.started");
    EXPECT_EQ(logged[1].detail["clients"], 2);
    EXPECT_EQ(logged[1].detail["backup"], "#1 (1 Jan 2026, 00:00)");
    // Despite its name, this entry holds the snapshot's Drive file id.
    EXPECT_EQ(logged[1].detail["snapshotNumber"], outcome.snapshot_id);
    EXPECT_EQ(logged[2].action, "backup.created");
    EXPECT_EQ(logged[2].actor, "auto");
}

TEST_F(DriveBackupsTest, ARefusedSafetySnapshotLeavesEveryLocalRecordUnchanged) {
    std::string id = backups.create(*store, {});
    store->put("clients", Json{{"id", "c2"}, {"name", "Later"}});
    std::string before = export_store_text(*store);
    auto events_before = events().size();
    // Set after the first backup was uploaded, so the upload it refuses is that of the snapshot.
    fake().fail({{"method", "POST"}, {"path", "/upload/drive/v3/files"}, {"status", 403}, {"mode", "error"}});
    EXPECT_EQ(failure_text([&] { backups.restore(*store, id, {.number = 1}); }),
              "Could not create safety snapshot before restore. Restore aborted — your data is unchanged. "
              "(Drive upload failed: 403)");
    // With the clock fixed, equal data gives equal text, so one comparison covers the whole
    // export.
    EXPECT_EQ(export_store_text(*store), before);
    // An aborted restore leaves no trace in the audit log, not even a started event.
    EXPECT_EQ(events().size(), events_before);
}

TEST_F(DriveBackupsTest, ABackupLargerThanAMultipartUploadGoesUpAndComesBack) {
    // Notes of about 7 MB: more than Drive takes in one request.
    std::string notes(7 * 1024 * 1024, 'n');
    // The notes are 7,340,032 characters, above the 5 MB limit of a multipart upload.
    store->put("clients", Json{{"id", "c2"}, {"name", "Large"}, {"notes", notes}});
    std::string id = backups.create(*store, {});
    // Removed locally so that the client found after the restore can only have come from Drive.
    store->write({"clients"}, [](Transaction& transaction) { transaction.remove("clients", "c2"); });
    backups.restore(*store, id, {});
    auto restored = store->get("clients", "c2");
    ASSERT_TRUE(restored);
    EXPECT_EQ((*restored)["notes"].get<std::string>().size(), notes.size());
}

// A backup in Drive from an old installation, in the layout the format's reference library writes.
TEST_F(DriveBackupsTest, AnOldInstallationsBackupRestoresWithItsClientsRepaired) {
    std::ifstream in(std::filesystem::path(BRINDLE_TEST_DATA) / "export-schema4-legacy-clients.json");
    std::ostringstream text;
    text << in.rdbuf();
    // Has no backupNumber, and its version, 4, is the oldest the schema gate accepts.
    std::string id = seed(1, {{"dbVersion", "4"}}, text.str());
    backups.restore(*store, id, {});
    Json acme = *store->get("clients", "c1");
    // After the restore the contact and the rate are found as entries of lists, the rate in whole
    // pence.
    EXPECT_EQ(acme["contacts"][0]["name"], "Ann Smith");
    EXPECT_EQ(acme["hourlyRates"][0]["rateInPence"], 5000);
    EXPECT_TRUE(store->get("connections", "google"));
}

TEST(BackupTexts, NamesTimesAndTheUpgradeDescription) {
    // The last three digits of the time, 123, are the milliseconds at the end of the name.
    EXPECT_EQ(backup_file_name_at(1'741'183'629'123), "brindle-backup-2025-03-05T14-07-09-123Z.json");
    EXPECT_EQ(backup_display_time(1'741'183'629'123), "5 Mar 2025, 14:07"); // London, GMT
    EXPECT_EQ(upgrade_backup_description("8", "9"), "Auto: upgraded v8 → v9");
}

} // namespace
} // namespace brindle
