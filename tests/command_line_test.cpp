/*
 * Runs the command line inside the test process and checks its exit status, its two output streams
 * and the files it leaves. Each test works in temporary directories, filled by fill_store() where
 * data is needed, so nothing is shared between tests. Stores are compared through their exports:
 * two stores count as equal when the exported files match byte for byte. An exit status of 0 is
 * success, 1 a command that was refused or failed, and 2 a mistake in the arguments.
 */
#include "app/commands.h"
#include "core/store/data_directory.h"
#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>

namespace brindle {

namespace {

// What one run left behind: its exit status and the text of both streams.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Passes string streams in place of the process's own output, so a test can compare messages
// exactly.
Outcome brindle(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    int status = run_command_line(arguments, out, err);
    return {status, out.str(), err.str()};
}

std::string read_text(const std::filesystem::path& file) {
    // Binary mode keeps the bytes untouched, which the byte-for-byte comparisons rely on.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes one client and one invoice with values plain JSON cannot carry: dates, undefined, NaN and
// both infinities. The name starts with a two-byte UTF-8 letter, and one date sits inside an
// array, so nested paths are covered too. The store is closed on return, before a command opens
// the same directory.
void fill_store(const std::filesystem::path& directory) {
    // 1767225600000 ms is midnight UTC on 1 January 2026.
    FixedClock clock(1767225600000);
    auto store = Store::open(store_file(directory), clock);
    store->write({"clients", "invoices"}, [](Transaction& t) {
        t.add("clients", Json{{"id", "c1"}, {"name", "\xC3\x89mile"}, {"contacts", Json::array()}});
        t.add("invoices", Json{{"id", "i1"},
                               {"clientId", "c1"},
                               {"issuedAt", instant_value(1767225600000)},
                               {"emailLog", Json::array({Json{{"sentAt", instant_value(42)}}})},
                               {"gap", undefined_value()},
                               {"ratio", std::numeric_limits<double>::quiet_NaN()},
                               {"up", std::numeric_limits<double>::infinity()},
                               {"down", -std::numeric_limits<double>::infinity()}});
    });
}

} // namespace

TEST(CommandLine, ExportAndImportRoundTripTheWholeStore) {
    // The second directory starts empty, so whatever its export holds came through the import.
    testing::TemporaryDirectory first;
    testing::TemporaryDirectory second;
    fill_store(first.path());

    auto exported = brindle({"export", (first / "doc.json").string(), "--data-dir", first.path().string()});
    ASSERT_EQ(exported.status, 0) << exported.err;
    auto imported = brindle({"import", (first / "doc.json").string(), "--data-dir", second.path().string()});
    ASSERT_EQ(imported.status, 0) << imported.err;
    // The counts mirror fill_store(): one client, one invoice and nothing else.
    EXPECT_EQ(imported.out,
              "Imported 1 clients, 0 time entries, 0 mileage entries, 1 invoices and 0 expenses\n");
    auto again = brindle({"export", (second / "doc.json").string(), "--data-dir", second.path().string()});
    ASSERT_EQ(again.status, 0) << again.err;
    // Equal files show that the special values survived export, import and a second export.
    EXPECT_EQ(read_text(second / "doc.json"), read_text(first / "doc.json"));
    // Dates are listed by path beside the data, with an array index as one step: emailLog.0.sentAt
    // is the date in the first log entry.
    EXPECT_NE(read_text(first / "doc.json").find(R"("$types":{"issuedAt":"date","emailLog.0.sentAt":"date")"),
              std::string::npos);
}

TEST(CommandLine, RefusedImportsLeaveTheStoreUnchanged) {
    struct Case {
        const char* document;
        const char* message;
    };
    // One case for each refusal: a newer format version, a schema below the minimum (3 against 4)
    // and a document of another format.
    const Case cases[] = {
        {R"({"formatName":"dexie","formatVersion":2,"data":{}})", "Format version 2 not supported"},
        {R"({"formatName":"dexie","formatVersion":1,"data":{"databaseName":"brindle","databaseVersion":3,"tables":[],"data":[]}})",
         "This backup uses schema v3, which is too old to restore safely. Minimum supported version is v4."},
        {R"({"formatName":"other"})", "Given file is not a dexie export"},
    };
    for (const auto& c : cases) {
        // A fresh directory for each case, so a store changed by one import could not affect the
        // next.
        testing::TemporaryDirectory directory;
        fill_store(directory.path());
        std::ofstream(directory / "doc.json") << c.document;
        // Taken before the import, as the yardstick for the export made after it.
        auto before = brindle(
            {"export", (directory / "before.json").string(), "--data-dir", directory.path().string()});
        ASSERT_EQ(before.status, 0) << before.err;
        auto outcome =
            brindle({"import", (directory / "doc.json").string(), "--data-dir", directory.path().string()});
        EXPECT_EQ(outcome.status, 1) << c.document;
        EXPECT_EQ(outcome.err, std::string(c.message) + "\n");
        auto after =
            brindle({"export", (directory / "after.json").string(), "--data-dir", directory.path().string()});
        ASSERT_EQ(after.status, 0) << after.err;
        // The error message alone would not show that nothing was written; equal exports do.
        EXPECT_EQ(read_text(directory / "after.json"), read_text(directory / "before.json"));
    }
}

TEST(CommandLine, ExportReplacesTheTargetWholeOrLeavesItAlone) {
    testing::TemporaryDirectory data;
    testing::TemporaryDirectory out;
    fill_store(data.path());
    // Old content at the target shows that the export replaces it rather than appending or
    // refusing.
    std::ofstream(out / "doc.json") << "an older backup";

    auto exported = brindle({"export", (out / "doc.json").string(), "--data-dir", data.path().string()});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out,
              "Exported 1 clients, 0 time entries, 0 mileage entries, 1 invoices and 0 expenses to " +
                  (out / "doc.json").string() + "\n");
    // The document has to start at the first byte, so no trace of the old text is left in front.
    EXPECT_TRUE(read_text(out / "doc.json").starts_with(R"({"formatName":"dexie")"));
    // Nothing is left beside the target: the temporary file became it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1);

