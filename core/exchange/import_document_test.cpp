/*
 * Checks how an export document is imported into a store, from accepted and refused JSON text down
 * to the bytes, rows and indexes left in the database. Small string builders put a document
 * together from a header, table entries and rows, so a test spells out little more than the part
 * it varies. import_streaming runs the outline, the two checks and the writing over it, and the
 * outcome is read back through counts, single records, a new export or direct SQLite queries. The
 * fixture's store already holds one client, one time entry and one expense, which a refused import
 * must leave alone and a good one must replace.
 */
#include "core/base/failure.h"
#include "core/exchange/export_document.h"
#include "core/store/sqlite.h"
#include "tests/support/temporary_directory.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brindle {

namespace {

// Milliseconds since the start of 1970 in UTC: 1767225600000 / 86400000 is 20454 whole days, so
// the value is a midnight.
constexpr Instant new_year_2026 = 1767225600000;

// A file that cannot be opened reads as an empty string, with no error raised.
std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns the empty string when the action succeeds, so comparing with an expected message also
// fails if nothing was thrown. An exception that is not a Failure passes through and ends the
// test.
std::string failure_message(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
}

// The import as the command line runs it: one pass to check, one to write.
void import_streaming(Store& store, const DocumentSource& source) {
    // The source is handed over twice, here and to import_store, which works because
    // DocumentSource::open starts a new reader at the first byte on each call. Both checks stand
    // before import_store, so a wrong header is refused before the writing pass is reached.
    DocumentOutline outline = read_document_outline(source);
    check_export_header(outline);
    check_restorable_version(outline.header);
    import_store(store, source, outline);
}

// The text stops right after the inner "data": key. The caller adds the array of table entries and
// then "}}", which closes the data object and the document.
std::string header(const std::string& tables) {
    return R"({"formatName":"dexie","formatVersion":1,"data":{"databaseName":"brindle","databaseVersion":9,)"
           R"("tables":)" +
           tables + R"(,"data":)";
}

// The row counts here are compared with the rows a document really carries. A test that uses this
// header therefore needs one client and two time entries, which is why many cases below add a bare
// {"id":"t2"} row.
const std::string clients_and_entries =
    R"([{"name":"clients","schema":"id,name","rowCount":1},)"
    R"({"name":"timeEntries","schema":"id,clientId,date,invoiceId","rowCount":2}])";

// A test that needs other tables or row counts passes its own header array as the second argument.
std::string document(const std::string& entries, const std::string& tables = clients_and_entries) {
    return header(tables) + entries + "}}";
}

const std::string clients_entry =
    R"({"tableName":"clients","inbound":true,"rows":[{"id":"c1","name":"Acme"}]})";

// The rows are pasted in unchecked, so a test can pass "null" or broken JSON. Four characters
// follow them in the finished document: "}]" from here and "}}" from document().
std::string time_entries(const std::string& rows) {
    return document("[" + clients_entry + R"(,{"tableName":"timeEntries","inbound":true,"rows":)" + rows +
                    "}]");
}

// These namespace constants are initialised in the order they are written, so this one has to stay
// below clients_and_entries and clients_entry, which its initialiser reads through time_entries.
const std::string two_time_entries = time_entries(
    R"([{"id":"t1","clientId":"c1","date":1767225600000,"$types":{"date":"date"}},{"id":"t2","clientId":"c1"}])");

class ImportDocumentTest : public ::testing::Test {
  protected:
    // The expense is there because the documents built by time_entries have no expenses table: it
    // must survive a refused import and be gone after a good one.
    ImportDocumentTest() {
        store->write({"clients", "timeEntries", "expenses"}, [](Transaction& t) {
            t.add("clients", Json{{"id", "old"}, {"name", "Old client"}, {"contacts", Json::array()}});
            t.add("timeEntries",
                  Json{{"id", "e1"}, {"clientId", "old"}, {"date", instant_value(new_year_2026)}});
            t.add("expenses", Json{{"id", "x1"}, {"category", "travel"}});
        });
    }

