/*
 * Runs saving, restoring and rotating copies against real store files in temporary directories,
 * with a clock set by hand so that the dates in file names are known. BackupTest fills a store and
 * exports it to a file; its tests restore that document, or a kept copy, and compare records
 * through every_record and files through file_bytes. The refusal tests take the state first, try
 * each bad input inside a try block, then compare again, so one case that goes wrong does not stop
 * the others. The DailyCopies tests build stores of their own and move the clock from day to day
 * to drive the rotation.
 */
#include "core/base/failure.h"
#include "core/exchange/backup.h"
#include "core/format/calendar.h"
#include "core/store/schema.h"
#include "core/store/store_copy.h"
#include "tests/support/damaged_store.h"
#include "tests/support/temporary_directory.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace brindle {

namespace {

// Reads in binary so that two files compare byte for byte. A file that cannot be opened gives an
// empty string rather than an error.
std::string file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A little of everything, with values the encoding replaces and a connection with its tokens.
void fill(Store& store) {
    // The list names each table the function adds to. The tests rely on the totals: 2 clients, 30
    // time entries, 1 mileage entry, 1 invoice and 1 expense.
    store.write(
        {"clients", "timeEntries", "mileageEntries", "invoices", "connections", "expenses", "closedYears"},
        [](Transaction& t) {
            // The two clients carry what plain JSON has no form for, an instant and an undefined
            // value, and c2 a name outside ASCII, so a restore that loses any of these shows up
            // when the records are compared.
            t.add("clients", Json{{"id", "c1"},
                                  {"name", "Acme"},
                                  {"contacts", Json::array()},
                                  {"hourlyRates", Json::array({Json{{"id", "r"}, {"rateInPence", 5000}}})},
                                  {"createdAt", instant_value(1000)}});
            t.add("clients", Json{{"id", "c2"},
                                  {"name", "Émile"},
                                  {"contacts", Json::array()},
                                  {"hourlyRates", Json::array()},
                                  {"notes", undefined_value()}});
            // Ids run from t100 to t129, of one width, so their order as strings is their order as
            // numbers, and one can replace another in the document's text without changing its
            // length.
            for (int i = 0; i < 30; ++i)
                t.add("timeEntries", Json{{"id", "t" + std::to_string(100 + i)},
                                          {"clientId", "c1"},
                                          {"date", instant_value(86400000LL * i)},
                                          {"minutes", 60 + i},
                                          {"description", "Work"}});
            t.add("mileageEntries", Json{{"id", "m1"},
                                         {"clientId", "c2"},
                                         {"miles", 12},
                                         {"date", instant_value(5)},
                                         {"invoiceId", "i1"}});
            t.add("invoices", Json{{"id", "i1"}, {"clientId", "c2"}, {"status", "paid"}, {"number", "7"}});
            t.add("expenses", Json{{"id", "e1"},
                                   {"date", instant_value(9)},
                                   {"amountInPence", 250},
                                   {"category", 17},
                                   {"description", "Pens"}});
            t.add("closedYears", Json{{"id", "2024/25"}, {"closedAt", instant_value(77)}});
            // The restore leaves this row alone, so comparisons between two stores pass false to
            // every_record, while checks that nothing changed pass true and cover it.
            t.add("connections", Json{{"id", "google"},
                                      {"email", "me@example.com"},
                                      {"accessToken", "secret"},
                                      {"expiresAt", instant_value(3)}});
        });
}

// Gathers the store into one value keyed by table name, so that a single comparison covers it. It
// goes through store_tables() rather than a list of its own, so a table added to the schema is
// compared without a change here.
Json every_record(Store& store, bool with_connections) {
    Json tables = Json::object();
    // One snapshot serves the whole loop, so the tables are read from the same state.
    auto snapshot = store.snapshot();
    for (const auto& table : store_tables()) {
        if (!with_connections && table.name == "connections")
            continue;
        Json records = Json::array();
        for (auto& record : snapshot->transaction().all(table.name))
            records.push_back(record);
        tables[std::string(table.name)] = records;
    }
    return tables;
}

// Members are destroyed in reverse order, so the store closes before its clock and its directory
// go; keep `store` declared after both. `backup_file` is built from `directory` and so must follow
// it too.
class BackupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store = Store::open(directory / "brindle.db", clock);
        fill(*store);
        // The stream is a temporary, closed at the end of the statement, so the document is
        // complete on disk before a test reads it.
        std::ofstream(backup_file) << export_store_text(*store);
    }

    testing::TemporaryDirectory directory;
    // 09:00 local time on 15 December 2026: midnight plus 9 * 3600000 milliseconds. Safety copies
    // made at this time therefore end in "2026-12-15-090000.db".
    FixedClock clock{local_midnight(2026, 12, 15) + 9 * 3600000};
    std::unique_ptr<Store> store;
    std::filesystem::path backup_file = directory / "saved.json";
};

} // namespace

