#include "core/audit/audit_log.h"
#include "core/audit/audit_view.h"
#include "core/base/uuid.h"
#include "core/exchange/backup.h"
#include "core/store/data_directory.h"
#include "core/store/schema.h"
#include "server/api.h"
#include "server/store_host.h"

#include <fstream>
#include <memory>
#include <mutex>

namespace brindle {

namespace {

// A whole store may be large: receipts make real documents hundreds of megabytes.
constexpr std::size_t largest_restore_file = std::size_t(2) << 30;

// The file chosen for a restore, kept in the data directory between its check and the typed
// confirmation, so it is sent only once.
class PendingRestore {
  public:
    // Keeps `text` as the file to restore and answers the token that names it.
    std::string keep(const std::filesystem::path& data_directory, std::string_view text, std::string name) {
        std::lock_guard lock(m_mutex);
        m_file = data_directory / "restore-pending.json";
        std::error_code error;
        make_private_file(m_file, error);
        std::ofstream out(m_file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (error || !out)
            throw Failure("The backup file could not be kept for the restore.");
        m_token = random_hex(16);
        m_name = std::move(name);
        return m_token;
    }

    // The file named by `token`, or a failure when another was chosen since (or none).
    std::pair<std::filesystem::path, std::string> take(const std::string& token) {
        std::lock_guard lock(m_mutex);
        if (m_token.empty() || token != m_token)
            throw Failure("Choose the backup file again.", FailureKind::invalid);
        return {m_file, m_name};
    }

    void drop() {
        std::lock_guard lock(m_mutex);
        std::error_code ignored;
        if (!m_file.empty())
            std::filesystem::remove(m_file, ignored);
        m_token.clear();
    }

  private:
    std::mutex m_mutex;
    std::filesystem::path m_file;
    std::string m_token;
    std::string m_name;
};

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
// POST /api/backups/restore/check?name=FILE (the file as the body): checks it and answers what it holds
//   and a token for the restore.
// POST /api/backups/restore {"token", "confirm": "RESTORE"}: keeps a safety copy of the current store,
//   then replaces it with the checked file; every open window reloads.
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

    auto pending = std::make_shared<PendingRestore>();
    routes.body_limit("/api/backups/restore/check", largest_restore_file,
                      "This file is too large to be a Brindle backup.");
    routes.json("POST", "/api/backups/restore/check", [&context, pending](const http::Request& request) {
        Store& store = context.stores.store();
        std::filesystem::path directory = store.file().parent_path();
        pending->drop();
        // Checked from memory before anything is written.
        DocumentOutline outline;
        RestorePreview preview = preview_restore(DocumentSource::text(request.body), outline);
        std::string token = pending->keep(directory, request.body, request.query_value("name").value_or(""));
        return preview_view(preview, token);
    });

    routes.json("POST", "/api/backups/restore", [&context, &audit, pending](const http::Request& request) {
        Json body = request_json(request);
        auto confirm = body.find("confirm");
        if (confirm == body.end() || !confirm->is_string() || confirm->get<std::string>() != "RESTORE")
            throw Failure("Type RESTORE to confirm.", FailureKind::invalid);
        auto token = body.find("token");
        auto [file, name] =
            pending->take(token != body.end() && token->is_string() ? token->get<std::string>() : "");
        Store& store = context.stores.store();
        DocumentSource source = DocumentSource::file(file);
        DocumentOutline outline;
        RestorePreview preview;
        RestoreOutcome outcome;
        try {
            preview = preview_restore(source, outline);
            outcome = restore_from_document(store, source, outline, store.file().parent_path(),
                                            store.clock().now());
        } catch (...) {
            pending->drop();
            throw;
        }
        pending->drop();
        Json detail = Json::object();
        if (!name.empty())
            detail["file"] = name;
        detail["safetyCopy"] = outcome.safety_copy.filename().string();
        detail["schemaVersion"] = preview.schema_version;
        audit.append(audit_action::restore_from_file, actor_user, with_counts(detail, outcome.counts));
        return Json{{"counts", outcome.counts}};
    });
}

} // namespace brindle
