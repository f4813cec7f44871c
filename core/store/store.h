#pragma once

#include "core/base/clock.h"
#include "core/store/change_feed.h"
#include "core/store/query.h"
#include "core/store/sqlite.h"
#include "core/store/value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace brindle {

// A primary key: a text (ids, "google", year labels) or an integer (the single rows, key 1).
using Key = Json;

enum class Access { read_only, read_write };

// Whether other connections may use the store while all of it is replaced. `sole` is for a program
// that holds the store alone (a command-line import): the new content is then written through a
// rollback journal, each page once, instead of to the write-ahead log and again at its checkpoint.
// Should another connection have the store open after all, the log is kept.
enum class StoreUse { shared, sole };

// The operations on the tables a transaction was opened over. Records are decoded JSON objects that
// carry their own key in `id`. Using a table outside the transaction's set is a programming error.
class Transaction {
  public:
    Transaction(sqlite::Database& db, std::set<std::string> tables, Access access);

    std::optional<Json> get(std::string_view table, const Key& key);
    // The record with only the named members (as Query::only reads them).
    std::optional<Json> get(std::string_view table, const Key& key, const std::vector<std::string>& only);
    // Inserts; fails (and so aborts the transaction) when the key exists.
    void add(std::string_view table, const Json& record);
    void add_many(std::string_view table, const std::vector<Json>& records);
    // Inserts or replaces the whole record.
    void put(std::string_view table, const Json& record);
    // Merges the named members into the stored record; a member set to undefined_value() is removed.
    // Does nothing and answers false when the key is absent.
    bool update(std::string_view table, const Key& key, const Json& changes);
    void remove(std::string_view table, const Key& key);
    void clear(std::string_view table);
    std::int64_t count(std::string_view table);

    // Every record whose indexed member equals `value`, in key order.
    std::vector<Json> where(std::string_view table, std::string_view index, const Json& value);
    std::int64_t count_where(std::string_view table, std::string_view index, const Json& value);
    std::int64_t remove_where(std::string_view table, std::string_view index, const Json& value);

    // Records that have the indexed member, ordered by it (ties in key order).
    std::vector<Json> ordered(std::string_view table, std::string_view index, Order order,
                              std::int64_t offset = 0, std::int64_t limit = -1);
    // The keys and values of an indexed member, ordered by it (ties in key order), read from the index
    // alone: no record is read. Values are as the index holds them: text, or a number (an instant as
    // its milliseconds).
    struct IndexedValue {
        Key key;
        Json value;
    };
    std::vector<IndexedValue> ordered_values(std::string_view table, std::string_view index, Order order);
    std::vector<Json> select(std::string_view table, const Query& query);
    std::int64_t count(std::string_view table, const Query& query);
    // The sum of a whole-number member over the records that meet the query's conditions.
    std::int64_t sum(std::string_view table, std::string_view member, const Query& query);

    // The whole table in primary-key order.
    std::vector<Json> all(std::string_view table);
    // Up to `limit` stored (encoded) rows after `after` in key order, handed over as their JSON text.
    // Answers the key of the last row visited, or nothing when the table had no further rows. With
    // Detached::passed_over, the text holds null for the table's detached member (schema.h), which is
    // then never read.
    enum class Detached { included, passed_over };
    std::optional<Key> each_stored(std::string_view table, const std::optional<Key>& after,
                                   std::int64_t limit, const std::function<void(std::string_view doc)>& visit,
                                   Detached detached = Detached::included);

    const std::set<std::string>& written_tables() const { return m_written; }

  private:
    friend class BulkInsert;
    friend class BulkLoad;
    void require(std::string_view table, Access access) const;
    // Checks the tables the query reads besides its own.
    void require_query(std::string_view table, const Query& query) const;
    void write_record(std::string_view table, const Json& record, bool replace);

    sqlite::Database& m_db;
    std::set<std::string> m_tables;
    Access m_access;
    std::set<std::string> m_written;
};

