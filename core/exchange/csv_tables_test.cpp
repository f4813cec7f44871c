/*
 * Checks the rows of the four tables in two ways. Tables of cases compare rows built from decoded
 * records with rows written out by hand, covering missing members, members of the wrong kind and
 * rounding. A further test encodes a range of records to stored text and requires StoredRowReader
 * to give the same rows as the decoded route. That test takes the decoded route as its measure, so
 * it leans on the hand-written cases to show that this route is right.
 */
#include "core/exchange/csv_tables.h"
#include "core/store/record_codec.h"

#include <gtest/gtest.h>
#include <limits>

namespace brindle {

namespace {

constexpr Instant march_6_2025 = 1741219200000; // London midnight, GMT
// The expected day depends on London time: in UTC this instant falls on 2025-06-30, so formatting
// in the wrong zone shows up as the day before.
constexpr Instant july_1_2025 = 1751324400000;  // London midnight, BST (23:00 the day before in UTC)

// The second name holds a comma and quotes to show that rows carry names as they are, without CSV
// quoting. "c-gone", used below, is left out on purpose.
const ClientNames names = {{"c-acme", "Acme Ltd"}, {"c-zed", "Zed, \"Z\" & Co"}};

Json rate(std::string description, Json pence) {
    return Json{{"id", "r-" + description}, {"description", description}, {"rateInPence", pence}};
}

TEST(CsvTablesTest, ClientsExportTheirFirstContactAndFirstTwoRates) {
    struct Case {
        const char* what;
        Json client;
        CsvRow row;
    };
    // The last case puts a string between two rates: "Day" must still land in the Rate 2 columns,
    // which shows that strays do not use up a place. Its phone is a number and its contacts and
    // address are strings, and each must give empty fields rather than an error.
    const Case cases[] = {
        {"every column filled; contacts after the first and rates after the second are left out",
         Json{{"id", "c1"},
              {"name", "Acme Ltd"},
              {"contacts", Json::array({Json{{"id", "k1"}, {"name", "Ann"}, {"email", "ann@acme.example"}},
                                        Json{{"id", "k2"}, {"name", "Bob"}, {"email", "bob@acme.example"}}})},
              {"phone", "0113 496 0000"},
              {"hourlyRates",
               Json::array({rate("Standard", 5000), rate("Weekend", 7550), rate("Night", 9000)})},
              {"address", Json{{"line1", "1 High St"},
                               {"line2", "Floor 2"},
                               {"town", "Leeds"},
                               {"county", "West Yorkshire"},
                               {"postcode", "LS1 1AA"},
                               {"country", "United Kingdom"}}},
              {"notes", "Pays late,\nalways"}},
         {"Acme Ltd", "Ann", "ann@acme.example", "0113 496 0000", "1 High St", "Floor 2", "Leeds",
          "West Yorkshire", "LS1 1AA", "United Kingdom", "Standard", "50.00", "Weekend", "75.50",
          "Pays late,\nalways"}},
        {"missing members are empty fields",
         Json{{"id", "c2"}, {"name", "Bare"}, {"contacts", Json::array()}, {"hourlyRates", Json::array()}},
         {"Bare", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}},
        {"a contact without an e-mail, one rate, an address without its optional lines",
         Json{{"id", "c3"},
              {"name", "Solo"},
              {"contacts", Json::array({Json{{"id", "k1"}, {"name", "Jo"}}})},
              {"hourlyRates", Json::array({rate("Standard", 1)})},
              {"address", Json{{"line1", ""}, {"town", "York"}, {"postcode", ""}, {"country", "UK"}}}},
         {"Solo", "Jo", "", "", "", "", "York", "", "", "UK", "Standard", "0.01", "", "", ""}},
        {"a rate without pence, members of other kinds",
         Json{{"id", "c4"},
              {"name", "Odd"},
              {"contacts", "not a list"},
              {"phone", 441134960000},
              {"hourlyRates", Json::array({Json{{"description", "Free"}}, "stray", rate("Day", 40000)})},
              {"address", "not an object"}},
         {"Odd", "", "", "", "", "", "", "", "", "", "Free", "", "Day", "400.00", ""}},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the label tells which case failed.
    for (const auto& c : cases)
        EXPECT_EQ(client_row(c.client), c.row) << c.what;
}

TEST(CsvTablesTest, EntriesAndExpensesExportTheirDaysAmountsAndNames) {
    struct Case {
        const char* what;
        Json record;
        // A plain function pointer lets one table of cases cover three kinds of record. The
        // lambdas below convert to it because they capture nothing; `names` is at namespace scope
        // and needs no capture.
        CsvRow (*to_row)(const Json&);
        CsvRow row;
    };
    auto time = [](const Json& entry) { return time_entry_row(entry, names); };
    auto mileage = [](const Json& entry) { return mileage_entry_row(entry, names); };
    // The minutes are chosen for their rounding: 20 ÷ 60 is 0.333 and gives "0.33", while 1 ÷ 60
    // is 0.0167 and gives "0.02". Of the two boxes without a label, 42 fits an int and is looked
    // up, while 5e12 is within the limit for integers but too large for an int, so it takes the
    // other branch.
    const Case cases[] = {
        {"90 minutes are 1.50 hours",
         Json{{"date", instant_value(march_6_2025)},
              {"clientId", "c-acme"},
              {"description", "Design"},
              {"minutes", 90},
              {"rateInPence", 6000},
              {"notes", "Phase 1"}},
         time,
         {"2025-03-06", "Acme Ltd", "Design", "1.50", "60.00", "Phase 1"}},
        {"20 minutes are 0.33 hours; no own rate is an empty rate; a summer day is its local day",
         Json{{"date", instant_value(july_1_2025)},
              {"clientId", "c-zed"},
              {"description", "Call"},
              {"minutes", 20}},
         time,
         {"2025-07-01", "Zed, \"Z\" & Co", "Call", "0.33", "", ""}},
        {"a missing client and an invalid date are empty",
         Json{{"date", invalid_instant_value()},
              {"clientId", "c-gone"},
              {"description", "Old"},
              {"minutes", 45}},
         time,
         {"", "", "Old", "0.75", "", ""}},
        {"a date held as a plain number is no date",
         Json{{"date", march_6_2025}, {"clientId", "c-acme"}, {"description", "Typed"}, {"minutes", 1}},
         time,
         {"", "Acme Ltd", "Typed", "0.02", "", ""}},
        {"mileage is whole miles",
         Json{{"date", instant_value(march_6_2025)},
              {"clientId", "c-acme"},
              {"description", "Site visit"},
              {"miles", 42},
              {"notes", "Return"}},
         mileage,
         {"2025-03-06", "Acme Ltd", "Site visit", "42", "Return"}},
        {"expense with its SA103 label",
         Json{{"date", instant_value(march_6_2025)},
              {"amountInPence", 2599},
              {"category", 17},
              {"description", "Bank charges"},
              {"notes", "Monthly"}},
         expense_row,
         {"2025-03-06", "25.99", "Interest and bank and credit card financial charges", "Bank charges",
          "Monthly"}},
        {"a box without a label is Other",
         Json{{"date", instant_value(march_6_2025)},
              {"amountInPence", 100},
              {"category", 42},
              {"description", "X"}},
         expense_row,
         {"2025-03-06", "1.00", "Other", "X", ""}},
        {"a box beyond any integer is Other too; a missing amount is empty",
         Json{{"date", instant_value(march_6_2025)}, {"category", 5e12}, {"description", "Y"}},
         expense_row,
         {"2025-03-06", "", "Other", "Y", ""}},
        {"a missing category is empty",
         Json{{"date", instant_value(march_6_2025)}, {"amountInPence", 5}, {"description", "Z"}},
         expense_row,
         {"2025-03-06", "0.05", "", "Z", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.to_row(c.record), c.row) << c.what;
}

// Rows read from the stored text must equal rows of the decoded record, whatever the record holds.
TEST(CsvTablesTest, RowsFromStoredTextEqualRowsFromDecodedRecords) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Builds a complete record and then lays the case's members over it, so a case can replace a
    // default such as the date as well as add to it. Both default dates are stored with a type, so
    // even the simplest record has more than one typed member.
    auto entry = [](Json members) {
        Json record{{"id", "t1"},
                    {"clientId", "c-acme"},
                    {"date", instant_value(march_6_2025)},
                    {"createdAt", instant_value(5)},
                    {"description", "Work"}};
        for (auto& [name, value] : members.items())
            record[name] = value;
        return record;
    };
    // Each record goes through all three tables, so one record tests several readers at once and
    // also the members it lacks. The numbers sit around the limits: 9e15 is kept and
    // 9000000000000001 is not, 90.9 minutes count as 90, and 19.99 is read as box 19. The whole
    // double -1e3 is dumped as -1000.0, which takes the path for numbers with a point.
    const Json records[] = {
        entry({{"minutes", 90},
               {"rateInPence", 6000},
               {"miles", 12},
               {"amountInPence", 250},
               {"category", 12}}),
        // Values the encoding replaces: present without a value, NaN, the infinities, invalid dates.
        entry({{"minutes", undefined_value()}, {"notes", undefined_value()}, {"rateInPence", nan}}),
        entry({{"miles", infinity}, {"amountInPence", -infinity}, {"date", invalid_instant_value()}}),
        entry({{"description", undefined_value()},
               {"category", undefined_value()},
               {"date", undefined_value()}}),
        // A date member holding a date-like value without being one, and texts that look like numbers.
        entry({{"date", march_6_2025}, {"minutes", "90"}, {"miles", "NaN"}, {"amountInPence", "Infinity"}}),
        entry({{"date", "2025-03-06"}, {"notes", "1741219200000"}}),
        // Numbers of every shape.
        entry(
            {{"minutes", 90.9}, {"rateInPence", -1e3}, {"miles", 9e15}, {"amountInPence", 9000000000000001}}),
        entry({{"minutes", -20}, {"rateInPence", 12.5e2}, {"miles", 0}, {"category", 19.99}}),
        entry({{"minutes", std::numeric_limits<std::uint64_t>::max()}, {"rateInPence", 1e300}}),
        // Texts with every escape, non-ASCII text and characters beyond the basic plane.
        entry({{"description", "Quote \" backslash \\ slash / tab \t line\nreturn\r\x01\x1f end"},
               {"notes", "Émile — 日本 😀 \u2028"}}),
        entry({{"clientId", "c-zed"}, {"description", ""}, {"notes", "   spaced   "}}),
        entry({{"description", "ends in a backslash \\"}, {"notes", "\\\"\\\\\""}}),
        // Members of other kinds and members this version does not know, nested.
        entry({{"clientId", Json::array({"c-acme"})},
               {"notes", Json{{"a", Json::array({1, "}", "]\""})}}},
               {"future", Json{{"date", instant_value(1)}, {"$types", "x"}}},
               {"minutes", nullptr},
               {"category", true}}),
        // A record with a "$types" member of its own is stored wrapped.
        entry({{"$types", "own"}, {"minutes", 30}, {"date", instant_value(july_1_2025)}}),
        entry({{"$types", Json::array({"plain"})}, {"miles", 3}}),
        // Dates at the ends of the range a date may hold, and just beyond.
        entry({{"date", instant_value(8640000000000000)}, {"createdAt", instant_value(-8640000000000000)}}),
        Json::object(),
    };
    // One reader serves all records, so types or days left over from one record would show as a
    // mismatch in a later one.
    StoredRowReader reader;
    for (const auto& record : records) {
        // Compact output with non-ASCII text kept as raw UTF-8, so the scan meets multi-byte
        // characters as well as escapes. The replace handler swaps invalid UTF-8 for a replacement
        // character where the default would throw.
        std::string stored = encode_record(record).dump(-1, ' ', false, Json::error_handler_t::replace);
        // The expected row comes from the original record, not from decoding the text again, so a
        // value changed by the encoding would fail here as well. The stored text is printed on
        // failure to show which record it was.
        EXPECT_EQ(reader.time_entry(stored, names), time_entry_row(record, names)) << stored;
        EXPECT_EQ(reader.mileage_entry(stored, names), mileage_entry_row(record, names)) << stored;
        EXPECT_EQ(reader.expense(stored), expense_row(record)) << stored;
    }
    // A text with "$types" twice reads as a decoder reads it: the last one counts.
    std::string twice =
        R"({"$types":{"miles":"date"},"date":1741219200000,"miles":3,"$types":{"date":"date"}})";
    // The result tells which "$types" was used: under the last one the row has the day 2025-03-06
    // and 3 miles, while under the first the miles would count as a date and the date as a plain
    // number, leaving both fields empty.
    EXPECT_EQ(reader.mileage_entry(twice, names),
              mileage_entry_row(decode_record(Json::parse(twice)), names));
    // The first record's rows, to show the comparisons above compare filled rows.
    std::string first = encode_record(records[0]).dump();
    // 90 minutes give "1.50" and 6000 pence "60.00"; the last field is empty because this record
    // has no notes.
    EXPECT_EQ(reader.time_entry(first, names),
              (CsvRow{"2025-03-06", "Acme Ltd", "Work", "1.50", "60.00", ""}));
    // The same record read as an expense: 250 pence give "2.50" and box 12 gives its label, while
    // the minutes and miles it also holds are ignored.
    EXPECT_EQ(reader.expense(first),
              (CsvRow{"2025-03-06", "2.50", "Car, van and travel expenses", "Work", ""}));
}

} // namespace

} // namespace brindle
