/*
 * Cuts the value of one top-level member out of a record's JSON text so that a row can keep it in
 * its own column, and builds the INSERT that stores the pieces. The constructor finds the value
 * and prepares the shortened text, and bind then hands a statement either the whole text or the
 * pieces. An empty m_value is the sign that nothing was cut. The column order in insert_row_sql
 * has to match the order in which bind fills its positions.
 */
#include "core/store/stored_row.h"

#include "core/store/json_text.h"

#include <vector>

namespace brindle {

StoredRow::StoredRow(const TableSchema& table, std::string_view text)
    : m_has_detached_columns(!table.detached_member.empty()), m_text(text) {
    // A plain search spares texts without the name a parse. A hit may still lie inside a value or
    // a nested object, so the parsed members decide.
    if (!m_has_detached_columns || text.find(table.detached_member) == std::string_view::npos)
        return;
    std::vector<JsonTextMember> members;
    if (!read_top_level_members(text, members))
        return;
    const JsonTextMember* detached = nullptr;
    for (const auto& member : members) {
        if (member.name != table.detached_member)
            continue;
        if (detached)
            return; // a repeated name stays in the text, where a decoder finds the one it keeps
        detached = &member;
    }
    if (!detached || detached->value == detached_placeholder)
        return;
    // The value is a view into the text, so subtracting pointers gives its offset. With "b"
    // detached, {"a":1,"b":[2]} gives offset 11, value [2] and the cut text {"a":1,"b":null}.
    m_at = static_cast<std::size_t>(detached->value.data() - text.data());
    m_value = detached->value;
    m_cut.reserve(text.size() - m_value.size() + detached_placeholder.size());
    m_cut.append(text.substr(0, m_at))
        .append(detached_placeholder)
        .append(text.substr(m_at + m_value.size()));
}

void StoredRow::bind(sqlite::Statement& statement, int doc_position) const {
    if (m_value.empty()) {
        statement.bind_borrowed(doc_position, m_text);
        // SQLite keeps earlier bindings when a statement is reset, so both columns are set to null
        // explicitly for a row that cuts nothing.
        if (m_has_detached_columns) {
            statement.bind_null(doc_position + 1);
            statement.bind_null(doc_position + 2);
        }
        return;
    }
    statement.bind_borrowed(doc_position, m_cut);
    statement.bind(doc_position + 1, static_cast<std::int64_t>(m_at));
    statement.bind_borrowed(doc_position + 2, m_value);
}

std::string insert_row_sql(const TableSchema& table, bool replace) {
    std::string columns = "id, doc";
    std::string values = "?, ?";
    if (!table.detached_member.empty()) {
        columns += ", \"" + std::string(detached_at_column) + "\", \"" + std::string(detached_column) + "\"";
        values += ", ?, ?";
    }
    for (auto member : column_members(table)) {
        columns += ", \"" + std::string(member) + "\"";
        values += ", ?";
    }
    return std::string(replace ? "INSERT OR REPLACE" : "INSERT") + " INTO \"" + std::string(table.name) +
           "\" (" + columns + ") VALUES (" + values + ")";
}

} // namespace brindle