    // In write-ahead mode SQLite puts committed pages in the -wal file before they reach the main
    // file, so both are compared. A missing -wal file counts as empty.
    std::string store_bytes() const {
        return read_file(directory / "brindle.db") + read_file(directory / "brindle.db-wal");
    }

    // The order of the three members matters: the store is opened with the directory and the
    // clock, so it comes last, and it is then destroyed first, before the directory it lives in.
    testing::TemporaryDirectory directory;
    FixedClock clock{new_year_2026};
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);
};

} // namespace

TEST_F(ImportDocumentTest, DamagedDocumentsAreRefusedWithTheStoreByteIdentical) {
    // 100000 opening brackets with their matching closing ones are well-formed JSON, so depth
    // alone is the reason for refusal.
    std::string nested(100000, '[');
    nested += std::string(100000, ']');
    struct Case {
        std::string document;
        std::string message;
    };
    // Byte offsets in the messages count from 0. A document cut to half its size ends at byte size
    // / 2. For the NUL inside the note, the same document is built with the rows cut off just
    // before it; taking away the four closing characters leaves the length up to the NUL, which is
    // its offset. The NUL before "{}" is given with an explicit length of 3 because a plain
    // literal would end at it.
    const Case cases[] = {
        // Table entries that are not well formed.
        {time_entries("null"), "Missing rows for table timeEntries in export file"},
        {document("[" + clients_entry + R"(,{"tableName":"timeEntries","inbound":true}])"),
         "Missing rows for table timeEntries in export file"},
        {document("[]"), "Table clients in export file holds 0 rows, but the header declares 1"},
        {time_entries(R"([{"id":"t1"}])"),
         "Table timeEntries in export file holds 1 rows, but the header declares 2"},
        {document("[" + clients_entry + "]", R"([{"name":"clients","schema":"id,name"}])"),
         "Missing rowCount for table clients in export file"},
        {document("[" + clients_entry + "," + clients_entry + "]"),
         "Table clients occurs twice in the table data of the export file"},
        // Records that break the table's keys.
        {time_entries(R"([{"id":"t1"},{"id":"t1"}])"),
         "A record with the key t1 already exists in timeEntries"},
        // A header that is wrong.
        {R"({"formatName":"dexie","formatVersion":1,"data":{"databaseName":"other","databaseVersion":9,"tables":[],"data":[]}})",
         "Name differs. Current database name is brindle but export is other"},
        {R"({"formatName":"dexie","formatVersion":1,"data":{"databaseName":"brindle","databaseVersion":10,"tables":[],"data":[]}})",
         "This backup uses schema v10, which is newer than this version of Brindle (v9). Please update the "
         "app "
         "before restoring."},
        // Text that is not a whole JSON document.
        {two_time_entries.substr(0, two_time_entries.size() / 2),
         "The export file is not valid JSON (unexpected end of the file at byte " +
             std::to_string(two_time_entries.size() / 2) + ")"},
        {two_time_entries + std::string("\0{}", 3), "The export file is not valid JSON (a NUL byte at byte " +
                                                        std::to_string(two_time_entries.size()) + ")"},
        {two_time_entries + "{}",
         "The export file is not valid JSON (text after the end of the document at byte " +
             std::to_string(two_time_entries.size()) + ")"},
        {time_entries(R"([{"id":"t1","note":"a)" + std::string(1, '\0') + R"("}])"),
         "The export file is not valid JSON (a NUL byte at byte " +
             std::to_string(time_entries(R"([{"id":"t1","note":"a)").size() - 4) + ")"},
        {nested, "The export file is nested too deeply"},
        {time_entries(R"([{"id":"t1","deep":)" + nested + "}]"),
         "A record of table timeEntries in the export file is nested too deeply"},
        {time_entries(R"([{"id":"t1","id":"t2"}])"),
         "The export file is not valid: an object holds the member \"id\" twice"},
        {time_entries(R"([{"id":"t1","a":[{"x":1,"y":2,"x":3}]},{"id":"t2"}])"),
         "The export file is not valid: an object holds the member \"x\" twice"},
        {time_entries(R"([{"id":"t1","n":[1e999]},{"id":"t2"}])"),
         "The export file is not valid JSON (the number 1e999 is out of range)"},
        // Value types that do not decode.
        {time_entries(R"([{"id":"t1","$types":{"missing":"date"}},{"id":"t2"}])"),
         "A record in the export file has broken value types"},
        {time_entries(R"([{"id":"t1","date":1,"$types":{"date":"bigint"}},{"id":"t2"}])"),
         "Unsupported value type bigint in export file"},
        {time_entries(R"([{"id":5,"$types":{"id":"date"}},{"id":"t2"}])"),
         "A record of table timeEntries in the export file has no valid id"},
    };
    // Taken once, before the first case. All cases share one store, so a change left behind by one
    // of them shows up at that case.
    const std::string before = store_bytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(failure_message([&] { import_streaming(*store, DocumentSource::text(c.document)); }),
                  c.message);
        EXPECT_EQ(store_bytes(), before);
    }
    // These are the counts from the fixture's constructor, read through the store itself in
    // addition to the byte comparison.
    EXPECT_EQ(count_records(*store).dump(),
              R"({"clients":1,"timeEntries":1,"mileageEntries":0,"invoices":0,"expenses":1})");
}