TEST(BackupFileName, IsTheLocalDate) {
    EXPECT_EQ(backup_file_name(local_midnight(2026, 12, 15)), "brindle-backup-2026-12-15.json");
    // One millisecond before local midnight still belongs to the old day, and here to the old
    // year.
    EXPECT_EQ(backup_file_name(local_midnight(2027, 1, 1) - 1), "brindle-backup-2026-12-31.json");
}

// Zero takes the plural, "entry" becomes "entries", and the last count is joined by "and" without
// a comma.
TEST(CountsSummary, NamesEachCountInTheSingularOrPlural) {
    EXPECT_EQ(
        counts_summary(Json{
            {"clients", 1}, {"timeEntries", 40}, {"mileageEntries", 1}, {"invoices", 0}, {"expenses", 2}}),
        "1 client, 40 time entries, 1 mileage entry, 0 invoices and 2 expenses");
}

TEST_F(BackupTest, ASavedFileRestoredIntoAnEmptyDataDirectoryEqualsTheOriginal) {
    testing::TemporaryDirectory elsewhere;
    auto restored = Store::open(elsewhere / "brindle.db", clock);
    // Gives the target a connection of its own, different from the one in the filled store, so the
    // checks below can tell which of the two survived.
    restored->put("connections", Json{{"id", "google"}, {"email", "local@example.com"}});
    DocumentSource source = DocumentSource::file(backup_file);
    DocumentOutline outline;
    RestorePreview preview = preview_restore(source, outline);
    EXPECT_EQ(
        preview.counts,
        (Json{{"clients", 2}, {"timeEntries", 30}, {"mileageEntries", 1}, {"invoices", 1}, {"expenses", 1}}));
    EXPECT_EQ(preview.schema_version, 9);

    RestoreOutcome outcome = restore_from_document(*restored, source, outline, elsewhere.path(), clock.now());
    EXPECT_EQ(every_record(*restored, false), every_record(*store, false));
    EXPECT_EQ(outcome.counts, preview.counts);
    // The local connection is never replaced from a file.
    EXPECT_EQ(restored->get("connections", "google")->at("email"), "local@example.com");
    // The data that was there before is kept beside the store.
    EXPECT_EQ(outcome.safety_copy, elsewhere / "brindle-before-restore-2026-12-15-090000.db");
    // The safety copy opens as a store. It holds the local connection and no c1, which shows it
    // was taken before the replacement began.
    auto before = Store::open(outcome.safety_copy, clock);
    EXPECT_EQ(before->get("connections", "google")->at("email"), "local@example.com");
    EXPECT_FALSE(before->get("clients", "c1"));
}

