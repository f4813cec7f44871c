/*
 * Keeps numbered backups of the whole store in Drive and restores them. A backup's lock, number,
 * description and snapshot mark live as text properties on its Drive file, so each operation reads
 * the state afresh from Drive and the class holds no list of its own. Documents go through a
 * TemporaryFile in both directions: create exports to one and uploads it, restore downloads to
 * one, checks it and imports from it. restore calls create for its safety snapshot and replaces
 * the store only once that has succeeded. Audit entries for a create, lock change or delete are
 * written after Drive has accepted the change.
 */
#include "core/sync/drive_backups.h"

#include "core/audit/audit_log.h"
#include "core/audit/audit_view.h"
#include "core/base/failure.h"
#include "core/base/uuid.h"
#include "core/domain/connection.h"
#include "core/exchange/backup.h"
#include "core/exchange/export_document.h"
#include "core/format/calendar.h"
#include "core/google/google_account.h"
#include "core/store/data_directory.h"
#include "core/store/pre_upgrade.h"
#include "core/store/schema.h"
#include "core/store/store.h"
#include "core/store/temporary_file.h"

#include <algorithm>
#include <charconv>
#include <fstream>

namespace brindle {

namespace {

constexpr const char* snapshot_failed_message =
    "Could not create safety snapshot before restore. Restore aborted — your data is unchanged.";

// The longest 64-bit value has 20 characters with its sign, so the buffer is large enough and the
// error result needs no check.
std::string number_text(std::int64_t value) {
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, end);
}

// The whole text must be a number in range: "7" gives 7, while "7a", " 7" and an empty text give
// nothing, the same as a missing property.
std::optional<std::int64_t> number_in(const AppProperties& properties, const std::string& key) {
    auto found = properties.find(key);
    if (found == properties.end())
        return std::nullopt;
    std::int64_t value = 0;
    const std::string& text = found->second;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A missing property counts as false, so a file carrying neither flag is treated as an unlocked
// user backup, which create may prune.
bool is_true(const AppProperties& properties, const std::string& key) {
    auto found = properties.find(key);
    return found != properties.end() && found->second == "true";
}

BackupInfo info_of(const SyncFileInfo& file) {
    BackupInfo info;
    info.id = file.id;
    info.modified_time = file.modified_time;
    info.modified_at = file.modified_at;
    info.locked = is_true(file.app_properties, "locked");
    info.db_version = number_in(file.app_properties, "dbVersion");
    if (auto found = file.app_properties.find("description");
        found != file.app_properties.end() && !found->second.empty())
        info.description = found->second;
    info.auto_snapshot = is_true(file.app_properties, "autoSnapshot");
    info.backup_number = number_in(file.app_properties, "backupNumber");
    return info;
}

// Keeps the order Drive lists the files in. Both list and create rely on that being newest first.
std::vector<BackupInfo> listed(BackupDrive& drive) {
    std::vector<BackupInfo> backups;
    for (const SyncFileInfo& file : drive.list_backup_files())
        backups.push_back(info_of(file));
    return backups;
}

// Works on its own copy of the detail, so restore can use one detail object for two entries. A
// count with the same name as a detail member replaces it.
Json with_counts(Json detail, const Json& counts) {
    for (const auto& [key, value] : counts.items())
        detail[key] = value;
    return detail;
}

// The number must be present: it is dereferenced without a check, so callers with an optional
// number test it first.
std::string numbered(std::optional<std::int64_t> number) {
    return "#" + number_text(*number);
}

// Nothing means no pruning at all. That is the result for missing settings, a value that is not an
// integer, and anything below 1, so a stored 0 does not delete every backup.
std::optional<std::int64_t> max_backups(Store& store) {
    auto settings =
        store.read({"settings"}, [](Transaction& transaction) { return transaction.get("settings", 1); });
    if (!settings || !settings->is_object())
        return std::nullopt;
    auto found = settings->find("maxBackups");
    if (found == settings->end() || !found->is_number_integer() || found->get<std::int64_t>() < 1)
        return std::nullopt;
    return found->get<std::int64_t>();
}

// Calling an empty std::function throws, so an operation whose caller wants no step reports has to
// be checked for here.
void step(const BackupProgress& progress, std::string_view text) {
    if (progress.step)
        progress.step(text);
}

} // namespace

Json backup_info_json(const BackupInfo& info) {
    Json json{{"id", info.id},
              {"modifiedTime", info.modified_time},
              {"locked", info.locked},
              {"autoSnapshot", info.auto_snapshot}};
    if (info.db_version)
        json["dbVersion"] = *info.db_version;
    if (info.description)
        json["description"] = *info.description;
    if (info.backup_number)
        json["backupNumber"] = *info.backup_number;
    return json;
}

std::string backup_file_name_at(Instant now) {
    std::string stamp = iso_utc_text(now);
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    std::replace(stamp.begin(), stamp.end(), '.', '-');
    return std::string(backup_file_prefix) + "-" + stamp + ".json";
}

std::string backup_display_time(Instant instant) {
    return format_date(instant, "d MMM yyyy, HH:mm");
}

std::string upgrade_backup_description(std::string_view from_version, std::string_view to_version) {
    return "Auto: upgraded v" + std::string(from_version) + " → v" + std::string(to_version);
}

DriveBackups::DriveBackups(BackupDrive& drive, AuditLog& audit, std::filesystem::path data_directory)
    : m_drive(drive), m_audit(audit), m_data_directory(std::move(data_directory)) {}

// Called first in every public operation, before Drive is contacted or anything is written.
void DriveBackups::require_connection(Store& store) {
    if (!is_google_connected(store))
        throw Failure(not_connected_message, FailureKind::invalid);
}

std::vector<BackupInfo> DriveBackups::list(Store& store) {
    require_connection(store);
    std::vector<BackupInfo> backups = listed(m_drive);
    // New numbers start above the highest in use, leaving gaps alone. If the newest and oldest of
    // three files have no number and the middle one is 5, the oldest becomes 6 and the newest 7.
    std::int64_t highest = 0;
    for (const BackupInfo& backup : backups)
        highest = std::max(highest, backup.backup_number.value_or(0));
    // Oldest first, so that numbers follow the order the backups were made in.
    for (auto backup = backups.rbegin(); backup != backups.rend(); ++backup) {
        if (backup->backup_number)
            continue;
        // Set on the entry before the write to Drive, so the caller gets a numbered list even when
        // that write fails.
        backup->backup_number = ++highest;
        try {
            m_drive.update_properties(backup->id, {{"backupNumber", number_text(highest)}});
        } catch (const Failure&) {
            // The list carries the number either way; the next listing writes it again.
        }
    }
    return backups;
}

std::string DriveBackups::create(Store& store, const BackupOptions& options, const BackupProgress& progress) {
    require_connection(store);
    step(progress, "Checking Drive");
    std::vector<BackupInfo> backups = listed(m_drive);
    // Taken over all backups before any are pruned, so a number freed by pruning is not given out
    // again here: with a limit of 1 and only backup 7 present, 7 is deleted and the new one
    // becomes 8. Files without a number count as 0.
    std::int64_t highest = 0;
    for (const BackupInfo& backup : backups)
        highest = std::max(highest, backup.backup_number.value_or(0));

    // Locked backups and snapshots neither trigger pruning nor count towards the limit.
    if (!options.locked && !options.auto_snapshot) {
        if (auto limit = max_backups(store)) {
            // These pointers refer into `backups`, which must not change while they are in use.
            std::vector<const BackupInfo*> prunable;
            for (const BackupInfo& backup : backups)
                if (!backup.locked && !backup.auto_snapshot)
                    prunable.push_back(&backup);
            // Newest first: the oldest go until the new one makes `limit`.
            while (static_cast<std::int64_t>(prunable.size()) >= *limit) {
                // With a limit of 3 and four prunable backups, two are deleted and the new one
                // makes three.
                try {
                    m_drive.delete_backup_file(prunable.back()->id);
                } catch (const Failure&) {
                }
                // Runs after a failed delete too. Without that, one file Drive refuses to delete
                // would keep the loop going forever; as it is, the backup goes ahead and the file
                // stays in Drive.
                prunable.pop_back();
            }
        }
    }

    std::int64_t number = highest + 1;
    step(progress, "Preparing the backup");
    // Lives until create returns or throws, so the exported document is removed on every path,
    // including a failed upload.
    TemporaryFile document(m_data_directory, "drive-backup-");
    Json counts;
    {
        std::ofstream out(document.path(), std::ios::binary | std::ios::trunc);
        counts = export_store(store, out);
        // Closing flushes the last buffered bytes, so a full disk shows in the stream's state
        // before the check below. Checking first could let a cut-off document be uploaded.
        out.close();
        if (!out)
            throw Failure("The backup could not be written. Check there is room on the disk.");
    }

    // Written in the form that is_true and number_in read back: flags as "true" or "false",
    // numbers as plain digits.
    AppProperties properties{{"locked", options.locked ? "true" : "false"},
                             {"dbVersion", number_text(current_schema_version)},
                             {"backupNumber", number_text(number)}};
    if (!options.description.empty())
        properties["description"] = options.description;
    if (options.auto_snapshot)
        properties["autoSnapshot"] = "true";
    step(progress, options.auto_snapshot ? "Making a safety snapshot" : "Uploading to Drive");
    // If the upload throws, no audit entry claims a backup that was not made.
    std::string id = m_drive.upload_backup_file(backup_file_name_at(store.clock().now()), document.path(),
                                                properties, progress.transfer);

    Json detail{{"backup", numbered(number)},
                {"backupNumber", number},
                {"locked", options.locked},
                {"autoSnapshot", options.auto_snapshot},
                {"schemaVersion", current_schema_version},
                {"fileId", id}};
    if (!options.description.empty())
        detail["description"] = options.description;
    m_audit.append(audit_action::backup_created, options.auto_snapshot ? actor_auto : actor_user,
                   with_counts(detail, counts));
    return id;
}

void DriveBackups::set_lock(Store& store, const std::string& id, bool locked,
                            const std::optional<std::string>& description,
                            std::optional<std::int64_t> number) {
    require_connection(store);
    // Only the lock, and the description if one was given, are sent. The number serves the audit
    // entry alone.
    AppProperties properties{{"locked", locked ? "true" : "false"}};
    if (description)
        properties["description"] = *description;
    m_drive.update_properties(id, properties);
    Json detail{{"action", locked ? "Locked" : "Unlocked"}, {"fileId", id}};
    if (number)
        detail["backup"] = numbered(number);
    // An empty description has been written to Drive above but is left out of the audit entry.
    if (description && !description->empty())
        detail["description"] = *description;
    m_audit.append(audit_action::backup_lock_toggled, actor_user, detail);
}

// The number comes from the caller and is used just to make the audit entry readable; the file is
// found by its id.
void DriveBackups::remove(Store& store, const std::string& id, std::optional<std::int64_t> number) {
    require_connection(store);
    m_drive.delete_backup_file(id);
    Json detail{{"fileId", id}};
    if (number)
        detail["backup"] = numbered(number);
    m_audit.append(audit_action::backup_deleted, actor_user, detail);
}

// The order protects local data: download, check, snapshot, and only then replace. An exception
// from one of the first three steps leaves before restore_from_document is reached.
DriveRestoreOutcome DriveBackups::restore(Store& store, const std::string& id, const RestoreDisplay& display,
                                          const BackupProgress& progress) {
    require_connection(store);
    step(progress, "Downloading the backup");
    TemporaryFile document(m_data_directory, "drive-restore-");
    m_drive.download_backup_file(id, document.path(), progress.transfer);

    step(progress, "Checking the backup");
    DocumentOutline outline;
    // Fills the outline that restore_from_document uses later on the same file, so the document
    // must stay unchanged between the two. Checking here also means that a refused document costs
    // no snapshot upload.
    RestorePreview preview = preview_restore(DocumentSource::file(document.path()), outline);

    // Number 7 and its date give "Auto: snapshot before restore of backup #7 (5 Mar 2025, 14:07)".
    // When neither is known, the text stays as it is here.
    std::string description = "Auto: snapshot before restore";
    std::vector<std::string> known;
    if (display.number)
        known.push_back(numbered(display.number));
    if (display.date)
        known.push_back("(" + *display.date + ")");
    if (!known.empty()) {
        description += " of backup ";
        for (std::size_t i = 0; i < known.size(); ++i)
            description += (i ? " " : "") + known[i];
    }
    DriveRestoreOutcome outcome;
    outcome.schema_version = preview.schema_version;
    try {
        // Being locked and automatic, the snapshot skips pruning in create, so making it cannot
        // delete the very backup being restored. Its own steps are silenced, but its byte progress
        // is passed on and can still stop the restore.
        outcome.snapshot_id =
            create(store, {.locked = true, .description = description, .auto_snapshot = true},
                   {.step = {}, .transfer = progress.transfer});
    } catch (const Failure& failure) {
        // Puts the cause behind the fixed message and keeps the failure's kind, so callers that
        // act on the kind still can.
        std::string reason = failure.what();
        throw Failure(std::string(snapshot_failed_message) + (reason.empty() ? "" : " (" + reason + ")"),
                      failure.kind());
    }

    Json detail = Json::object();
    if (display.number)
        detail["backup"] = numbered(display.number) + (display.date ? " (" + *display.date + ")" : "");
    if (display.number)
        detail["backupNumber"] = *display.number;
    if (display.date)
        detail["backupDate"] = *display.date;
    detail["schemaVersion"] = preview.schema_version;
    detail["backupId"] = id;
    detail["snapshotId"] = outcome.snapshot_id;
    // The started entry gets its own copy with the record counts from before the replacement. The
    // completed entry below reuses the plain detail with the counts from after it.
    Json started = detail;
    started["snapshotNumber"] = outcome.snapshot_id;
    m_audit.append(audit_action::restore_started, actor_user, with_counts(started, count_records(store)));

    RestoreProgress replacing;
    replacing.step = progress.step;
    auto size = static_cast<std::int64_t>(std::filesystem::file_size(document.path()));
    // This callback returns no answer, so throwing is how it turns a false from `transfer` into a
    // stop. `progress` is captured by reference, which holds because the callback is used only
    // during this call.
    replacing.read = [&progress, size](std::uint64_t read) {
        if (progress.transfer && !progress.transfer(static_cast<std::int64_t>(read), size))
            throw Failure("The restore was stopped.");
    };
    RestoreOutcome restored = restore_from_document(store, DocumentSource::file(document.path()), outline,
                                                    m_data_directory, store.clock().now(), replacing);
    outcome.counts = restored.counts;
    m_audit.append(audit_action::restore_completed, actor_user, with_counts(detail, restored.counts));
    return outcome;
}

} // namespace brindle
