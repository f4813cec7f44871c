/*
 * Checks the audit log against database files in temporary directories, and the audit page view
 * against events built in memory. The log tests write through append and read back through newest,
 * so they cover the stored form as well as the answers of the calls. The clock is fixed where
 * timestamps are compared and real where only ids or failures matter.
 */
#include "core/audit/audit_log.h"
#include "core/audit/audit_view.h"
#include "core/base/failure.h"
#include "core/format/calendar.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace brindle {

namespace {

// Builds the form of a detail group: an array of [key, text] arrays in the order given. The same
// nested braces handed straight to Json would become an object, which equals no array.
Json pairs(std::initializer_list<std::pair<const char*, const char*>> list) {
    Json result = Json::array();
    for (const auto& [key, value] : list)
        result.push_back(Json::array({key, value}));
    return result;
}

} // namespace

TEST(AuditLog, AppendsWithIncreasingIdsAndReadsNewestFirstInPages) {
    testing::TemporaryDirectory directory;
    FixedClock clock(local_midnight(2026, 12, 15));
    {
        AuditLog log(audit_store_file(directory.path()), clock);
        for (int i = 1; i <= 120; ++i) {
            // Steps one second before each append, so event i is stamped i * 1000 ms after
            // midnight and event 120 at + 120000.
            clock.set(clock.now() + 1000);
            EXPECT_EQ(log.append("sync.pushed", actor_auto, Json{{"n", i}}), i);
        }
    }
    // The events outlive the process that wrote them, in a file private to the user.
    struct stat status {};
    ASSERT_EQ(::stat(audit_store_file(directory.path()).c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(status.st_mode & 0777, 0600);

    AuditLog log(audit_store_file(directory.path()), clock);
    auto first = log.newest(0, audit_page_size);
    ASSERT_EQ(first.size(), 50u);
    EXPECT_EQ(first.front().id, 120);
    EXPECT_EQ(first.front().detail, Json({{"n", 120}}));
    EXPECT_EQ(first.front().timestamp, local_midnight(2026, 12, 15) + 120000);
    EXPECT_EQ(first.front().actor, "auto");
    // Offset 100 skips ids 120 to 21 and leaves 20 to 1, a short last page. An offset equal to the
    // number of events gives an empty answer, not a failure.
    EXPECT_EQ(log.newest(100, audit_page_size).size(), 20u);
    EXPECT_EQ(log.newest(100, audit_page_size).back().id, 1);
    EXPECT_TRUE(log.newest(120, audit_page_size).empty());
    // The next id continues after the largest ever given.
    EXPECT_EQ(log.append("backup.created", actor_user), 121);
    EXPECT_EQ(log.newest(0, 1).front().detail, Json::object());
}

TEST(AuditLog, AppendsFromManyThreadsGetDistinctIds) {
    testing::TemporaryDirectory directory;
    SystemClock clock;
    AuditLog log(audit_store_file(directory.path()), clock);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i)
                log.append("sync.pulled", actor_auto);
        });
    for (auto& thread : threads)
        thread.join();
    auto events = log.newest(0, 1000);
    ASSERT_EQ(events.size(), 100u);
    // The 4 * 25 appends must have ids from 100 (i = 0) down to 1 (i = 99), so a duplicate, a gap
    // or a wrong order fails here. The threads ignore what append answers; a lost event shows in
    // the size above.
    for (std::size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i].id, static_cast<std::int64_t>(100 - i));
}

// Appending never fails the work it records: a log that cannot be opened answers no id, keeps the
// reason, and is tried again at the next append; reading it fails with that reason.
TEST(AuditLog, AnAppendThatCannotBeMadeIsLeftOutWithItsReason) {
    testing::TemporaryDirectory directory;
    SystemClock clock;
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::string reason;
    } cases[] = {
        {"missing folder", directory / "absent/brindle-audit.db", "The audit log could not be opened"},
        {"a folder in its place", directory / "folder.db", "The audit log could not be opened"},
        {"newer store", directory / "newer.db", "The audit log was written by a newer version of Brindle."},
    };
    std::filesystem::create_directory(directory / "folder.db");
    {
        // A fresh store marked with version 20 plays the newer one. The scope closes it before the
        // log tries the same file.
        auto db = sqlite::Database::open(directory / "newer.db", sqlite::OpenMode::read_write_create);
        db.set_user_version(20);
    }
    for (const auto& c : cases) {
        AuditLog log(c.file, clock);
        EXPECT_EQ(log.append("backup.created", actor_user), std::nullopt) << c.name;
        EXPECT_EQ(log.last_failure().substr(0, c.reason.size()), c.reason) << c.name;
        try {
            // Reading must throw where appending only answered empty. Returning at all reaches
            // ADD_FAILURE, and an exception other than Failure passes the handler and fails the
            // test.
            log.newest(0, audit_page_size);
            ADD_FAILURE() << c.name << ": a log that cannot be opened was read";
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()).substr(0, c.reason.size()), c.reason) << c.name;
        }
    }

    std::filesystem::remove(directory / "folder.db");
    // The log is created while the path is free, and the path is blocked before its first use. The
    // same object then fails and later succeeds, so a failed opening is not final.
    AuditLog log(directory / "folder.db", clock);
    std::filesystem::create_directory(directory / "folder.db");
    EXPECT_EQ(log.append("backup.created", actor_user), std::nullopt);
    std::filesystem::remove(directory / "folder.db");
    // Id 1 shows that the failed append used up no id; the empty reason below shows that success
    // clears the earlier one.
    EXPECT_EQ(log.append("backup.created", actor_user), 1);
    EXPECT_EQ(log.last_failure(), "");
}