TEST_F(BackupTest, RefusedRestoresLeaveTheStoreByteIdentical) {
    std::string document = file_bytes(backup_file);
    auto with_version = [&](const std::string& version) {
        std::string text = document;
        // The text sought is 19 characters long, quotes, colon and digit included, which is the
        // length replaced. If the export stops writing version 9 in this form, find gives npos and
        // replace throws, so the test fails instead of quietly using an unchanged document.
        auto at = text.find("\"databaseVersion\":9");
        return text.replace(at, 19, "\"databaseVersion\":" + version);
    };
    std::string duplicate = document;
    // Renames t101 to t100, leaving two time entries with one key. The header and the version stay
    // good, so this document is refused only while the records are being put in, after the
    // replacement has begun.
    duplicate.replace(duplicate.find("\"id\":\"t101\""), 11, "\"id\":\"t100\"");
    struct Case {
        const char* name;
        std::string text;
        std::string message; // the start of it
    };
    const Case cases[] = {
        {"not a document", R"({"hello":"world"})", "Given file is not a dexie export"},
        {"not JSON", "PK\x03\x04 zip bytes", ""},
        {"truncated", document.substr(0, document.size() / 2), ""},
        {"schema 3", with_version("3"), "This backup uses schema v3, which is too old to restore safely."},
        {"schema 10", with_version("10"), "This backup uses schema v10, which is newer than this version"},
        {"broken table keys", duplicate, "A record with the key t100 already exists in timeEntries"},
    };
    // Nothing of a refused restore is committed: the store's file is not written (its journal holds
    // no committed change either) and every record is as it was.
    const std::string original = file_bytes(directory / "brindle.db");
    // Taken with the connections, as a refused restore must leave that row alone as well.
    const Json records = every_record(*store, true);
    for (const auto& c : cases) {
        std::ofstream(directory / "restore.json", std::ios::binary | std::ios::trunc) << c.text;
        DocumentSource source = DocumentSource::file(directory / "restore.json");
        // Both calls share the try block because the cases fail at different stages: a wrong
        // version in preview_restore, the repeated key in restore_from_document. ADD_FAILURE does
        // not end the test, so the remaining cases still run.
        try {
            DocumentOutline outline;
            preview_restore(source, outline);
            restore_from_document(*store, source, outline, directory.path(), clock.now());
            ADD_FAILURE() << c.name << " was restored";
        } catch (const Failure& failure) {
            EXPECT_TRUE(std::string(failure.what()).starts_with(c.message))
                << c.name << ": " << failure.what();
        }
        // Both comparisons are needed. With a write-ahead log a committed change can sit in
        // brindle.db-wal while the main file keeps its bytes; reading the records would show it.
        EXPECT_TRUE(file_bytes(directory / "brindle.db") == original) << c.name;
        EXPECT_EQ(every_record(*store, true), records) << c.name;
    }
}

// A restore reports its steps and the bytes it has read of the document (the check's pass and the
// replacement's each up to the whole file); a report that throws stops it with nothing replaced.
TEST_F(BackupTest, ARestoreReportsItsProgressAndAReportThatThrowsStopsIt) {
    const auto size = std::filesystem::file_size(backup_file);
    DocumentSource source = DocumentSource::file(backup_file);
    DocumentOutline outline;
    std::vector<std::uint64_t> checked;
    // The numbers reported are running totals, not the size of each read: they may not go down,
    // and the last one is the file's size.
    preview_restore(source, outline, [&](std::uint64_t read) { checked.push_back(read); });
    ASSERT_FALSE(checked.empty());
    EXPECT_EQ(checked.back(), size);
    EXPECT_TRUE(std::is_sorted(checked.begin(), checked.end()));

    testing::TemporaryDirectory elsewhere;
    auto restored = Store::open(elsewhere / "brindle.db", clock);
    restored->put("clients", Json{{"id", "kept"}, {"name", "Kept"}, {"contacts", Json::array()}});
    std::vector<std::string> steps;
    RestoreProgress stopping;
    stopping.step = [&](std::string_view step) { steps.emplace_back(step); };
    // Throws at the first report of bytes read. Both steps have been announced by then, so the
    // exception comes out of the replacement itself and its transaction has to be undone.
    stopping.read = [](std::uint64_t) { throw Failure("The restore was stopped."); };
    try {
        restore_from_document(*restored, source, outline, elsewhere.path(), clock.now(), stopping);
        ADD_FAILURE() << "the restore went on";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "The restore was stopped.");
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"Saving a safety copy", "Replacing your data"}));
    // The client from before is still there and none of the document's came in, so the clearing of
    // the old records was undone along with the adding of new ones.
    EXPECT_TRUE(restored->get("clients", "kept"));
    EXPECT_FALSE(restored->get("clients", "c1"));

    std::uint64_t replaced = 0;
    RestoreProgress counting;
    counting.read = [&](std::uint64_t read) { replaced = read; };
    // The stopped restore already made a safety copy named for 09:00:00; 1000 milliseconds more
    // names this one for 09:00:01. The same source is read again from its start, although the last
    // reading broke off part-way.
    restore_from_document(*restored, source, outline, elsewhere.path(), clock.now() + 1000, counting);
    EXPECT_EQ(replaced, size);
    EXPECT_TRUE(restored->get("clients", "c1"));
}

