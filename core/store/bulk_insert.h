#pragma once

#include "core/store/schema.h"
#include "core/store/store.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// Loading whole tables: while it lives, the transaction's connection has a page cache of a fixed size
// (whatever the size of the copy), and the indexes of the transaction's tables are set aside, to be
// built again by finish() from the loaded rows, each in one sorted pass instead of row by row in
// random order. Without finish(), the transaction must not commit.
class BulkLoad {
  public:
    explicit BulkLoad(Transaction& transaction);
    ~BulkLoad();
    BulkLoad(const BulkLoad&) = delete;
    BulkLoad& operator=(const BulkLoad&) = delete;

    // Builds the indexes again and gathers the planner's statistics on the loaded tables.
    void finish();

  private:
    sqlite::Database& m_db;
    std::int64_t m_cache_size;
    std::vector<std::string> m_index_sql; // the statements that made the indexes set aside
};

// A record as its row is written: its key, its text in the stored encoding (record_codec.h), and the
// values of the table's column members (column_members), in order, null where the record has none.
struct EncodedRow {
    Json key;
    std::string stored;
    std::vector<Json> columns;
};

// The row of `record`, whose stored encoding `stored` must be, in a table whose column members are
// `columns` (column_members).
EncodedRow encoded_row(const std::vector<std::string_view>& columns, const Json& record, std::string stored);

// Adds many records to one table of a read-write transaction through one prepared statement, for
// whole-store copies. Like Transaction::add, a record whose key exists fails (and so aborts the
// transaction).
class BulkInsert {
  public:
    BulkInsert(Transaction& transaction, std::string_view table);

    void add(const Json& record);
    // A row made for this table (encoded_row), its key a text or a whole number. Its stored text is
    // written as it is, without encoding the record again.
    void add_row(const EncodedRow& row);

  private:
    const TableSchema& m_schema;
    std::vector<std::string_view> m_columns; // column_members(m_schema)
    sqlite::Statement m_statement;
};

} // namespace brindle
