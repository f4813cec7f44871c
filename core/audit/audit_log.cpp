/*
 * Stores audit events in an SQLite file of their own and reads them back newest first. Appending
 * and reading both take the mutex and then call database(), which opens the file on first use and
 * has no lock of its own. A failed write is returned as an empty optional and its reason kept for
 * last_failure(), so the caller's work can go on; a failed read throws Failure.
 */
#include "core/audit/audit_log.h"

#include "core/base/failure.h"
#include "core/base/log.h"
#include "core/store/data_directory.h"

namespace brindle {

namespace {

constexpr int audit_schema_version = 1;
// Schema version 1 is stored as 10, so database() accepts a file marked 0 to 10 and refuses one
// marked 11.
constexpr int audit_raw_version = audit_schema_version * 10;

void create_schema(sqlite::Database& db) {
    // Takes the write lock before the version is read, so two processes opening a new file cannot
    // both see 0.
    db.exec("BEGIN IMMEDIATE");
    try {
        if (db.user_version() == 0) {
            db.exec("CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "timestamp INTEGER NOT NULL, action TEXT NOT NULL, actor TEXT NOT NULL, "
                    "detail TEXT NOT NULL)");
            db.exec("CREATE INDEX IF NOT EXISTS events_timestamp ON events (timestamp)");
            db.exec("CREATE INDEX IF NOT EXISTS events_action ON events (action)");
            // Set inside the transaction, so a rollback leaves the version at 0 and the next open
            // starts over.
            db.set_user_version(audit_raw_version);
        }
        db.exec("COMMIT");
    } catch (...) {
        db.exec("ROLLBACK");
        throw;
    }
}

} // namespace

AuditLog::AuditLog(std::filesystem::path file, const Clock& clock)
    : m_file(std::move(file)), m_clock(clock) {}

sqlite::Database& AuditLog::database() {
    if (m_db)
        return *m_db;
    try {
        std::error_code error;
        make_private_file(m_file, error);
        if (error)
            throw Failure("The audit log could not be opened: " + error.message());
        auto db = sqlite::Database::open(m_file, sqlite::OpenMode::read_write_create);
        if (db.user_version() > audit_raw_version)
            throw Failure("The audit log was written by a newer version of Brindle.");
        db.exec("PRAGMA journal_mode = WAL");
        // In WAL mode, FULL syncs the log at every commit; NORMAL could lose the latest events in
        // a power cut.
        db.exec("PRAGMA synchronous = FULL");
        create_schema(db);
        // Kept only once the schema is in place, so after a failure the next call tries the whole
        // opening again.
        m_db.emplace(std::move(db));
    } catch (const sqlite::Error& error) {
        throw Failure(std::string("The audit log could not be opened: ") + error.what());
    }
    return *m_db;
}

std::optional<std::int64_t> AuditLog::append(std::string_view action, std::string_view actor,
                                             const Json& detail) {
    std::lock_guard lock(m_mutex);
    try {
        sqlite::Database& db = database();
        sqlite::Statement insert(db,
                                 "INSERT INTO events (timestamp, action, actor, detail) VALUES (?, ?, ?, ?) "
                                 "RETURNING id");
        // Invalid UTF-8 is replaced because a strict dump would throw a JSON exception that
        // neither catch below handles.
        insert.bind(1, m_clock.now())
            .bind(2, action)
            .bind(3, actor)
            .bind(4, (detail.is_object() ? detail : Json::object())
                         .dump(-1, ' ', false, Json::error_handler_t::replace));
        insert.step();
        std::int64_t id = insert.column_int(0);
        // Runs the statement to its end so that the insert commits, and a failing commit throws
        // here, before success is recorded.
        while (insert.step()) {
        }
        m_last_failure.clear();
        return id;
    } catch (const sqlite::Error& error) {
        m_last_failure = std::string("The audit log could not be written: ") + error.what();
    } catch (const Failure& failure) {
        m_last_failure = failure.what();
    }
    log_line("The event \"" + std::string(action) + "\" was left out of the audit log: " + m_last_failure);
    return std::nullopt;
}

std::string AuditLog::last_failure() {
    std::lock_guard lock(m_mutex);
    return m_last_failure;
}

// Orders by id, so a clock set back does not reorder events. Offset 20 with limit 10 skips the
// newest 20 and returns the next 10.
std::vector<AuditEvent> AuditLog::newest(std::int64_t offset, std::int64_t limit) {
    std::lock_guard lock(m_mutex);
    try {
        sqlite::Statement select(database(), "SELECT id, timestamp, action, actor, detail FROM events "
                                             "ORDER BY id DESC LIMIT ? OFFSET ?");
        select.bind(1, limit).bind(2, offset);
        std::vector<AuditEvent> events;
        while (select.step()) {
            AuditEvent event{select.column_int(0), select.column_int(1), std::string(select.column_text(2)),
                             std::string(select.column_text(3)), Json::object()};
            // Parses without throwing: an unreadable detail leaves that event an empty object
            // instead of failing the whole list.
            Json detail = Json::parse(select.column_text(4), nullptr, false);
            if (detail.is_object())
                event.detail = std::move(detail);
            events.push_back(std::move(event));
        }
        return events;
    } catch (const sqlite::Error& error) {
        throw Failure(std::string("The audit log could not be read: ") + error.what());
    }
}

} // namespace brindle