TEST_F(BackupTest, StreamsTheExportDocumentAPieceAtATime) {
    // Enough receipts for many pieces.
    store->write({"expenses"}, [](Transaction& t) {
        // 40 receipts of 100000 characters make about 4 million characters, far more than the few
        // pieces allowed to wait, so the writer has to pause for the reader. With the expense from
        // fill() the count is 41.
        for (int i = 0; i < 40; ++i)
            t.add("expenses",
                  Json{{"id", "r" + std::to_string(i)}, {"receiptDataUrl", std::string(100000, 'x')}});
    });
    std::string streamed;
    int pieces = 0;
    {
        BackupStream stream(*store);
        while (auto piece = stream.next()) {
            streamed += *piece;
            ++pieces;
        }
        // Read only after the loop has run to its end, since the counts are set once next() has
        // answered nothing.
        EXPECT_EQ(stream.counts()["expenses"], 41);
    }
    EXPECT_GT(pieces, 10);
    // Nothing is written to the store between the two exports, so the pieces joined together must
    // equal the document made in one go.
    EXPECT_EQ(streamed, export_store_text(*store));

    // A reader that goes away part-way stops the writer.
    BackupStream abandoned(*store);
    // Takes one piece and leaves the rest. The stream is destroyed at the end of the test, before
    // the fixture's store, and its destructor must release a writer that may be waiting for room,
    // or the test would hang.
    EXPECT_TRUE(abandoned.next());
}

