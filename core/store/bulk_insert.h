#pragma once

#include "core/store/store.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// While it lives, gives the transaction's connection a page cache large enough for the indexes of
// a whole-store copy to stay in memory (a fixed size, whatever the size of the copy).
class BulkLoad {
  public:
    explicit BulkLoad(Transaction& transaction);
    ~BulkLoad();
    BulkLoad(const BulkLoad&) = delete;
    BulkLoad& operator=(const BulkLoad&) = delete;

  private:
    sqlite::Database& m_db;
    std::int64_t m_cache_size;
};

// Adds many records to one table of a read-write transaction through one prepared statement, for
// whole-store copies. Like Transaction::add, a record whose key exists fails (and so aborts the
// transaction).
class BulkInsert {
  public:
    BulkInsert(Transaction& transaction, std::string_view table);

    void add(const Json& record);
    // `stored` must be the stored encoding of `record` (record_codec.h), such as a row of an export
    // document whose value types were checked; it is written as it is, without encoding it again.
    void add_encoded(const Json& record, std::string_view stored);

  private:
    std::string m_table;
    std::vector<std::string> m_indexes; // the indexed members, in column order
    sqlite::Statement m_statement;
};

} // namespace brindle
