#pragma once

#include "core/base/clock.h"
#include "core/google/backup_drive.h"
#include "core/store/value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class AuditLog;
class Store;

// One backup file as the list shows it.
struct BackupInfo {
    std::string id;
    std::string modified_time; // as Drive writes it
    Instant modified_at = 0;
    bool locked = false;                    // only for the exact text "true"
    std::optional<std::int64_t> db_version; // the schema version of the content
    std::optional<std::string> description; // absent when missing or empty
    bool auto_snapshot = false;             // a safety snapshot taken before a restore
    std::optional<std::int64_t> backup_number;
};
// {"id","modifiedTime","locked","dbVersion"?,"description"?,"autoSnapshot","backupNumber"?}
Json backup_info_json(const BackupInfo& info);

// The name of a backup made at `now`: "brindle-backup-2025-03-05T14-07-09-123Z.json".
std::string backup_file_name_at(Instant now);
// "5 Mar 2025, 14:07", local time: how the list shows a backup's time.
std::string backup_display_time(Instant instant);
// The description of the locked backup made after a schema upgrade: "Auto: upgraded v8 → v9".
std::string upgrade_backup_description(std::string_view from_version, std::string_view to_version);

struct BackupOptions {
    bool locked = false;
    std::string description; // none when empty
    bool auto_snapshot = false;
};

// How a long backup operation reports itself: each step as it begins, and the bytes moved or read.
// `transfer` answers false to stop the operation, which then fails.
struct BackupProgress {
    std::function<void(std::string_view step)> step;
    TransferProgress transfer;
};

// What a restore is told about the backup, as the list showed it.
struct RestoreDisplay {
    std::optional<std::int64_t> number;
    std::optional<std::string> date; // "5 Mar 2025, 14:07"
};

struct DriveRestoreOutcome {
    std::string snapshot_id;
    Json schema_version;
    Json counts = Json::object(); // after the restore
};

// Whole-store backups of the connected account in Drive: numbered, locked, pruned, deleted and restored,
// each change in the audit log. Every operation fails with not_connected_message while no account is
// connected, and with Drive's refusals as BackupDrive gives them; documents pass through files in the
// data directory, so memory stays flat whatever the store's size.
class DriveBackups {
  public:
    DriveBackups(BackupDrive& drive, AuditLog& audit, std::filesystem::path data_directory);

    // listBackups: newest first, every entry numbered; files without a number get the next ones, oldest
    // first, written back to Drive as a best effort.
    std::vector<BackupInfo> list(Store& store);
    // createBackup: answers the new file's id. An unlocked user backup first prunes the oldest unlocked
    // user backups down to the settings' maxBackups less one.
    std::string create(Store& store, const BackupOptions& options, const BackupProgress& progress = {});
    // setBackupLock: a description (even empty) is written with the lock; none keeps the stored one.
    void set_lock(Store& store, const std::string& id, bool locked,
                  const std::optional<std::string>& description, std::optional<std::int64_t> number);
    // deleteBackup. Looks not at the lock: callers offer it for unlocked backups only.
    void remove(Store& store, const std::string& id, std::optional<std::int64_t> number);
    // restoreBackup: downloads the backup, checks it (header, schema version gate), takes a locked safety
    // snapshot to Drive and only then replaces the store (the connection stays). Any failure before
    // the replacement leaves every local record as it was.
    DriveRestoreOutcome restore(Store& store, const std::string& id, const RestoreDisplay& display,
                                const BackupProgress& progress = {});

  private:
    void require_connection(Store& store);

    BackupDrive& m_drive;
    AuditLog& m_audit;
    std::filesystem::path m_data_directory;
};

} // namespace brindle
