#include "core/sync/drive_backups.h"

#include "core/audit/audit_log.h"
#include "core/base/log.h"
#include "core/domain/connection.h"
#include "core/google/drive_client.h"
#include "core/google/google_account.h"
#include "core/store/preferences.h"
#include "core/sync/edit_lease.h"
#include "core/sync/sync_coordinator.h"
#include "server/api.h"
#include "server/store_host.h"
#include "server/upload_files.h"

#include <memory>

namespace brindle {

namespace {

std::optional<std::int64_t> number_in(const Json& body, const char* name) {
    auto found = body.find(name);
    if (found == body.end() || !found->is_number_integer())
        return std::nullopt;
    return found->get<std::int64_t>();
}

Json listed_json(const std::vector<BackupInfo>& backups) {
    Json list = Json::array();
    for (const BackupInfo& backup : backups) {
        Json json = backup_info_json(backup);
        json["time"] = backup_display_time(backup.modified_at);
        list.push_back(json);
    }
    return list;
}

// Moves the job's bar with the bytes of the transfer, and stops the transfer when the job is cancelled.
BackupProgress progress_of(Job& job) {
    job.unit("bytes");
    return {[&job](std::string_view step) { job.phase(std::string(step)); },
            [&job](std::int64_t done, std::int64_t total) {
                job.progress(done, total);
                return !job.cancelled();
            }};
}

// The baseline record of a restore: which backup the data now descends from.
std::string restore_baseline(std::optional<std::int64_t> number, const std::string& date,
                             const std::string& description) {
    Json record{{"type", "restore"}};
    if (number)
        record["backupNumber"] = *number;
    record["date"] = date;
    if (!description.empty())
        record["description"] = description;
    return record.dump();
}

} // namespace

// GET    /api/drive-backups              {"backups": [{"id","modifiedTime","time","locked","dbVersion"?,
//                                        "description"?,"autoSnapshot","backupNumber"}]}, newest first
// POST   /api/drive-backups              202 {"job"} "backup": an unlocked backup (pruned under maxBackups),
//                                        ending with {"id"}
// POST   /api/drive-backups/{id}/lock    {"locked", "description"?, "number"?} -> {}
// DELETE /api/drive-backups/{id}?number=N -> {}
// POST   /api/drive-backups/{id}/restore {"number"?, "modifiedTime"?, "description"?} -> 202 {"job"}
//        "restore": safety snapshot, then the data replaced under the edit lease; the baseline record
//        names the backup, and giving the lease back pushes the restored data to the sync file.
void add_drive_backup_routes(RouteTable& routes, ApiContext& context, AuditLog& audit, BackupDrive* drive) {
    // What a backup or restore cut short left in the data directory.
    for (auto prefix : {"drive-backup", "drive-restore"})
        remove_kept_uploads(routes.upload_directory(), prefix, ".json");
    auto backups = drive ? std::make_shared<DriveBackups>(*drive, audit, routes.upload_directory()) : nullptr;
    auto backups_of = [backups]() -> DriveBackups& {
        if (!backups)
            throw Failure(not_connected_message, FailureKind::invalid);
        return *backups;
    };

    routes.json("GET", "/api/drive-backups", [&context, backups_of](const http::Request&) {
        return Json{{"backups", listed_json(backups_of().list(context.stores.store()))}};
    });

    routes.job("POST", "/api/drive-backups", [&context, backups_of](const http::Request&) {
        DriveBackups& made = backups_of();
        return context.jobs.start("backup", [&context, &made](Job& job) {
            std::string id = made.create(context.stores.store(), {}, progress_of(job));
            return answer_text(Json{{"id", id}});
        });
    });

    routes.json("POST", "/api/drive-backups/([^/]+)/lock",
                [&context, backups_of](const http::Request& request) {
                    Json body = request_json(request);
                    auto locked = body.find("locked");
                    if (locked == body.end() || !locked->is_boolean())
                        throw Failure("Say whether the backup is to be locked.", FailureKind::invalid);
                    std::optional<std::string> description;
                    if (auto found = body.find("description"); found != body.end() && found->is_string())
                        description = found->get<std::string>();
                    backups_of().set_lock(context.stores.store(), request.captures.at(0), locked->get<bool>(),
                                          description, number_in(body, "number"));
                    return Json::object();
                });

    routes.json("DELETE", "/api/drive-backups/([^/]+)", [&context, backups_of](const http::Request& request) {
        std::optional<std::int64_t> number;
        if (auto text = request.query_value("number")) {
            Json parsed = Json::parse(*text, nullptr, false);
            if (parsed.is_number_integer())
                number = parsed.get<std::int64_t>();
        }
        backups_of().remove(context.stores.store(), request.captures.at(0), number);
        return Json::object();
    });

    routes.job(
        "POST", "/api/drive-backups/([^/]+)/restore", [&context, backups_of](const http::Request& request) {
            Json body = request_json(request);
            std::string id = request.captures.at(0);
            RestoreDisplay display;
            display.number = number_in(body, "number");
            if (auto modified = parse_rfc3339(text_in(body, "modifiedTime")))
                display.date = backup_display_time(*modified);
            std::string description = text_in(body, "description");
            DriveBackups& restoring = backups_of();
            return context.jobs.start("restore", [&context, &restoring, id, display, description](Job& job) {
                Store& store = context.stores.store();
                DriveRestoreOutcome outcome;
                // Giving the lease back pushes the restored data, with the baseline below, to the sync file.
                context.lease.with_edit_lease(store, [&] {
                    outcome = restoring.restore(store, id, display, progress_of(job));
                    context.preferences.set(
                        sync_preference::baseline,
                        restore_baseline(display.number, display.date.value_or(""), description));
                });
                return answer_text(Json{{"counts", outcome.counts}, {"snapshotId", outcome.snapshot_id}});
            });
        });
}

// The locked backup after a schema upgrade, once the first screen is up: only with an account connected,
// never retried, and its failure only a diagnostic line.
void start_upgrade_backup(ApiContext& context, AuditLog& audit, BackupDrive* drive, const Json& marker) {
    if (!drive || !is_google_connected(context.stores.store()))
        return;
    auto version = [&marker](const char* name) {
        auto found = marker.find(name);
        return found == marker.end() ? std::string("?")
               : found->is_string()  ? found->get<std::string>()
                                     : found->dump();
    };
    std::string description = upgrade_backup_description(version("fromVersion"), version("toVersion"));
    context.jobs.start("backup", [&context, &audit, drive, description](Job& job) {
        try {
            DriveBackups(*drive, audit, context.stores.store().file().parent_path())
                .create(context.stores.store(), {.locked = true, .description = description},
                        progress_of(job));
        } catch (const std::exception& error) {
            log_line(std::string("[post-upgrade] Drive backup failed: ") + error.what());
            return answer_text(Json{{"saved", false}});
        }
        return answer_text(Json{{"saved", true}});
    });
}

} // namespace brindle
