#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Comma-separated text as spreadsheets exchange it. Writing quotes a field that holds a comma, a double
// quote or a line break; reading is forgiving: any text gives a table, blank lines dropped and every
// field trimmed.
//
// A field a spreadsheet would run as a formula (it starts with "=", "+", "-", "@", a tab or a carriage
// return) is written after an apostrophe, the usual guard, and reading removes the apostrophe again, so
// what is read is what was written. A plain number ("-12.50", "+3") is written as it is: a spreadsheet
// takes it for the number, never for a formula, and a number column stays a number. A field that itself
// starts with an apostrophe before one of those characters (or before another apostrophe) is guarded
// too, so that reading it back removes only the added one.
namespace brindle {

// The field with the formula guard added when it needs one, and without it.
std::string formula_guarded(std::string_view value);
std::string_view formula_unguarded(std::string_view value);

// One field as written: the text itself (guarded as above), or in double quotes with inner quotes
// doubled when it holds a comma, a double quote, a line feed or a carriage return. A missing value is
// the empty field.
std::string csv_field(std::string_view value);
std::string csv_field(const std::optional<std::string>& value);
inline std::string csv_field(const std::string& value) {
    return csv_field(std::string_view(value));
}
inline std::string csv_field(const char* value) {
    return csv_field(std::string_view(value));
}

// Builds a file line by line into a buffer the caller drains as it goes (`take`), so that a large file
// streams with memory for one piece. Lines are separated by a single line feed; there is none after the
// last line and no byte-order mark.
class CsvWriter {
  public:
    void field(std::string_view value);
    void field(const std::optional<std::string>& value);
    void field(const std::string& value) { field(std::string_view(value)); }
    void field(const char* value) { field(std::string_view(value)); }
    void end_line();

    template <typename Values> void line(const Values& values) {
        for (const auto& value : values)
            field(value);
        end_line();
    }

    // The text written since the last call; the writer carries on from where it was.
    std::string take();
    std::size_t pending_size() const { return m_text.size(); }

  private:
    void begin_field();

    std::string m_text;
    bool m_any_line = false;
    bool m_in_line = false;
};

// A whole file's text from its header and rows.
std::string csv_text(const std::vector<std::string>& headers,
                     const std::vector<std::vector<std::optional<std::string>>>& rows);

struct CsvTable {
    std::vector<std::string> headers;           // the first non-blank line
    std::vector<std::vector<std::string>> rows; // the following non-blank lines, ragged as written
};

// Reads a whole file. A double quote anywhere in a field starts a quoted part; a line ends at a line
// feed or a carriage return and line feed (a lone carriage return is part of the field); fields are
// trimmed of spaces, tabs, line breaks, no-break spaces and byte-order marks, then lose a formula guard;
// lines whose fields are all empty are dropped.
CsvTable parse_csv(std::string_view text);

// The text without "£", "$", "€", "," or white space: how amounts, hours and miles are read.
std::string clean_number(std::string_view text);

} // namespace brindle
