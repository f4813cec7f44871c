#include "core/audit/audit_log.h"
#include "core/audit/audit_view.h"
#include "core/base/uuid.h"
#include "core/exchange/backup.h"
#include "core/store/data_directory.h"
#include "core/store/schema.h"
#include "core/sync/edit_lease.h"
#include "server/api.h"
#include "server/routes/sync.h"
#include "server/store_host.h"
#include "server/upload_files.h"

#include <filesystem>
#include <memory>
#include <mutex>

namespace brindle {

namespace {

// A whole store may be large: receipts make real documents hundreds of megabytes.
constexpr std::size_t largest_restore_file = std::size_t(2) << 30;

// The files a restore keeps in the data directory: "restore-check-…" while being checked,
// restore-pending.json once checked (until the typed confirmation, so the file is sent only once) and
// "restore-running-…" while restoring.
constexpr std::string_view restore_suffix = ".json";
constexpr std::string_view pending_restore_name = "restore-pending.json";

// What a check found, kept with the file for its restore.
struct CheckedRestore {
    std::filesystem::path file;
    std::string name; // the file's name on the user's side
    DocumentOutline outline;
    RestorePreview preview;
};

// The checked file waiting for its restore, named by a token. Checks are numbered as they begin:
// the file of a check that another one has overtaken is not kept.
class PendingRestore {
  public:
    // A new check begins, and the file waiting before goes. Answers the check's number.
    std::uint64_t begin() {
        std::lock_guard lock(m_mutex);
        drop_locked();
        return ++m_latest;
    }

    // Keeps the file of check `check` as restore-pending.json (renamed, never copied) unless another
    // check has begun since; answers the token that names it.
    std::string keep(std::uint64_t check, CheckedRestore checked) {
        std::lock_guard lock(m_mutex);
        if (check != m_latest)
            throw Failure("Another backup file was chosen since. Restore that one instead.",
                          FailureKind::invalid);
        auto kept = checked.file.parent_path() / pending_restore_name;
        std::error_code error;
        std::filesystem::rename(checked.file, kept, error);
        if (error)
            throw Failure("The backup file could not be kept for the restore.");
        checked.file = kept;
        m_checked = std::move(checked);
        m_token = random_hex(16);
        return m_token;
    }

    // Takes the file named by `token` for its restore, moved to a name of its own so that a file
    // chosen meanwhile cannot take its place; fails when another was chosen since (or none).
    CheckedRestore take(const std::string& token) {
        std::lock_guard lock(m_mutex);
        if (m_token.empty() || token != m_token)
            throw Failure("Choose the backup file again.", FailureKind::invalid);
        auto running = m_checked.file.parent_path() / ("restore-running-" + random_hex(16) + ".json");
        std::error_code error;
        std::filesystem::rename(m_checked.file, running, error);
        m_token.clear();
        if (error)
            throw Failure("Choose the backup file again.", FailureKind::invalid);
        CheckedRestore taken = std::move(m_checked);
        taken.file = running;
        m_checked = {};
        return taken;
    }

  private:
    void drop_locked() {
        std::error_code ignored;
        if (!m_token.empty())
            std::filesystem::remove(m_checked.file, ignored);
        m_token.clear();
        m_checked = {};
    }

