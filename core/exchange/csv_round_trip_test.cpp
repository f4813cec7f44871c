#include "core/domain/csv_import.h"
#include "core/exchange/csv_export.h"
#include "tests/support/temporary_directory.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

namespace brindle {

namespace {

constexpr Instant now = 1'765'800'000'000; // 15 Dec 2025, 12:00 UTC

// The data rows of each file as the export writes them, in the order of csv_files().
const char* const rows[] = {
    "Acme Ltd,Ann Smith,ann@acme.example,0113 496 0000,1 High St,Floor 2,Leeds,West Yorkshire,LS1 1AA,"
    "United Kingdom,Standard,50.00,Weekend,75.50,\"Pays late,\nalways\"\n"
    "Bare,,b@bare.example,,2 Low Rd,,York,,YO1 1AA,Wales,Std,0.00,,,\n"
    "\"'=HYPERLINK(\"\"http://evil.example\"\")\",,c@mid.example,'+44 113 496 0000,3 Mid St,,Hull,,HU1 1AA,"
    "United Kingdom,'-std,10.00,,,''@note",
    "2025-03-06,Acme Ltd,\"Design, phase \"\"1\"\"\",1.50,60.00,Phase 1\n"
    "2025-07-01,Bare,Call,0.33,0.00,\n"
    "2025-08-01,\"'=HYPERLINK(\"\"http://evil.example\"\")\",'-call back,2.00,10.00,'@home",
    "2025-03-06,Acme Ltd,Site visit,42,Return",
    "2025-07-01,25.99,\"Car, van and travel expenses\",Train,\n"
    "2025-03-06,1.00,Other allowable business expenses,Pens,Box 19",
};

CsvTable sorted(CsvTable table) {
    std::sort(table.rows.begin(), table.rows.end());
    return table;
}

// A file as the export writes it comes back out of the import unchanged: the import and the export
// agree on every table's columns, their order and how each value is written. The export holds the
// records in key order, which is the order of their fresh ids.
TEST(CsvRoundTripTest, ExportedFilesImportBackAsTheyWere) {
    testing::TemporaryDirectory directory;
    FixedClock clock(now);
    auto store = Store::open(directory / "brindle.db", clock);
    ASSERT_EQ(csv_files().size(), std::size(import_kinds));
    for (std::size_t i = 0; i < csv_files().size(); ++i) {
        const CsvFile& file = csv_files()[i];
        ImportKind kind = import_kinds[i];
        CsvTable written = parse_csv(csv_template_text(file) + "\n" + rows[i]);

        ImportCheck check = validate_import(*store, kind, written, now);
        ASSERT_EQ(check.errors, std::vector<std::string>()) << file.name;
        EXPECT_EQ(check.valid.size(), written.rows.size()) << file.name;
        import_records(*store, kind, check.valid);

        std::ostringstream out;
        write_csv_table(*store, file.table, out);
        CsvTable exported = parse_csv(out.str());
        for (const auto& row : exported.rows)
            EXPECT_EQ(row.size(), file.columns.size()) << file.name;
        EXPECT_EQ(exported.headers, written.headers) << file.name;
        EXPECT_EQ(sorted(exported).rows, sorted(written).rows) << file.name;
    }

    // The formula guards are the file's, not the records': they are stored without them.
    auto clients = store->read({"clients"}, [](Transaction& t) { return t.all("clients"); });
    auto guarded = std::find_if(clients.begin(), clients.end(), [](const Json& client) {
        return client["name"] == "=HYPERLINK(\"http://evil.example\")";
    });
    ASSERT_NE(guarded, clients.end());
    EXPECT_EQ((*guarded)["notes"], "'@note");
    EXPECT_EQ((*guarded)["phone"], "+44 113 496 0000");
}

} // namespace

} // namespace brindle