// The object store "brindle" on SQLite. Opening creates a new store at the current schema version or
// upgrades an older one in one transaction. Writing transactions run one at a time; each commit is
// announced on the change feed. Read-only transactions run on connections of their own and never wait
// for a writer: each sees the store as the last commit before its first read left it.
class Store {
  public:
    // Fails with a message for the user when the file is from a newer Brindle, is not a Brindle
    // store, or cannot be upgraded (the file is then left as it was).
    static std::unique_ptr<Store> open(const std::filesystem::path& file, const Clock& clock);
    ~Store();

    template <typename Function>
    auto read(std::initializer_list<std::string_view> tables, Function&& function) {
        Reader reader(*this);
        Transaction transaction(reader.database(), table_set(tables), Access::read_only);
        return function(transaction);
    }
    template <typename Function>
    auto write(std::initializer_list<std::string_view> tables, Function&& function) {
        return run(tables, Access::read_write, std::forward<Function>(function));
    }

    // Replaces the content of every table through `function` in one transaction and announces the
    // whole store as replaced.
    void replace_all(const std::function<void(Transaction&)>& function, StoreUse use = StoreUse::shared);

    // A reader over a consistent state of the store that does not hold up writers; for long reads.
    class Snapshot {
      public:
        Transaction& transaction() { return *m_transaction; }
        ~Snapshot();

      private:
        friend class Store;
        explicit Snapshot(sqlite::Database db);
        sqlite::Database m_db;
        std::unique_ptr<Transaction> m_transaction;
    };
    std::unique_ptr<Snapshot> snapshot();

    // Convenience: one operation in its own transaction.
    std::optional<Json> get(std::string_view table, const Key& key);
    void add(std::string_view table, const Json& record);
    void put(std::string_view table, const Json& record);
    bool update(std::string_view table, const Key& key, const Json& changes);

    bool integrity_ok();
    ChangeFeed& changes() { return m_changes; }
    const Clock& clock() const { return m_clock; }
    const std::filesystem::path& file() const { return m_file; }

  private:
    Store(sqlite::Database db, std::filesystem::path file, const Clock& clock);

    static std::set<std::string> table_set(std::initializer_list<std::string_view> names) {
        return std::set<std::string>(names.begin(), names.end());
    }

    // A read-only connection borrowed from the pool for one read transaction, which it begins; giving
    // it back ends the transaction.
    class Reader {
      public:
        explicit Reader(Store& store);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        sqlite::Database& database() { return *m_db; }

      private:
        Store& m_store;
        std::optional<sqlite::Database> m_db;
    };

    template <typename Function>
    auto run(std::initializer_list<std::string_view> names, Access access, Function&& function) {
        std::unique_lock lock(m_mutex);
        begin(access);
        Transaction transaction(m_db, table_set(names), access);
        using Result = decltype(function(transaction));
        if constexpr (std::is_void_v<Result>) {
            try {
                function(transaction);
                commit();
            } catch (...) {
                rollback();
                throw;
            }
            lock.unlock();
            announce(transaction.written_tables());
        } else {
            std::optional<Result> result;
            try {
                result.emplace(function(transaction));
                commit();
            } catch (...) {
                rollback();
                throw;
            }
            lock.unlock();
            announce(transaction.written_tables());
            return std::move(*result);
        }
    }

    void begin(Access access);
    void commit();
    void rollback();
    void announce(const std::set<std::string>& tables);

    std::mutex m_mutex;
    sqlite::Database m_db;
    std::filesystem::path m_file;
    const Clock& m_clock;
    ChangeFeed m_changes;
    // Idle read-only connections. Declared after the writer so that they close first, and the writer,
    // closing last, folds the journal back into the file.
    std::mutex m_readers_mutex;
    std::vector<sqlite::Database> m_readers;
};

} // namespace brindle
