/*
 * Checks the CSV export from the outside. The first test fills a store with awkward records,
 * writes each table and its blank template to a directory, and compares what Python's csv module
 * reads there with rows written out by hand, then compares two files byte by byte. The second
 * takes one export in parts through CsvTableExport and writes to the store after the first part,
 * to show that the file keeps the state it began with. Each test opens a store of its own in a
 * temporary directory.
 */
#include "core/exchange/csv_export.h"
#include "tests/support/temporary_directory.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace brindle {

namespace {

constexpr Instant march_6_2025 = 1741219200000; // London midnight, GMT
// In UTC this is still 23:00 on 30 June, so the rows that expect 2025-07-01 hold only if the
// export writes the local London day.
constexpr Instant july_1_2025 = 1751324400000;  // London midnight, BST

using Rows = std::vector<std::vector<std::string>>;

// The header lines, as the import screen and every spreadsheet know them.
const std::vector<std::string> client_header = {"Name",
                                                "Contact Name",
                                                "Email",
                                                "Phone",
                                                "Address Line 1",
                                                "Address Line 2",
                                                "Town",
                                                "County",
                                                "Postcode",
                                                "Country",
                                                "Rate 1 Description",
                                                "Rate 1 (£)",
                                                "Rate 2 Description",
                                                "Rate 2 (£)",
                                                "Notes"};
const std::vector<std::string> time_header = {"Date", "Client", "Description", "Hours", "Rate (£)", "Notes"};
const std::vector<std::string> mileage_header = {"Date", "Client", "Description", "Miles", "Notes"};
const std::vector<std::string> expense_header = {"Date", "Amount (£)", "Category", "Description", "Notes"};

Json rate(std::string description, int pence) {
    return Json{{"id", "r-" + description}, {"description", description}, {"rateInPence", pence}};
}

// Records added out of key order, with texts a CSV file must quote and values the export leaves out.
void fill(Store& store) {
    store.write({"clients", "timeEntries", "mileageEntries", "expenses"}, [](Transaction& t) {
        // Added before c1, yet its row is expected second. The name begins like a formula, so the
        // file must show it with an apostrophe in front, and the empty lists must give empty
        // contact and rate fields.
        t.add("clients", Json{{"id", "c2"},
                              {"name", "=SUM(A1:A2)"},
                              {"contacts", Json::array()},
                              {"hourlyRates", Json::array()}});
        // Two contacts and three rates, of which a row has room for Ann, Standard and Weekend; Bob
        // and Night must not appear. The comma, the quotes and the line break each force quoting,
        // and the address leaves out line2 and county to give empty fields.
        t.add(
            "clients",
            Json{{"id", "c1"},
                 {"name", "Acme, Ltd"},
                 {"contacts", Json::array({Json{{"id", "k1"}, {"name", "Ann"}, {"email", "ann@acme.example"}},
                                           Json{{"id", "k2"}, {"name", "Bob"}}})},
                 {"hourlyRates",
                  Json::array({rate("Standard", 5000), rate("Weekend", 7550), rate("Night", 9000)})},
                 {"address", Json{{"line1", "1 High St"},
                                  {"town", "Leeds"},
                                  {"postcode", "LS1 1AA"},
                                  {"country", "United Kingdom"}}},
                 {"notes", "Line one\nLine \"two\""}});
        // No client has the id c-gone, so the Client field must be empty, as must the rate, which
        // is not set. 20 minutes are a third of an hour and must come out as 0.33, and the spaces
        // around the description must survive.
        t.add("timeEntries", Json{{"id", "t2"},
                                  {"clientId", "c-gone"},
                                  {"date", instant_value(july_1_2025)},
                                  {"minutes", 20},
                                  {"description", "  padded  "},
                                  {"notes", "Émile — 日本"}});
        // 90 minutes must read 1.50 and 6000 pence 60.00. The expenses and invoiceId members have
        // no column and must leave no trace.
        t.add("timeEntries", Json{{"id", "t1"},
                                  {"clientId", "c1"},
                                  {"date", instant_value(march_6_2025)},
                                  {"minutes", 90},
                                  {"rateInPence", 6000},
                                  {"description", "Design, phase \"1\""},
                                  {"notes", "multi\nline"},
                                  {"expenses", Json::array({Json{{"itemId", "x"}, {"amountInPence", 100}}})},
                                  {"invoiceId", "inv-1"}});
        t.add("mileageEntries", Json{{"id", "m1"},
                                     {"clientId", "c2"},
                                     {"date", instant_value(march_6_2025)},
                                     {"miles", 42},
                                     {"description", "Site visit"}});
        // Box 42 has no label of its own, so the row must say Other rather than stay empty.
        t.add("expenses", Json{{"id", "e2"},
                               {"date", instant_value(march_6_2025)},
                               {"amountInPence", 100},
                               {"category", 42},
                               {"description", "Unfiled"}});
        t.add("expenses", Json{{"id", "e1"},
                               {"date", instant_value(july_1_2025)},
                               {"amountInPence", 2599},
                               {"category", 12},
                               {"description", "Train"},
                               {"receiptDataUrl", "data:image/jpeg;base64," + std::string(300'000, 'A')}});
    });
}

std::string file_text(const std::filesystem::path& file) {
    // Binary mode keeps the bytes as they are, so a stray carriage return would show in the
    // comparison.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads the files back with Python's csv module: their rows as JSON, {"file name": [[fields…]…]}.
Json read_back(const std::filesystem::path& directory) {
    // The script stands in single quotes for the shell, so it uses only double quotes itself.
    // Opening with an empty newline setting leaves line breaks to the csv module, which then keeps
    // those inside quoted fields as written.
    std::string command = "python3 -c '"
                          "import csv, json, os, sys\n"
                          "d = sys.argv[1]\n"
                          "print(json.dumps({f: list(csv.reader(open(os.path.join(d, f), newline=\"\", "
                          "encoding=\"utf-8\"))) for f in sorted(os.listdir(d))}))' " +
                          directory.string();
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (std::size_t read = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, read);
    // pclose returns the status of the command, so a script that failed is reported here, before
    // its output is parsed.
    EXPECT_EQ(pclose(pipe), 0) << output;
    return Json::parse(output);
}

Json rows_json(std::vector<std::string> header, const Rows& rows) {
    Json all = Json::array({header});
    for (const auto& row : rows)
        all.push_back(row);
    return all;
}

TEST(CsvExportTest, EveryFileReadsBackThroughAnIndependentReader) {
    testing::TemporaryDirectory directory;
    FixedClock clock(march_6_2025);
    auto store = Store::open(directory / "brindle.db", clock);
    fill(*store);
    // read_back lists the whole directory, so the files get one of their own, apart from the
    // database.
    std::filesystem::create_directory(directory / "files");
    for (const auto& file : csv_files()) {
        std::ofstream out(directory / "files" / std::string(file.name), std::ios::binary);
        write_csv_table(*store, file.table, out);
        std::ofstream blank(directory / "files" / std::string(file.template_name), std::ios::binary);
        blank << csv_template_text(file);
    }

    Json expected = Json::object();
    expected["clients.csv"] = rows_json(
        client_header, {{"Acme, Ltd", "Ann", "ann@acme.example", "", "1 High St", "", "Leeds", "", "LS1 1AA",
                         "United Kingdom", "Standard", "50.00", "Weekend", "75.50", "Line one\nLine \"two\""},
                        {"'=SUM(A1:A2)", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}});
    expected["time-entries.csv"] = rows_json(
        time_header, {{"2025-03-06", "Acme, Ltd", "Design, phase \"1\"", "1.50", "60.00", "multi\nline"},
                      {"2025-07-01", "", "  padded  ", "0.33", "", "Émile — 日本"}});
    // The apostrophe also guards a client's name when it is looked up for an entry.
    expected["mileage-entries.csv"] =
        rows_json(mileage_header, {{"2025-03-06", "'=SUM(A1:A2)", "Site visit", "42", ""}});
    expected["expenses.csv"] =
        rows_json(expense_header, {{"2025-07-01", "25.99", "Car, van and travel expenses", "Train", ""},
                                   {"2025-03-06", "1.00", "Other", "Unfiled", ""}});
    expected["clients-template.csv"] = Json::array({client_header});
    expected["time-entries-template.csv"] = Json::array({time_header});
    expected["mileage-entries-template.csv"] = Json::array({mileage_header});
    expected["expenses-template.csv"] = Json::array({expense_header});

    Json read = read_back(directory / "files");
    // A file that is missing makes read[name] add a null, which fails against the expected rows.
    // The size check after the loop therefore finds only files that should not be there.
    for (const auto& [name, rows] : expected.items())
        EXPECT_EQ(read[name], rows) << name;
    EXPECT_EQ(read.size(), expected.size());

    // UTF-8 without a byte-order mark, lines joined by a line feed, none after the last.
    EXPECT_EQ(file_text(directory / "files" / "mileage-entries.csv"),
              "Date,Client,Description,Miles,Notes\n2025-03-06,'=SUM(A1:A2),Site visit,42,");
    EXPECT_EQ(file_text(directory / "files" / "expenses-template.csv"),
              "Date,Amount (£),Category,Description,Notes");
}

TEST(CsvExportTest, AFileIsOneStateOfTheStoreInPartsOfBoundedSize) {
    testing::TemporaryDirectory directory;
    FixedClock clock(march_6_2025);
    auto store = Store::open(directory / "brindle.db", clock);
    std::vector<Json> entries;
    for (int i = 0; i < 2500; ++i)
        entries.push_back(Json{{"id", "t" + std::to_string(100000 + i)},
                               {"clientId", "c1"},
                               {"date", instant_value(march_6_2025)},
                               {"minutes", 60},
                               {"description", "Work"}});
    store->write({"timeEntries"}, [&](Transaction& t) { t.add_many("timeEntries", entries); });

    CsvTableExport file(*store, ExchangeTable::time_entries);
    std::string first = *file.next();
    // Written after the export began: not part of it.
    store->write({"timeEntries", "clients"}, [](Transaction& t) {
        // This is the client the 2500 entries name. If the export looked names up as it went,
        // later rows would say Late instead of having an empty Client field.
        t.add("clients", Json{{"id", "c1"}, {"name", "Late"}});
        // The key sorts after t102499, the last of the entries, so an export reading the live
        // table would meet this record at its end.
        t.add("timeEntries", Json{{"id", "t999999"}, {"minutes", 1}, {"description", "Late"}});
    });
    std::vector<std::string> parts{first};
    while (auto part = file.next())
        parts.push_back(*part);
    // Each row is 24 bytes with its line feed, so the file is about 60,000 bytes, and more than
    // two parts means that it is handed out in pieces.
    EXPECT_GT(parts.size(), 2u);
    std::string text;
    for (const auto& part : parts) {
        EXPECT_LT(part.size(), 64u * 1024);
        text += part;
    }
    EXPECT_TRUE(text.starts_with("Date,Client,Description,Hours,Rate (£),Notes\n2025-03-06,,Work,1.00,,\n"));
    // The header and 2500 rows make 2501 lines, joined by 2500 line feeds.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2500);
    EXPECT_EQ(text.find("Late"), std::string::npos);
    EXPECT_FALSE(text.ends_with("\n"));
}

} // namespace

} // namespace brindle