// A copy kept before a sync pull holds this store's records; restoring it on a store that has moved on
// brings them back, and the copy and the data directory are as they were, bar the safety copy.
TEST_F(BackupTest, AKeptCopyRestoresItsRecordsAndStaysAsItWas) {
    const std::string name = "brindle-before-sync-pull-2026-12-14-181502.db";
    copy_store_file(store->file(), directory / name);
    const std::string kept_bytes = file_bytes(directory / name);
    const Json kept_records = every_record(*store, false);
    // Moves the store away from the copy in both directions: the restore has to bring back the 30
    // time entries and drop the client "pulled".
    store->write({"clients", "timeEntries"}, [](Transaction& t) {
        t.clear("timeEntries");
        t.add("clients", Json{{"id", "pulled"}, {"name", "Pulled"}, {"contacts", Json::array()}});
    });

    std::vector<std::string> steps;
    std::uint64_t read = 0, total = 0;
    KeptCopyProgress progress;
    progress.step = [&](std::string_view step) { steps.emplace_back(step); };
    progress.read = [&](std::uint64_t bytes, std::uint64_t of) { read = bytes, total = of; };
    KeptCopyRestore restored = restore_from_kept_copy(*store, directory.path(), name, clock.now(), progress);

    EXPECT_EQ(every_record(*store, false), kept_records);
    EXPECT_EQ(restored.outcome.counts, restored.preview.counts);
    EXPECT_EQ(restored.preview.counts["timeEntries"], 30);
    EXPECT_EQ(restored.outcome.safety_copy, directory / "brindle-before-restore-2026-12-15-090000.db");
    EXPECT_TRUE(Store::open(restored.outcome.safety_copy, clock)->get("clients", "pulled"));
    // The first two steps belong to the kept copy; the last two are passed on from
    // restore_from_document, so the caller hears one sequence.
    EXPECT_EQ(steps, (std::vector<std::string>{"Reading the copy", "Checking the copy",
                                               "Saving a safety copy", "Replacing your data"}));
    // Without this check, a progress report that was never called would leave both numbers at 0
    // and the next comparison would still hold.
    EXPECT_GT(total, 0u);
    EXPECT_EQ(read, total);
    EXPECT_TRUE(file_bytes(directory / name) == kept_bytes);
    // No temporary document is left behind.
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(directory.path()))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    // The -shm and -wal files belong to the fixture's store, which is still open. The safety copy
    // has none because the store opened on it above was a temporary and closed at once.
    EXPECT_EQ(names, (std::vector<std::string>{"brindle-before-restore-2026-12-15-090000.db",
                                               "brindle-before-sync-pull-2026-12-14-181502.db", "brindle.db",
                                               "brindle.db-shm", "brindle.db-wal", "saved.json"}));
}

// Only a kept copy's plain name in the data directory is taken, and a copy that cannot be read whole
// leaves the store as it was, with nothing written beside it.
TEST_F(BackupTest, RefusedKeptCopiesLeaveTheStoreAndTheDirectoryAsTheyWere) {
    copy_store_file(store->file(), directory / "brindle-before-sync-pull-2026-12-14-181502.db");
    std::string copy = file_bytes(directory / "brindle-before-sync-pull-2026-12-14-181502.db");
    std::ofstream(directory / "brindle-before-sync-pull-2026-12-14-181503.db", std::ios::binary)
        << "not a database at all, just some text that is long enough to look like a header";
    std::ofstream(directory / "brindle-before-sync-pull-2026-12-14-181504.db", std::ios::binary)
        << copy.substr(0, copy.size() / 2);
    std::filesystem::create_directory(directory / "sub");
    copy_store_file(store->file(), directory / "sub" / "brindle-before-sync-pull-2026-12-14-181505.db");
    // A link with a well-formed name to a good copy in another folder. It is refused as not being
    // in the data directory, and the listing further down leaves it out.
    std::filesystem::create_symlink(directory / "sub" / "brindle-before-sync-pull-2026-12-14-181505.db",
                                    directory / "brindle-before-sync-pull-2026-12-14-181506.db");
    struct Case {
        std::string name;
        std::string message; // the start of it
    };
    // Three stages of refusal. First come names of the wrong form: another kind of file, a time
    // without seconds, 25:60:60, which is no time, and names with a folder in them. Then
    // well-formed names with no file of their own in the directory, and last, files that are there
    // but cannot be read whole.
    const Case cases[] = {
        {"brindle.db", "This is not a copy kept before a sync."},
        {"brindle-before-restore-2026-12-14-181502.db", "This is not a copy kept before a sync."},
        {"brindle-before-sync-pull-2026-12-14-1815.db", "This is not a copy kept before a sync."},
        {"brindle-before-sync-pull-2026-12-14-256060.db", "This is not a copy kept before a sync."},
        {"sub/brindle-before-sync-pull-2026-12-14-181505.db", "This is not a copy kept before a sync."},
        {"../brindle-before-sync-pull-2026-12-14-181502.db", "This is not a copy kept before a sync."},
        {"brindle-before-sync-pull-2026-12-14-181509.db", "This copy is no longer in the data directory."},
        {"brindle-before-sync-pull-2026-12-14-181506.db", "This copy is no longer in the data directory."},
        {"brindle-before-sync-pull-2026-12-14-181503.db", "This copy could not be read"},
        {"brindle-before-sync-pull-2026-12-14-181504.db", "This copy could not be read"},
    };
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(directory.path()))
            names.push_back(item.path().filename().string());
        // Directory iteration has no set order, so the names are sorted before they are compared.
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = listing();
    const Json records = every_record(*store, true);
    for (const auto& c : cases) {
        try {
            restore_from_kept_copy(*store, directory.path(), c.name, clock.now());
            ADD_FAILURE() << c.name << " was restored";
        } catch (const Failure& failure) {
            EXPECT_TRUE(std::string(failure.what()).starts_with(c.message))
                << c.name << ": " << failure.what();
        }
        EXPECT_EQ(every_record(*store, true), records) << c.name;
        // An unchanged listing shows that neither a safety copy nor a temporary document was left
        // by the refused restore.
        EXPECT_EQ(listing(), before) << c.name;
    }

    // The listing holds the copies in the folder by their names alone, newest first.
    std::vector<std::string> listed;
    for (const auto& kept : list_kept_copies(directory.path()))
        listed.push_back(kept.name + " " + kept.date);
    // The two unreadable copies are listed as well, as their contents are not looked at. The three
    // dates read alike to the minute, so the order must come from the seconds in the names: 04,
    // 03, 02.
    EXPECT_EQ(listed,
              (std::vector<std::string>{"brindle-before-sync-pull-2026-12-14-181504.db 14 Dec 2026, 18:15",
                                        "brindle-before-sync-pull-2026-12-14-181503.db 14 Dec 2026, 18:15",
                                        "brindle-before-sync-pull-2026-12-14-181502.db 14 Dec 2026, 18:15"}));
    EXPECT_EQ(list_kept_copies(directory.path()).back().size, copy.size());
}