TEST_F(ImportDocumentTest, StreamingImportReplacesTheStoreAsTheDocumentSays) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the import opens it.
    std::ofstream(directory / "doc.json") << two_time_entries;
    import_streaming(*store, DocumentSource::file(directory / "doc.json"));
    // The document has no expenses table, yet the old expense is gone: an import replaces the
    // whole store and not just the tables it lists.
    EXPECT_EQ(count_records(*store).dump(),
              R"({"clients":1,"timeEntries":2,"mileageEntries":0,"invoices":0,"expenses":0})");
    EXPECT_EQ(instant_of(store->get("timeEntries", "t1")->at("date")), new_year_2026);
    // The date index is filled as an ordinary write fills it.
    EXPECT_EQ(store->read({"timeEntries"},
                          [](Transaction& t) {
                              return t.count_where("timeEntries", "date", instant_value(new_year_2026));
                          }),
              1);
    // The indexes, set aside while the rows were written, are all there again.
    auto indexes = [](const std::filesystem::path& file) {
        auto db = sqlite::Database::open(file, sqlite::OpenMode::read_only);
        // Sorting by name makes the comparison independent of the order in which the indexes were
        // created.
        sqlite::Statement names(db, "SELECT name, sql FROM sqlite_schema WHERE type = 'index' ORDER BY name");
        std::vector<std::string> found;
        while (names.step())
            found.push_back(std::string(names.column_text(0)) + " " + std::string(names.column_text(1)));
        return found;
    };
    testing::TemporaryDirectory fresh;
    // The returned store is dropped at once and so closed again, leaving a new database file to
    // compare the index definitions with.
    Store::open(fresh / "brindle.db", clock);
    EXPECT_EQ(indexes(directory / "brindle.db"), indexes(fresh / "brindle.db"));
    // With the planner's statistics for them, which dropping them dropped.
    {
        auto db = sqlite::Database::open(directory / "brindle.db", sqlite::OpenMode::read_only);
        // In "2 1" the first number is the count of index entries and the second the average
        // number of rows per distinct value: t1 has a date and t2 has none, so two entries hold
        // two different values.
        sqlite::Statement statistics(db, "SELECT stat FROM sqlite_stat1 WHERE idx = 'timeEntries.date'");
        ASSERT_TRUE(statistics.step());
        EXPECT_EQ(statistics.column_text(0), "2 1");
    }
    // Stored rows are the document's rows, so exporting gives them back as they were written.
    std::string exported = export_store_text(*store);
    EXPECT_NE(
        exported.find(R"("rows":[{"id":"t1","clientId":"c1","date":1767225600000,"$types":{"date":"date"}},)"
                      R"({"id":"t2","clientId":"c1"}])"),
        std::string::npos);
}

