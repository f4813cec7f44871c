/*
 * Writes and reads comma-separated text, and strips amounts down to the characters of a number. On
 * the way out, append_field decides on the formula guard and the quotes for each value, while
 * CsvWriter places commas and line feeds from two flags that outlive each take(). On the way in,
 * parse_csv walks the text once, a byte at a time, then trims each field and removes its guard, in
 * that order. Both directions share `guarded`, so the writer adds an apostrophe exactly where the
 * reader would otherwise remove one of the value's own.
 */
#include "core/format/csv.h"

namespace brindle {

namespace {

constexpr std::string_view no_break_space = "\xC2\xA0";
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

bool needs_quotes(std::string_view value) {
    // A carriage return is quoted too: spreadsheet programs and most readers take a bare one for the
    // end of a line, which would split the field when the file is read back.
    // One pass over the field (find_first_of would look each character up in the set with a call).
    for (char c : value)
        if (c == ',' || c == '"' || c == '\n' || c == '\r')
            return true;
    return false;
}

bool starts_formula(char c) {
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// An optional sign, digits and at most one decimal point.
bool plain_number(std::string_view value) {
    if (!value.empty() && (value.front() == '-' || value.front() == '+'))
        value.remove_prefix(1);
    // At least one digit is required, so "-" and "-." are not numbers and get the guard, as do
    // "-1+2" and a phone number with spaces after its "+".
    bool digit = false;
    bool point = false;
    for (char c : value) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

// An apostrophe that reading takes for a guard: one before a formula's first character or before
// another apostrophe.
bool guarded(std::string_view value) {
    // A lone apostrophe, or one before an ordinary character as in "'quoted'", is the value's own
    // and stays.
    return value.size() > 1 && value[0] == '\'' && (starts_formula(value[1]) || value[1] == '\'');
}

bool needs_guard(std::string_view value) {
    if (value.empty())
        return false;
    // The second half protects values that already look guarded: "'=x" is written "''=x", and
    // reading takes one apostrophe off to give "'=x" again.
    return (starts_formula(value.front()) && !plain_number(value)) || guarded(value);
}

void append_field(std::string& out, std::string_view value) {
    bool guard = needs_guard(value);
    if (!needs_quotes(value)) {
        if (guard)
            out += '\'';
        out += value;
        return;
    }
    // The guard goes inside the quotes, so that it is the field's first character once a reader
    // has removed them.
    out += '"';
    if (guard)
        out += '\'';
    for (char c : value) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// Removes white space from the front (`front`) or back of `text` once; true when something went.
bool strip_once(std::string_view& text, bool front) {
    if (text.empty())
        return false;
    char c = front ? text.front() : text.back();
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        front ? text.remove_prefix(1) : text.remove_suffix(1);
        return true;
    }
    // These are several bytes long and must match as a whole: the last byte of a no-break space
    // also ends other characters, "à" among them, and removing it alone would break the text. At
    // the back the size is checked first, since the subtraction would wrap round on a shorter
    // text.
    for (std::string_view wide : {no_break_space, byte_order_mark}) {
        bool found = front ? text.substr(0, wide.size()) == wide
                           : text.size() >= wide.size() && text.substr(text.size() - wide.size()) == wide;
        if (found) {
            front ? text.remove_prefix(wide.size()) : text.remove_suffix(wide.size());
            return true;
        }
    }
    return false;
}

std::string trimmed(std::string_view text) {
    while (strip_once(text, true)) {
    }
    while (strip_once(text, false)) {
    }
    return std::string(text);
}

} // namespace

std::string formula_guarded(std::string_view value) {
    return needs_guard(value) ? "'" + std::string(value) : std::string(value);
}

std::string_view formula_unguarded(std::string_view value) {
    // The result is a view into `value`, so it must be used or copied while that text still
    // exists.
    return guarded(value) ? value.substr(1) : value;
}

std::string csv_field(std::string_view value) {
    std::string out;
    append_field(out, value);
    return out;
}

std::string csv_field(const std::optional<std::string>& value) {
    return value ? csv_field(*value) : std::string();
}

void CsvWriter::begin_field() {
    // The line feed is written before a line that follows another, not after a line ends, which is
    // why the text has none at its end.
    if (m_in_line) {
        m_text += ',';
        return;
    }
    if (m_any_line)
        m_text += '\n';
    m_in_line = true;
    m_any_line = true;
}

void CsvWriter::field(std::string_view value) {
    begin_field();
    append_field(m_text, value);
}

void CsvWriter::field(const std::optional<std::string>& value) {
    begin_field();
    if (value)
        append_field(m_text, *value);
}

void CsvWriter::end_line() {
    // Goes through begin_field so that the separator is written and the flags are set, even though
    // no text follows.
    if (!m_in_line) // a line of no fields is still a line
        begin_field();
    m_in_line = false;
}

std::string CsvWriter::take() {
    std::string out = std::move(m_text);
    // A moved-from string has no promised content, so it is emptied explicitly. The flags stay as
    // they are: the next piece starts with the comma or line feed it needs.
    m_text.clear();
    return out;
}

std::string csv_text(const std::vector<std::string>& headers,
                     const std::vector<std::vector<std::optional<std::string>>>& rows) {
    CsvWriter writer;
    writer.line(headers);
    for (const auto& row : rows)
        writer.line(row);
    return writer.take();
}

CsvTable parse_csv(std::string_view text) {
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> line;
    std::string field;
    bool in_quotes = false;

    auto end_field = [&] {
        // Trimming must come before the guard is removed: in "'\tcmd" the apostrophe shields the
        // tab, which would be lost the other way round. The view points into the temporary from
        // trimmed(), which lives until emplace_back has copied it.
        line.emplace_back(formula_unguarded(trimmed(field)));
        field.clear();
    };
    auto end_line = [&] {
        end_field();
        bool blank = true;
        for (const auto& value : line)
            blank = blank && value.empty();
        if (!blank)
            lines.push_back(std::move(line));
        // Needed in both cases: a blank line still holds its empty fields, and a moved-from vector
        // has no promised content.
        line.clear();
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Tested before separators, so commas and line breaks inside quotes are plain text. A
        // doubled quote adds one and skips its partner; a single one just ends the quoted part,
        // and the field carries on.
        if (in_quotes) {
            if (c != '"')
                field += c;
            else if (i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else
                in_quotes = false;
        } else if (c == '"') {
            in_quotes = true;
        } else if (c == ',') {
            end_field();
        } else if (c == '\n') {
            end_line();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            end_line();
        } else {
            field += c;
        }
    }
    // Closes a last line that has no line feed, or whose quote was never closed. After a final
    // line feed it sees one empty field, which is dropped as blank.
    end_line();

    CsvTable table;
    if (lines.empty())
        return table;
    table.headers = std::move(lines.front());
    table.rows.assign(std::make_move_iterator(lines.begin() + 1), std::make_move_iterator(lines.end()));
    return table;
}

std::string clean_number(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::string_view rest = text.substr(i);
        std::size_t skip = 0;
        // Compared as whole byte sequences, so that no part of another character is cut out.
        for (std::string_view unwanted : {std::string_view("\xC2\xA3"), std::string_view("\xE2\x82\xAC"),
                                          no_break_space, byte_order_mark})
            if (rest.substr(0, unwanted.size()) == unwanted)
                skip = unwanted.size();
        // A comma is dropped wherever it stands, never read as a decimal point: "1,5" becomes
        // "15". Letters and signs are kept, so the result need not be a number and the caller has
        // to check it.
        char c = text[i];
        if (!skip && (c == '$' || c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
                      c == '\f'))
            skip = 1;
        if (skip) {
            i += skip;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace brindle
