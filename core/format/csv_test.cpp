/*
 * Checks the text written for single fields and whole files, the tables read from untidy input,
 * and that values survive the trip out and back. Most tests run a table of cases through one
 * function and name the case when it fails. The cases spell out bytes such as carriage returns and
 * no-break spaces, because the rules turn on them.
 */
#include "core/format/csv.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Padding alone brings no quotes, and neither does a formula without a comma: the guard and the
// quotes are decided separately. Characters outside ASCII pass through unchanged.
TEST(Csv, QuotesOnlyWhatWouldOtherwiseBreakTheLine) {
    struct Case {
        std::string value;
        std::string written;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"  padded  ", "  padded  "},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"=SUM(A1:A2)", "'=SUM(A1:A2)"},
        {"£12.50 café", "£12.50 café"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csv_field(c.value), c.written) << c.value;
    // A missing value is written just like an empty one, so the two cannot be told apart when read
    // back.
    EXPECT_EQ(csv_field(std::optional<std::string>()), "");
}

TEST(Csv, WritesLinesSeparatedByLineFeedsWithNoneAtTheEnd) {
    std::vector<std::vector<std::optional<std::string>>> rows = {
        {"Acme, Ltd", std::nullopt, "1.50"},
        {"note\nover lines", "x", "say \"no\""},
    };
    // The missing email shows as two commas in a row, which keeps the later columns in place.
    EXPECT_EQ(csv_text({"Name", "Email", "Hours"}, rows),
              "Name,Email,Hours\n\"Acme, Ltd\",,1.50\n\"note\nover lines\",x,\"say \"\"no\"\"\"");

    // Draining between lines must not change the result: the second piece starts with the line
    // feed that separates it from the first, so the pieces can simply be joined.
    CsvWriter writer;
    writer.line(std::vector<std::string>{"a", "b"});
    std::string streamed = writer.take();
    writer.line(std::vector<std::string>{"c", "d"});
    streamed += writer.take();
    EXPECT_EQ(streamed, "a,b\nc,d");
}

// Covers the forgiving side of reading. Quotes do not protect padding, since trimming comes after
// unquoting, and rows keep their own lengths, shorter or longer than the header. A carriage return
// inside a field stays, but one at its end is trimmed away.
TEST(Csv, ReadsWhatSpreadsheetsWrite) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> headers;
        Rows rows;
    } cases[] = {
        {"empty", "", {}, {}},
        {"only blank lines", "\n,,\r\n , \n", {}, {}},
        {"line feeds", "A,B\n1,2\n3,4", {"A", "B"}, {{"1", "2"}, {"3", "4"}}},
        {"windows line ends", "A,B\r\n1,2\r\n", {"A", "B"}, {{"1", "2"}}},
        {"lone carriage return stays", "A\r1,B\n2,x\ry\r", {"A\r1", "B"}, {{"2", "x\ry"}}},
        {"quote mid-field", "H\nab\"c,d\"e", {"H"}, {{"abc,de"}}},
        {"doubled quotes and breaks", "H\n\"say \"\"hi\"\"\nthere\",x", {"H"}, {{"say \"hi\"\nthere", "x"}}},
        {"trimmed after unquoting", "H\n\"  x  \", \t y\xC2\xA0", {"H"}, {{"x", "y"}}},
        {"byte-order mark", "\xEF\xBB\xBFName,Town\nA,B", {"Name", "Town"}, {{"A", "B"}}},
        {"blank lines do not count", "H,I\n\n,\n1\n\n2,3,4\n", {"H", "I"}, {{"1"}, {"2", "3", "4"}}},
        {"unterminated quote runs to the end", "H\n\"a,b\nc", {"H"}, {{"a,b\nc"}}},
    };
    for (const auto& c : cases) {
        auto table = parse_csv(c.text);
        EXPECT_EQ(table.headers, c.headers) << c.name;
        EXPECT_EQ(table.rows, c.rows) << c.name;
    }
}

// What a spreadsheet would run as a formula is written after an apostrophe, and reading gives back the
// value as it was, apostrophes of its own included; plain numbers stay numbers.
TEST(Csv, GuardsFormulasAndReadsThemBackAsTheyWere) {
    struct Case {
        std::string value;
        std::string written;
    } cases[] = {
        {"=HYPERLINK(\"http://evil.example\",\"Acme\")",
         "\"'=HYPERLINK(\"\"http://evil.example\"\",\"\"Acme\"\")\""},
        {"+44 113 496 0000", "'+44 113 496 0000"},
        {"-call back", "'-call back"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tcmd", "'\tcmd"},
        {"\rcmd", "\"'\rcmd\""},
        {"-1+2", "'-1+2"},
        {"-12.50", "-12.50"},
        {"+3", "+3"},
        {"-", "'-"},
        {"-.", "'-."},
        {"'=x", "''=x"},
        {"''", "'''"},
        {"'-12.50", "''-12.50"},
        {"'quoted'", "'quoted'"},
        {"'", "'"},
        {"a=b", "a=b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csv_field(c.value), c.written) << c.value;
        // The header line is there because the first line that is not blank becomes the headers;
        // the value under test then lands in a row.
        auto table = parse_csv("H\n" + c.written);
        // Stops the test here when the row is missing, as rows[0] below would read past the end.
        ASSERT_EQ(table.rows.size(), 1u) << c.value;
        EXPECT_EQ(table.rows[0], std::vector<std::string>{c.value}) << c.value;
    }
}

TEST(Csv, ReadsBackWhatItWrote) {
    std::vector<std::string> headers = {"Description", "Notes"};
    // No value starts or ends with white space outside a guard, as trimming would remove it. The
    // "\r\n" inside the first note survives because it is written in quotes, where it does not end
    // the line.
    std::vector<std::vector<std::optional<std::string>>> rows = {
        {"a, b and \"c\"", "first\nsecond\r\nthird"},
        {"=1+1", "carriage\rreturn"},
    };
    auto table = parse_csv(csv_text(headers, rows));
    EXPECT_EQ(table.headers, headers);
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0], (std::vector<std::string>{"a, b and \"c\"", "first\nsecond\r\nthird"}));
    EXPECT_EQ(table.rows[1], (std::vector<std::string>{"=1+1", "carriage\rreturn"}));
}

TEST(Csv, CleansNumbersOfCurrencySignsSeparatorsAndSpaces) {
    EXPECT_EQ(clean_number(" £1,234.50 "), "1234.50");
    EXPECT_EQ(clean_number("$ 12\t"), "12");
    // The literal is split because a hex escape takes in all the hex digits that follow, so the
    // zeros would otherwise become part of it. The result shows that a comma is dropped even where
    // it may have stood for a decimal point.
    EXPECT_EQ(clean_number("€3\xC2\xA0"
                           "000,5"),
              "30005");
    // Unknown letters are left in, so that text which is not a number can still be recognised as
    // such.
    EXPECT_EQ(clean_number("-1.5h"), "-1.5h");
}

} // namespace
} // namespace brindle