TEST(DailyCopies, OneADayTheNewestFourteenKept) {
    testing::TemporaryDirectory directory;
    FixedClock clock(local_midnight(2026, 11, 1) + 8 * 3600000);
    auto store = Store::open(directory / "brindle.db", clock);
    const auto copies = daily_copies_directory(directory.path());
    std::filesystem::create_directories(copies);
    // Shares the folder with the copies, to show that the rotation neither counts nor removes a
    // file that is not one of its own.
    std::ofstream(copies / "notes.txt") << "the user's own file";

    for (int day = 1; day <= 20; ++day) {
        clock.set(local_midnight(2026, 11, day) + 8 * 3600000);
        store->put("clients", Json{{"id", "c"}, {"name", "Day " + std::to_string(day)}});
        auto made = make_daily_copy(store->file(), copies, clock.now());
        ASSERT_TRUE(made) << day;
        // A second start on the same day makes no second copy.
        clock.set(clock.now() + 10 * 3600000);
        // Ten hours on from 08:00 is 18:00 of the same day, so today's copy exists and the answer
        // is nothing.
        EXPECT_FALSE(make_daily_copy(store->file(), copies, clock.now())) << day;
    }
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(copies))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    // 20 copies less the 6 oldest leave days 7 to 20, which is 14, and notes.txt makes 15. It
    // sorts after the names starting with "brindle", so index 13 is the newest copy.
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(names.front(), "brindle-2026-11-07.db");
    EXPECT_EQ(names[13], "brindle-2026-11-20.db");
    EXPECT_EQ(names.back(), "notes.txt");
    // Each copy is a store as it was that day.
    auto copy = Store::open(copies / "brindle-2026-11-07.db", clock);
    EXPECT_EQ(copy->get("clients", "c")->at("name"), "Day 7");
}