TEST_F(ImportDocumentTest, RowsWrittenOtherwiseAreStoredInTheStoresOwnForm) {
    // Rows already in the stored form are kept as written; any other spelling is written again.
    struct Case {
        std::string written;
        std::string stored;
    };
    // In the third row \/ becomes a plain slash, 1E2 becomes 100.0, -0 becomes 0 and 1.50 becomes
    // 1.5. 99999999999999999999 is too large for an unsigned 64-bit integer, so it is read as a
    // double and written as 1e+20. 18446744073709551615 in the first row is the largest value that
    // still fits, and stays an integer.
    const Case cases[] = {
        {R"({"id":"t1","n":1.5,"big":18446744073709551615,"s":"\"\\\n\t","u":"é€"})",
         R"({"id":"t1","n":1.5,"big":18446744073709551615,"s":"\"\\\n\t","u":"é€"})"},
        {"{ \"id\" : \"t1\",\n \"n\":[1, 2] }", R"({"id":"t1","n":[1,2]})"},
        {R"({"id":"t1","a":"\u00e9\u0001\/","b":1E2,"c":-0,"d":1.50,"f":99999999999999999999})",
         R"({"id":"t1","a":"é\u0001/","b":100.0,"c":0,"d":1.5,"f":1e+20})"},
        {R"({"id":"t1","date":1767225600000 ,"$types":{"date":"date"}})",
         R"({"id":"t1","date":1767225600000,"$types":{"date":"date"}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // The second row keeps the count at the two rows that the default header declares.
        std::string text = time_entries("[" + c.written + R"(,{"id":"t2"}])");
        import_streaming(*store, DocumentSource::text(text));
        // The search text starts with the opening bracket and ends with the second row, so the
        // first row has to match in full and not just in part.
        EXPECT_NE(export_store_text(*store).find("[" + c.stored + R"(,{"id":"t2"}])"), std::string::npos);
    }
}

