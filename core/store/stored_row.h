#pragma once

#include "core/store/schema.h"
#include "core/store/sqlite.h"

#include <string>
#include <string_view>

namespace brindle {

// A record's text as its row holds it. Where the table has a detached member (schema.h) and the text
// holds it once at its top level with a value other than null, the value's text moves to a column of
// its own and `null` takes its place; putting it back (record_sql) gives the text byte for byte.
class StoredRow {
  public:
    StoredRow(const TableSchema& table, std::string_view text);

    // The text for `doc` and, when the table has a detached member, the two columns that keep it. The
    // texts are borrowed: the row and the text it was made from must outlive the statement's step.
    void bind(sqlite::Statement& statement, int doc_position) const;
    // Whether the value was cut out of the text.
    bool detaches() const { return !m_value.empty(); }
    // How many columns `bind` fills.
    static int columns(const TableSchema& table) { return table.detached_member.empty() ? 1 : 3; }

  private:
    bool m_has_detached_columns;
    std::string_view m_text;
    std::string m_cut; // the text with the placeholder, when the value was cut out
    std::size_t m_at = 0;
    std::string_view m_value;
};

// The statement that writes a row of the table: "INSERT [OR REPLACE] INTO" it with, in order, the key,
// the columns StoredRow binds, then the table's column members (schema.h), each a parameter.
std::string insert_row_sql(const TableSchema& table, bool replace);

} // namespace brindle