    // A target that cannot be replaced (here a directory) fails and leaves no temporary file behind.
    std::filesystem::create_directory(out / "taken");
    auto failed = brindle({"export", (out / "taken").string(), "--data-dir", data.path().string()});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "Export failed: " + (out / "taken").string() + " cannot be written.\n");
    // The two entries are doc.json from the first export and the directory "taken"; a leftover
    // temporary file would make three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 2);
}

TEST(CommandLine, ImportRefusesWhileBrindleUsesTheDirectory) {
    testing::TemporaryDirectory directory;
    fill_store(directory.path());
    // Exported before the lock is taken, so the import has a file to read and the lock is the
    // obstacle under test.
    brindle({"export", (directory / "doc.json").string(), "--data-dir", directory.path().string()});
    // Stands in for a running Brindle; the lock is held in this variable while the import runs.
    auto running = DataDirectoryLock::try_acquire(directory.path());
    ASSERT_TRUE(running);
    auto outcome =
        brindle({"import", (directory / "doc.json").string(), "--data-dir", directory.path().string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "Brindle is running with the data directory " + directory.path().string() +
                               ". Close it before importing.\n");
}

TEST(CommandLine, VersionHelpAndMistakes) {
    EXPECT_EQ(brindle({"--version"}).out, "Brindle 1.6.0\n");
    auto help = brindle({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* command : {"serve", "export FILE", "import FILE"})
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    // An unknown command, a missing file name and a port that is not a number all count as
    // mistakes in the arguments.
    EXPECT_EQ(brindle({"frobnicate"}).status, 2);
    EXPECT_EQ(brindle({"export"}).status, 2);
    EXPECT_EQ(brindle({"serve", "--port", "http"}).status, 2);
}

} // namespace brindle