TEST_F(ImportDocumentTest, ReadsTheValueTypesOfTheFormatsReferenceLibrary) {
    // "#" marks a value equal to an earlier one of the record, "arrayNonindexKeys" a plain array.
    const std::string rows =
        R"([{"id":"t1","clientId":"c1","createdAt":1767225600000,"updatedAt":"#createdAt","tags":["a"],)"
        R"("log":[{"at":5},{"at":"#log.0.at"}],)"
        R"("$types":{"createdAt":"date","updatedAt":"#","tags":"arrayNonindexKeys","log":"arrayNonindexKeys",)"
        R"("log.0.at":"date","log.1.at":"#"}},)"
        R"({"id":"t2","clientId":"c1","contacts":[],"$types":{"contacts":"arrayNonindexKeys"}}])";
    import_streaming(*store, DocumentSource::text(time_entries(rows)));

    Json first = *store->get("timeEntries", "t1");
    EXPECT_EQ(instant_of(first["createdAt"]), new_year_2026);
    EXPECT_EQ(instant_of(first["updatedAt"]), new_year_2026);
    EXPECT_EQ(first["tags"], Json::array({"a"}));
    // log.1.at holds "#log.0.at", a path into an array, so it must come out as the instant 5 and
    // not as that text.
    EXPECT_EQ(instant_of(first["log"][1]["at"]), 5);
    EXPECT_EQ(store->get("timeEntries", "t2")->at("contacts"), Json::array());
    // Stored in the store's own encoding.
    EXPECT_NE(
        export_store_text(*store).find(R"("$types":{"createdAt":"date","updatedAt":"date","log.0.at":"date",)"
                                       R"("log.1.at":"date"}})"),
        std::string::npos);

    struct Case {
        std::string rows;
        std::string message;
    };
    // The "#" type needs a text that names a value already in the record: the number 1 is no such
    // text, and "#missing" points at nothing. An object marked as arrayNonindexKeys is refused
    // because it is not an array.
    const Case refused[] = {
        {R"([{"id":"t1","x":1,"$types":{"x":"map"}},{"id":"t2"}])",
         "Unsupported value type map in export file"},
        {R"([{"id":"t1","x":1,"$types":{"x":"#"}},{"id":"t2"}])",
         "A record in the export file has broken value types"},
        {R"([{"id":"t1","x":"#missing","$types":{"x":"#"}},{"id":"t2"}])",
         "A record in the export file has broken value types"},
        {R"([{"id":"t1","x":{},"$types":{"x":"arrayNonindexKeys"}},{"id":"t2"}])",
         "A record in the export file has broken value types"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(
            failure_message([&] { import_streaming(*store, DocumentSource::text(time_entries(c.rows))); }),
            c.message)
            << c.rows;
}

// Every column of every row of the table, with its type.
std::string table_rows(const std::filesystem::path& file, const std::string& table) {
    // The first query writes the select expression for the second. For columns id and date it
    // yields quote("id") || '|' || quote("date"). SQL's quote() keeps types apart: the number 1
    // prints as 1, the text as '1' and a null as NULL.
    auto db = sqlite::Database::open(file, sqlite::OpenMode::read_only);
    sqlite::Statement columns(db, "SELECT group_concat('quote(\"' || name || '\")', ' || ''|'' || ') "
                                  "FROM pragma_table_info(?)");
    columns.bind(1, table);
    columns.step();
    sqlite::Statement statement(db, "SELECT " + std::string(columns.column_text(0)) + " FROM \"" + table +
                                        "\" ORDER BY id");
    std::string rows;
    while (statement.step())
        rows += std::string(statement.column_text(0)) + "\n";
    return rows;
}

TEST_F(ImportDocumentTest, StreamedRowsAreStoredAndIndexedAsTheParsedDocumentWouldBe) {
    // Rows in the stored form are read only as far as their key and indexed members; the rest are
    // decoded whole. Either way the rows must come out as importing the parsed document writes them.
    const std::vector<std::string> rows = {
        R"({"id":"t1","clientId":"c1","date":1767225600000,"$types":{"date":"date"}})",
        R"({"id":"t2","invoiceId":"i1","date":"NaN","at":5,"$types":{"date":"nan","at":"date"}})",
        R"({"id":"t2b","date":"NaN","at":5})",
        R"({"id":"t3","clientId":"c1","date":0,"$types":{"date":"undef"}})",
        R"({"id":"t4","log":[{"at":5}],"date":7,"$types":{"log.0.at":"date","date":"date"}})",
        R"({"id":"t5","date":1,"copy":"#date","$types":{"date":"date","copy":"#"}})",
        R"({"$":{"id":"t6","clientId":"c1","$types":1},"$types":true})",
        R"({ "id":"t7", "date":1767225600000, "$types":{"date":"date"} })",
        R"({"id":"t8","note":"\u00e9","date":1767225600000,"$types":{"date":"date"}})",
        R"({"id":9,"clientId":18446744073709551615,"invoiceId":null})",
        R"({"id":"t:10","clientId":"c1","a.b":1,"$types":{"a~1b":"date"}})",
    };
    // Imports the same text by both routes into two new stores, compares the tables and returns
    // the streamed time entries. The list must hold at least one row, because the opening bracket
    // is added along with the first.
    auto same_as_parsed = [&](const std::vector<std::string>& some) {
        std::string joined;
        for (const auto& row : some)
            joined += (joined.empty() ? "[" : ",") + row;
        const std::string text = document(
            "[" + clients_entry + R"(,{"tableName":"timeEntries","inbound":true,"rows":)" + joined + "]}]",
            R"([{"name":"clients","schema":"id,name","rowCount":1},)"
            R"({"name":"timeEntries","schema":"id,clientId,date,invoiceId","rowCount":)" +
                std::to_string(some.size()) + "}]");
        testing::TemporaryDirectory streamed_directory;
        testing::TemporaryDirectory parsed_directory;
        {
            // Both stores live in this inner block, so they are closed before table_rows opens
            // their files.
            auto streamed = Store::open(streamed_directory / "brindle.db", clock);
            import_streaming(*streamed, DocumentSource::text(text));
            auto parsed = Store::open(parsed_directory / "brindle.db", clock);
            import_store(*parsed, parse_export_document(text));
        }
        for (const char* table : {"clients", "timeEntries"}) {
            SCOPED_TRACE(table);
            EXPECT_EQ(table_rows(streamed_directory / "brindle.db", table),
                      table_rows(parsed_directory / "brindle.db", table));
        }
        return table_rows(streamed_directory / "brindle.db", "timeEntries");
    };
    // Each row as the first of its document, and all of them in one, where rows after one that needed
    // the whole reading are read whole.
    for (const auto& row : rows) {
        SCOPED_TRACE(row);
        same_as_parsed({row});
    }
    // Looks for the date as an unquoted number between two separators, which shows that the index
    // column was really filled and that the two routes did not merely agree on leaving it empty.
    EXPECT_NE(same_as_parsed(rows).find("|1767225600000|"), std::string::npos);
}

TEST_F(ImportDocumentTest, ObjectsWithManyMembersImport) {
    // Comparing 80000 names pair by pair would take about 3.2 billion comparisons, so this row is
    // practical only with the sorted check for repeated names. The last member is looked up in the
    // export to show that the row was kept to its end.
    std::string row = R"({"id":"t1","clientId":"c1")";
    for (int i = 0; i < 80000; ++i)
        row += ",\"m" + std::to_string(i) + "\":" + std::to_string(i);
    row += "}";
    import_streaming(*store, DocumentSource::text(time_entries("[" + row + R"(,{"id":"t2"}])")));
    EXPECT_NE(export_store_text(*store).find(R"(,"m79999":79999})"), std::string::npos);
}

// Heap that grew with the document would not fit under the ceiling; the limit on address space
// cannot coexist with the sanitizers' shadow memory.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST_F(ImportDocumentTest, DocumentLargerThanTheMemoryCeilingImports) {
    constexpr int receipts = 300;
    // 300 receipts of 300000 characters make about 90 MB, which is why the file is expected to
    // exceed 80000000 bytes.
    const std::string receipt = "data:image/jpeg;base64," + std::string(300000, 'A');
    {
        // The stream has a block of its own so that the file is complete and closed before its
        // size is taken.
        std::ofstream out(directory / "large.json", std::ios::binary);
        out << header(R"([{"name":"expenses","schema":"id,date,category","rowCount":)" +
                      std::to_string(receipts) + "}]")
            << R"([{"tableName":"expenses","inbound":true,"rows":[)";
        for (int i = 0; i < receipts; ++i)
            out << (i ? "," : "") << R"({"id":"x)" << 1000 + i << R"(","category":"travel","receipt":")"
                << receipt << "\"}";
        out << "]}]}}";
    }
    ASSERT_GT(std::filesystem::file_size(directory / "large.json"), 80'000'000u);
    // An open SQLite connection must not be carried across a fork, so the store is closed first
    // and the child opens its own.
    store.reset();

    // The limit on address space lasts for the life of a process, so it is set in a child and
    // leaves the test runner untouched.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The ceiling: what the process has mapped now plus 40 MB, well under the document's size.
        std::ifstream status("/proc/self/status");
        std::string line;
        std::size_t mapped_kb = 0;
        while (std::getline(status, line))
            if (line.starts_with("VmSize:"))
                mapped_kb = std::stoul(line.substr(7));
        rlimit limit{};
        // With 60000 kB mapped, the limit is 61440000 + 41943040 = 103383040 bytes, which leaves
        // the import about 42 MB for a document of 90 MB.
        limit.rlim_cur = limit.rlim_max = mapped_kb * 1024 + 40 * 1024 * 1024;
        ::setrlimit(RLIMIT_AS, &limit);
        // The child leaves through _exit on each path, so it neither runs destructors, which would
        // delete the parent's directory, nor goes on with the other tests. Status 0 means success,
        // 2 a wrong count and 3 an exception, such as a failed allocation.
        try {
            auto opened = Store::open(directory / "brindle.db", clock);
            import_streaming(*opened, DocumentSource::file(directory / "large.json"));
            ::_exit(count_records(*opened)["expenses"] == receipts ? 0 : 2);
        } catch (...) {
            ::_exit(3);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has no exit status, so this is settled before the status is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

} // namespace brindle
