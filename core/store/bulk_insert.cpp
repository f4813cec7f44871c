#include "core/store/bulk_insert.h"

#include "core/base/failure.h"
#include "core/store/query.h"
#include "core/store/record_codec.h"
#include "core/store/schema.h"
#include "core/store/stored_row.h"

#include <sqlite3.h>

namespace brindle {

namespace {

std::vector<std::string> column_list(std::string_view table) {
    auto members = column_members(table_schema(table));
    return {members.begin(), members.end()};
}

} // namespace

BulkLoad::BulkLoad(Transaction& transaction) : m_db(transaction.m_db) {
    sqlite::Statement statement(m_db, "PRAGMA cache_size");
    statement.step();
    m_cache_size = statement.column_int(0);
    m_db.exec("PRAGMA cache_size = -16384");
    std::vector<std::string> names;
    for (const auto& table : transaction.m_tables) {
        sqlite::Statement indexes(
            m_db,
            "SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL");
        indexes.bind(1, table);
        while (indexes.step()) {
            names.emplace_back(indexes.column_text(0));
            m_index_sql.emplace_back(indexes.column_text(1));
        }
    }
    for (const auto& name : names)
        m_db.exec("DROP INDEX " + brindle::quoted(name));
}

void BulkLoad::finish() {
    for (const auto& sql : m_index_sql)
        m_db.exec(sql);
    m_index_sql.clear();
    // Dropping an index dropped its statistics; the connection's analysis limit keeps this quick.
    m_db.exec("ANALYZE");
}

BulkLoad::~BulkLoad() {
    sqlite3_exec(m_db.handle(), ("PRAGMA cache_size = " + std::to_string(m_cache_size)).c_str(), nullptr,
                 nullptr, nullptr);
}

BulkInsert::BulkInsert(Transaction& transaction, std::string_view table)
    : m_table(table), m_indexes(column_list(table)),
      m_statement((transaction.require(table, Access::read_write), transaction.m_db),
                  insert_row_sql(table_schema(table), false)) {
    transaction.m_written.emplace(table);
}

void BulkInsert::add(const Json& record) {
    add_encoded(record, encode_record(record).dump(-1, ' ', false, Json::error_handler_t::replace));
}

void BulkInsert::add_encoded(const Json& record, std::string_view stored) {
    auto id = record.is_object() ? record.find("id") : record.end();
    if (!record.is_object() || id == record.end() || !(id->is_string() || id->is_number_integer()))
        throw Failure("A record has no valid id");
    bind_member(m_statement, 1, *id);
    const TableSchema& schema = table_schema(m_table);
    StoredRow row(schema, stored);
    row.bind(m_statement, 2);
    int position = 2 + StoredRow::columns(schema);
    for (const auto& member : m_indexes) {
        auto value = record.find(member);
        if (value == record.end())
            m_statement.bind_null(position++);
        else
            bind_member(m_statement, position++, *value);
    }
    try {
        m_statement.step();
    } catch (const sqlite::Error& error) {
        m_statement.reset();
        if (error.code() == SQLITE_CONSTRAINT_PRIMARYKEY)
            throw Failure("A record with the key " + (id->is_string() ? id->get<std::string>() : id->dump()) +
                          " already exists in " + m_table);
        throw;
    }
    m_statement.reset();
}

} // namespace brindle