TEST(AuditView, SortsDetailsIntoGroupsAndLeavesOutEmptyValues) {
    // (9 * 60 + 7) * 60 + 4 = 32824 seconds after midnight, in milliseconds, which must read
    // 09:07:04.
    const Instant at = local_midnight(2025, 3, 5) + ((9 * 60 + 7) * 60 + 4) * 1000;
    std::vector<AuditEvent> events{
        // A Drive backup, unlocked and without a description.
        {3, at, "backup.created", "user",
         Json{{"backup", "#12"},
              {"backupNumber", 12},
              {"locked", false},
              {"autoSnapshot", false},
              {"schemaVersion", 9},
              {"fileId", "file-1"},
              {"clients", 3},
              {"timeEntries", 40},
              {"mileageEntries", 2},
              {"invoices", 5},
              {"expenses", 0}}},
        // A pull that changed where the data came from.
        {2, at, "sync.pulled", "auto",
         Json{{"provenanceChanged", true},
              {"basedOn", "Laptop"},
              {"previousBaseline", "push A"},
              {"incomingBaseline", "push B"},
              {"description", ""}}},
        {1, at, "something.new", "auto", Json::object()},
    };
    Json view = audit_page_view(events);
    EXPECT_FALSE(view["more"]);
    ASSERT_EQ(view["events"].size(), 3u);

    const Json& backup = view["events"][0];
    EXPECT_EQ(backup["label"], "Backup created");
    EXPECT_EQ(backup["tone"], "created");
    EXPECT_EQ(backup["backup"], "#12");
    EXPECT_FALSE(backup.contains("description"));
    EXPECT_EQ(backup["time"], "5 Mar 2025, 09:07:04");
    EXPECT_EQ(backup["headline"], pairs({{"backup", "#12"}}));
    // Zero counts are values; false flags are not.
    EXPECT_EQ(backup["summary"], pairs({{"schemaVersion", "9"},
                                        {"clients", "3"},
                                        {"timeEntries", "40"},
                                        {"mileageEntries", "2"},
                                        {"invoices", "5"},
                                        {"expenses", "0"}}));
    // `locked` and `autoSnapshot` belong to this group too, but are false and so left out.
    EXPECT_EQ(backup["technical"], pairs({{"backupNumber", "12"}, {"fileId", "file-1"}}));

    const Json& pulled = view["events"][1];
    EXPECT_EQ(pulled["label"], "Sync pulled");
    EXPECT_EQ(pulled["tone"], "provenance");
    EXPECT_TRUE(pulled["provenanceChanged"]);
    EXPECT_FALSE(pulled.contains("description"));
    // Pairs keep the order in which the detail was written; sorted by key, incomingBaseline would
    // precede previousBaseline.
    EXPECT_EQ(pulled["headline"],
              pairs({{"basedOn", "Laptop"}, {"previousBaseline", "push A"}, {"incomingBaseline", "push B"}}));

    const Json& unknown = view["events"][2];
    EXPECT_EQ(unknown["label"], "something.new");
    EXPECT_EQ(unknown["tone"], "other");
    EXPECT_TRUE(unknown["headline"].empty() && unknown["summary"].empty() && unknown["technical"].empty());
}

TEST(AuditView, MoreMayFollowExactlyWhenThePageIsFull) {
    for (std::size_t count : {0u, 49u, 50u}) {
        std::vector<AuditEvent> events(count, AuditEvent{1, 0, "sync.pushed", "auto", Json::object()});
        EXPECT_EQ(audit_page_view(events)["more"], count == 50) << count;
    }
}

} // namespace brindle
