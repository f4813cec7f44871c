/*
 * Wraps SQLite's C interface so that connections and statements are released by their owners and
 * most engine failures surface as Error. Database::open configures a connection, and a Statement
 * then borrows it to bind, step and read columns. When a Statement ends, its compiled form goes
 * back into the connection's map, where the next Statement with the same text picks it up. A
 * Statement refers to its Database, so the Database must neither move nor end while one is alive.
 */
#include "core/store/sqlite.h"

#include "core/base/text.h"

#include <sqlite3.h>

namespace brindle::sqlite {

namespace {

// Enough for every statement a screen's queries use; the few texts that vary with a query's
// conditions are prepared afresh once it is full.
constexpr std::size_t kept_statements = 64;

// SQLite passes lengths in bytes and text without a terminator, hence the views built from pointer
// and length.
int compare_as_utf16(void*, int length_a, const void* a, int length_b, const void* b) {
    return compare_utf16(std::string_view(static_cast<const char*>(a), length_a),
                         std::string_view(static_cast<const char*>(b), length_b));
}

} // namespace

void DatabaseCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

bool Error::disk_full() const {
    // Codes are extended ones, with the primary code in the low byte: 1555 (a duplicate primary
    // key) masks to 19, a constraint failure, while SQLITE_FULL is 13.
    return (m_code & 0xFF) == SQLITE_FULL;
}

void StatementFinalizer::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

Database Database::open(const std::filesystem::path& file, OpenMode mode) {
    sqlite3* raw = nullptr;
    int flags =
        mode == OpenMode::read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // NOMUTEX leaves out SQLite's own locking of the connection, so callers must keep two threads
    // from using it at once.
    int rc = sqlite3_open_v2(file.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // Owned before the result is checked, because a failed open usually still yields a handle that
    // has to be closed.
    Database db(raw);
    if (rc != SQLITE_OK)
        throw Error(raw ? sqlite3_errmsg(raw) : "out of memory", rc);
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, busy_timeout_ms);
    // Collations belong to the connection, not the file, so each one needs this before it touches
    // an index declared with "utf16".
    sqlite3_create_collation(raw, "utf16", SQLITE_UTF8, nullptr, compare_as_utf16);
    return db;
}

void Database::exec(std::string_view sql) {
    char* message = nullptr;
    std::string text(sql);
    if (sqlite3_exec(m_db.get(), text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string error = message ? message : error_text();
        sqlite3_free(message);
        throw Error(error, sqlite3_extended_errcode(m_db.get()));
    }
}

int Database::user_version() {
    Statement statement(*this, "PRAGMA user_version");
    statement.step();
    return static_cast<int>(statement.column_int(0));
}

void Database::set_user_version(int version) {
    exec("PRAGMA user_version = " + std::to_string(version));
}

bool Database::has_table(std::string_view name) {
    Statement statement(*this, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?");
    statement.bind(1, name);
    return statement.step();
}

std::string Database::error_text() const {
    return sqlite3_errmsg(m_db.get());
}

Statement::Statement(Database& db, std::string_view sql) : m_db(db) {
    // Taking the entry out of the map gives two live statements of the same text separate cursors
    // and bindings.
    if (auto kept = db.m_prepared.find(sql); kept != db.m_prepared.end()) {
        m_statement = std::move(kept->second);
        db.m_prepared.erase(kept);
        return;
    }
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
        throw Error(db.error_text(), sqlite3_extended_errcode(db.handle()));
    m_statement.reset(raw);
}

Statement::~Statement() {
    if (!m_statement)
        return;
    // Resetting ends any unfinished read, and clearing the bindings keeps borrowed text pointers
    // out of the map.
    reset();
    auto& kept = m_db.m_prepared;
    if (kept.size() < kept_statements)
        kept.emplace(sqlite3_sql(m_statement.get()), std::move(m_statement));
}

Statement& Statement::bind(int position, std::string_view text) {
    sqlite3_bind_text(m_statement.get(), position, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind_borrowed(int position, std::string_view text) {
    sqlite3_bind_text(m_statement.get(), position, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    return *this;
}

Statement& Statement::bind(int position, std::int64_t number) {
    sqlite3_bind_int64(m_statement.get(), position, number);
    return *this;
}

Statement& Statement::bind(int position, double number) {
    sqlite3_bind_double(m_statement.get(), position, number);
    return *this;
}

Statement& Statement::bind_null(int position) {
    sqlite3_bind_null(m_statement.get(), position);
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(m_statement.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw Error(m_db.error_text(), rc);
}

void Statement::reset() {
    sqlite3_reset(m_statement.get());
    // sqlite3_reset alone keeps the bound values; after this they are all NULL.
    sqlite3_clear_bindings(m_statement.get());
}

int Statement::column_type(int column) const {
    return sqlite3_column_type(m_statement.get(), column);
}

std::int64_t Statement::column_int(int column) const {
    return sqlite3_column_int64(m_statement.get(), column);
}

double Statement::column_double(int column) const {
    return sqlite3_column_double(m_statement.get(), column);
}

std::string_view Statement::column_text(int column) const {
    // Fetched before the byte count, since converting a number to text can change its size. The
    // view lasts only until the next step or reset, and NULL reads as empty, so column_type must
    // tell them apart beforehand.
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement.get(), column));
    return text ? std::string_view(text, sqlite3_column_bytes(m_statement.get(), column))
                : std::string_view();
}

} // namespace brindle::sqlite