    std::mutex m_mutex;
    std::uint64_t m_latest = 0;
    CheckedRestore m_checked;
    std::string m_token;
};

// Reports the bytes of the document read to the job, and ends the work when the job is cancelled.
ReadProgress job_progress(Job& job, std::int64_t total) {
    return [&job, total](std::uint64_t read) {
        if (job.cancelled())
            throw Failure("The restore was stopped.");
        job.progress(static_cast<std::int64_t>(read), total);
    };
}

Json with_counts(Json detail, const Json& counts) {
    for (const auto& [key, value] : counts.items())
        detail[key] = value;
    return detail;
}

Json preview_view(const RestorePreview& preview, const std::string& token) {
    return Json{{"token", token},
                {"schemaVersion", preview.schema_version},
                {"counts", preview.counts},
                {"summary", counts_summary(preview.counts)}};
}

} // namespace

// GET /api/backups/file: the whole store as an export document, saved as brindle-backup-YYYY-MM-DD.json.
// POST /api/backups/restore/check?name=FILE (the file as the body, up to 2 GiB) -> 202 {"job"}: a job
//   "restore-check" checks the file (header, then version gate; progress in bytes) and ends with
//   {"token","schemaVersion","counts","summary"}, the token naming the file for the restore.
// POST /api/backups/restore {"token", "confirm": "RESTORE"} -> 202 {"job"}: a job "restore" keeps a
//   safety copy of the current store, then replaces it with the checked file under the edit lease
//   (progress in bytes), and ends with {"counts"}; every open window hears "replaced".
void add_backup_routes(RouteTable& routes, ApiContext& context, AuditLog& audit) {
    routes.response("GET", "/api/backups/file", [&context, &audit](const http::Request&) {
        Store& store = context.stores.store();
        std::string name = backup_file_name(store.clock().now());
        auto stream = std::make_shared<BackupStream>(store);
        http::Response response;
        response.content_type = "application/json";
        response.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + name + "\"");
        response.headers.emplace_back("Cache-Control", "no-store");
        response.body_source = [stream, name, &audit]() -> std::optional<std::string> {
            auto piece = stream->next();
            if (!piece)
                audit.append(audit_action::backup_saved_to_file, actor_user,
                             with_counts(Json{{"file", name}, {"schemaVersion", current_schema_version}},
                                         stream->counts()));
            return piece;
        };
        return response;
    });

    for (auto prefix : {"restore-check", "restore-running"})
        remove_kept_uploads(routes.upload_directory(), prefix, restore_suffix);
    std::error_code ignored;
    std::filesystem::remove(routes.upload_directory() / pending_restore_name, ignored);
    auto pending = std::make_shared<PendingRestore>();
    routes.upload("/api/backups/restore/check", largest_restore_file,
                  "This file is too large to be a Brindle backup.");
    routes.job("POST", "/api/backups/restore/check", [&context, pending](const http::Request& request) {
        std::uint64_t check = pending->begin();
        CheckedRestore checked;
        checked.file = keep_upload(request, "restore-check", restore_suffix,
                                   "The backup file could not be kept for the restore.");
        checked.name = request.query_value("name").value_or("");
        std::error_code error;
        auto size = static_cast<std::int64_t>(std::filesystem::file_size(checked.file, error));
        return context.jobs.start("restore-check", [pending, check, checked = std::move(checked),
                                                    size](Job& job) mutable {
            FileCleanup cleanup(checked.file);
            job.unit("bytes");
            job.phase("Checking the file");
            checked.preview =
                preview_restore(DocumentSource::file(checked.file), checked.outline, job_progress(job, size));
            RestorePreview preview = checked.preview;
            std::string token = pending->keep(check, std::move(checked));
            cleanup.keep();
            return answer_text(preview_view(preview, token));
        });
    });

    routes.job("POST", "/api/backups/restore", [&context, &audit, pending](const http::Request& request) {
        Json body = request_json(request);
        auto confirm = body.find("confirm");
        if (confirm == body.end() || !confirm->is_string() || confirm->get<std::string>() != "RESTORE")
            throw Failure("Type RESTORE to confirm.", FailureKind::invalid);
        auto token = body.find("token");
        auto checked = std::make_shared<CheckedRestore>(
            pending->take(token != body.end() && token->is_string() ? token->get<std::string>() : ""));
        return context.jobs.start("restore", [&context, &audit, checked](Job& job) {
            FileCleanup cleanup(checked->file);
            Store& store = context.stores.store();
            auto size = static_cast<std::int64_t>(std::filesystem::file_size(checked->file));
            RestoreProgress progress;
            progress.step = [&job](std::string_view step) { job.phase(std::string(step)); };
            progress.read = job_progress(job, size);
            job.unit("bytes");
            RestoreOutcome outcome;
            context.lease.with_edit_lease(store, [&] {
                outcome = restore_from_document(store, DocumentSource::file(checked->file), checked->outline,
                                                store.file().parent_path(), store.clock().now(), progress);
            });
            Json detail = Json::object();
            if (!checked->name.empty())
                detail["file"] = checked->name;
            detail["safetyCopy"] = outcome.safety_copy.filename().string();
            detail["schemaVersion"] = checked->preview.schema_version;
            audit.append(audit_action::restore_from_file, actor_user, with_counts(detail, outcome.counts));
            return answer_text(Json{{"counts", outcome.counts}});
        });
    });

    add_kept_copy_routes(routes, context, audit);
}

} // namespace brindle
