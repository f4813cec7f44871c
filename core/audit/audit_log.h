#pragma once

#include "core/base/clock.h"
#include "core/store/sqlite.h"
#include "core/store/value.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

inline std::filesystem::path audit_store_file(const std::filesystem::path& data_directory) {
    return data_directory / "brindle-audit.db";
}

// Who started an operation: the user, or the program by itself.
inline constexpr std::string_view actor_user = "user";
inline constexpr std::string_view actor_auto = "auto";

struct AuditEvent {
    std::int64_t id = 0; // assigned by the log, increasing
    Instant timestamp = 0;
    std::string action;
    std::string actor;
    Json detail = Json::object(); // named texts, numbers and booleans
};

// The audit store "brindle-audit": an append-only record of the operations that copy the whole store.
// It is a file of its own, so resetting, restoring or replacing the business data never touches it;
// nothing exports, synchronises or trims it. The file is opened on first use and kept open; appends
// from any thread are serialised. Appending is best effort: the log records work already done, so a
// log that cannot be opened or written never turns that work into a failure.
class AuditLog {
  public:
    AuditLog(std::filesystem::path file, const Clock& clock);

    // appendAuditEvent: adds one event stamped now and answers its id. When the log cannot be opened or
    // written, the reason goes to the diagnostic log and is kept (`last_failure`), nothing is thrown and
    // the answer is empty; the next append tries again.
    std::optional<std::int64_t> append(std::string_view action, std::string_view actor,
                                       const Json& detail = Json::object());

    // Why the last append failed, or empty when it went in.
    std::string last_failure();

    // The events newest first, skipping `offset` and taking at most `limit`. Fails with a message when
    // the log cannot be read, which the audit screen shows.
    std::vector<AuditEvent> newest(std::int64_t offset, std::int64_t limit);

  private:
    sqlite::Database& database();

    std::filesystem::path m_file;
    const Clock& m_clock;
    std::mutex m_mutex;
    std::optional<sqlite::Database> m_db;
    std::string m_last_failure;
};

} // namespace brindle
