#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The engine's own header stays inside the store's sources.
struct sqlite3;
struct sqlite3_stmt;

namespace brindle::sqlite {

struct DatabaseCloser {
    void operator()(sqlite3* db) const;
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const;
};

enum class OpenMode { read_write_create, read_only };

// How long a statement waits for another connection's lock before failing.
constexpr int busy_timeout_ms = 10000;

// An open SQLite connection with the store's collation registered.
class Database {
  public:
    static Database open(const std::filesystem::path& file, OpenMode mode);

    sqlite3* handle() const { return m_db.get(); }
    void exec(std::string_view sql);
    int user_version();
    void set_user_version(int version);
    bool has_table(std::string_view name);
    std::string error_text() const;

  private:
    friend class Statement;
    using Prepared = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

    explicit Database(sqlite3* db) : m_db(db) {}
    std::unique_ptr<sqlite3, DatabaseCloser> m_db;
    // Statements kept prepared for the next use of the same text, reset and unbound; declared after
    // the connection, so they are finalized before it closes.
    std::map<std::string, Prepared, std::less<>> m_prepared;
};

// A prepared statement; bind() by 1-based position, step() until it answers false. Preparing the
// same text again on one connection reuses the statement prepared the last time.
class Statement {
  public:
    Statement(Database& db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int position, std::string_view text);
    // Binds the text without copying it: it must stay as it is until the statement has been stepped,
    // and the position must be bound again before the statement is stepped again.
    Statement& bind_borrowed(int position, std::string_view text);
    Statement& bind(int position, std::int64_t number);
    Statement& bind(int position, double number);
    Statement& bind_null(int position);
    bool step();
    void reset();

    int column_type(int column) const;
    std::int64_t column_int(int column) const;
    double column_double(int column) const;
    std::string_view column_text(int column) const;

  private:
    Database& m_db;
    Database::Prepared m_statement;
};

// Raised for errors of the engine itself (disk full, corruption, a broken statement).
class Error : public std::runtime_error {
  public:
    Error(const std::string& message, int code) : std::runtime_error(message), m_code(code) {}
    int code() const { return m_code; }
    // SQLITE_FULL: the disk (or the file system's quota) had no room; the statement changed nothing.
    bool disk_full() const;

  private:
    int m_code;
};

} // namespace brindle::sqlite
