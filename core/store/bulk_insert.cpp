/*
 * Loads many rows into the tables of one transaction. BulkLoad has to be made before the rows are
 * written: it drops the indexes and keeps their SQL, which finish() runs again after the last row.
 * BulkInsert has a single write path, add_row, whether the record is encoded by add() or
 * beforehand by encoded_row.
 */
#include "core/store/bulk_insert.h"

#include "core/base/failure.h"
#include "core/store/query.h"
#include "core/store/record_codec.h"
#include "core/store/schema.h"
#include "core/store/stored_row.h"

#include <sqlite3.h>

namespace brindle {

BulkLoad::BulkLoad(Transaction& transaction) : m_db(transaction.m_db) {
    sqlite::Statement statement(m_db, "PRAGMA cache_size");
    statement.step();
    m_cache_size = statement.column_int(0);
    // SQLite reads a negative size as KiB, so this is 16 MiB whatever the page size.
    m_db.exec("PRAGMA cache_size = -16384");
    std::vector<std::string> names;
    for (const auto& table : transaction.m_tables) {
        // Indexes without SQL are those SQLite made itself for PRIMARY KEY and UNIQUE constraints;
        // they cannot be dropped, so they stay.
        sqlite::Statement indexes(
            m_db,
            "SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL");
        indexes.bind(1, table);
        while (indexes.step()) {
            names.emplace_back(indexes.column_text(0));
            m_index_sql.emplace_back(indexes.column_text(1));
        }
    }
    // Dropped after the SELECT has ended, because SQLite refuses to drop an index while a
    // statement is still reading.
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
    // Runs even when finish() was not called. The result is ignored, as a destructor must not
    // throw.
    sqlite3_exec(m_db.handle(), ("PRAGMA cache_size = " + std::to_string(m_cache_size)).c_str(), nullptr,
                 nullptr, nullptr);
}

EncodedRow encoded_row(const std::vector<std::string_view>& columns, const Json& record, std::string stored) {
    EncodedRow row;
    // Without an object or an id the key stays null, which add_row refuses.
    if (record.is_object()) {
        if (auto id = record.find("id"); id != record.end())
            row.key = *id;
        for (auto member : columns) {
            auto value = record.find(std::string(member));
            row.columns.push_back(value == record.end() ? Json(nullptr) : *value);
        }
    }
    row.stored = std::move(stored);
    return row;
}

// The comma expression checks write access before the statement is prepared.
BulkInsert::BulkInsert(Transaction& transaction, std::string_view table)
    : m_schema(table_schema(table)), m_columns(column_members(m_schema)),
      m_statement((transaction.require(table, Access::read_write), transaction.m_db),
                  insert_row_sql(m_schema, false)) {
    transaction.m_written.emplace(table);
}

void BulkInsert::add(const Json& record) {
    add_row(encoded_row(m_columns, record,
                        encode_record(record).dump(-1, ' ', false, Json::error_handler_t::replace)));
}

void BulkInsert::add_row(const EncodedRow& row) {
    const Json& key = row.key;
    if (!(key.is_string() || key.is_number_integer()))
        throw Failure("A record has no valid id");
    bind_member(m_statement, 1, key);
    StoredRow stored(m_schema, row.stored);
    stored.bind(m_statement, 2);
    // The key is parameter 1, the stored columns start at 2, and the member values follow them.
    int position = 2 + StoredRow::columns(m_schema);
    for (const Json& value : row.columns)
        bind_member(m_statement, position++, value);
    try {
        m_statement.step();
    } catch (const sqlite::Error& error) {
        m_statement.reset();
        if (error.code() == SQLITE_CONSTRAINT_PRIMARYKEY)
            throw Failure("A record with the key " + (key.is_string() ? key.get<std::string>() : key.dump()) +
                          " already exists in " + std::string(m_schema.name));
        throw;
    }
    m_statement.reset();
}

} // namespace brindle