// Fourteen good copies, then a store gone bad: neither its copy nor an empty one takes a good one's place.
TEST(DailyCopies, ADamagedOrEmptiedStoreNeverPushesAGoodCopyOut) {
    testing::TemporaryDirectory directory;
    const auto file = directory / "brindle.db";
    const auto copies = daily_copies_directory(directory.path());
    FixedClock clock(local_midnight(2026, 11, 1) + 8 * 3600000);
    {
        // The store lives in this block only, so it is closed before its file is read whole and
        // damaged below; an open store could keep recent changes in its log and go on writing to
        // the file.
        auto store = Store::open(file, clock);
        fill(*store);
        for (int day = 1; day <= 14; ++day) {
            clock.set(local_midnight(2026, 11, day) + 8 * 3600000);
            ASSERT_TRUE(make_daily_copy(file, copies, clock.now())) << day;
        }
    }
    auto listing = [&] {
        // Maps each name to the file's bytes, so comparing two listings catches a copy that was
        // rewritten as well as one added or removed.
        std::map<std::string, std::string> held;
        for (const auto& item : std::filesystem::directory_iterator(copies))
            held[item.path().filename().string()] = file_bytes(item.path());
        return held;
    };
    const auto good = listing();
    ASSERT_EQ(good.size(), 14u);
    EXPECT_EQ(store_damage_at_start(file, copies), std::nullopt);
    const std::string whole = file_bytes(file);

    struct Case {
        const char* what;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"a page overwritten", [&] { testing::overwrite_table_page(file, "timeEntries"); }},
        {"the index of a table overwritten", [&] { testing::overwrite_table_page(file, "clients.name"); }},
        {"truncated to nothing", [&] { std::filesystem::resize_file(file, 0); }},
        {"cut in half", [&] { std::filesystem::resize_file(file, whole.size() / 2); }},
    };
    for (const auto& c : cases) {
        // Puts the good file back first, so each case starts from a whole store and the damage
        // does not add up.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << whole;
        c.damage();
        // Each of these days is later than the newest copy, so a copy is attempted each time. Had
        // the rotation run, the copies of days 1 to 3 would be gone after the three rounds.
        for (int day = 15; day <= 17; ++day) {
            clock.set(local_midnight(2026, 11, day) + 8 * 3600000);
            EXPECT_THROW(make_daily_copy(file, copies, clock.now()), Failure) << c.what;
        }
        EXPECT_EQ(listing(), good) << c.what;
        auto reason = store_damage_at_start(file, copies);
        ASSERT_TRUE(reason) << c.what;
        EXPECT_TRUE(reason->starts_with("Brindle found its data damaged")) << *reason;
        EXPECT_NE(reason->find("brindle-2026-11-14.db"), std::string::npos) << *reason;
    }

    // The newest copy gone bad too: the one before it is named.
    testing::overwrite_table_page(copies / "brindle-2026-11-14.db", "clients");
    auto reason = store_damage_at_start(file, copies);
    ASSERT_TRUE(reason);
    EXPECT_NE(reason->find("brindle-2026-11-13.db"), std::string::npos) << *reason;
    // An empty file where nothing was ever kept is a first start, not damage.
    std::filesystem::remove_all(copies);
    // The same empty file counted as damage above, while copies existed; what differs here is that
    // the folder of copies is gone.
    std::filesystem::resize_file(file, 0);
    EXPECT_EQ(store_damage_at_start(file, copies), std::nullopt);
    EXPECT_EQ(store_damage_at_start(directory / "none.db", copies), std::nullopt);
}

TEST(DailyCopies, FailsWithAMessageWhenTheFolderCannotBeMade) {
    testing::TemporaryDirectory directory;
    FixedClock clock(local_midnight(2026, 11, 1));
    auto store = Store::open(directory / "brindle.db", clock);
    // A plain file holds the folder's name, so the folder cannot be created. The error has to
    // arrive as a Failure, since EXPECT_THROW does not accept an unrelated exception type such as
    // filesystem_error.
    std::ofstream(directory / "backups") << "a file in the way";
    EXPECT_THROW(make_daily_copy(store->file(), directory / "backups", clock.now()), Failure);
}

} // namespace brindle
