#include "core/domain/csv_import.h"

#include "core/base/uuid.h"
#include "core/domain/csv_import_text.h"
#include "core/format/csv.h"
#include "core/store/store.h"
#include "core/sync/edit_lease.h"
#include "server/api.h"
#include "server/store_host.h"
#include "server/upload_files.h"

#include <deque>
#include <memory>
#include <mutex>

namespace brindle {

namespace {

// The page is told of this many errors at most; the summary counts them all.
constexpr std::size_t errors_sent = 1000;
constexpr std::size_t preview_rows = 5;
// Preview cells are cut on the page at 150 px; a longer text is never sent.
constexpr std::size_t preview_cell_characters = 200;
// Checked files kept for their import: the page imports the one it shows, so a few are plenty.
constexpr std::size_t pending_kept = 4;

constexpr std::string_view gone_message = "The file is no longer loaded. Choose it again.";

// A chosen file is kept under this name while its job checks it.
constexpr std::string_view check_file_prefix = "import-check";
constexpr std::string_view check_file_suffix = ".csv";

struct PendingImport {
    std::string token;
    ImportKind kind;
    std::vector<Json> records;
};

// The checked records of the files the page shows, until they are imported. A file is checked once,
// when it is chosen; importing adds exactly the records that check made.
class PendingImports {
  public:
    std::string keep(ImportKind kind, std::vector<Json> records) {
        std::lock_guard lock(m_mutex);
        auto pending = std::make_shared<PendingImport>(PendingImport{new_uuid(), kind, std::move(records)});
        m_pending.push_back(pending);
        if (m_pending.size() > pending_kept)
            m_pending.pop_front();
        return pending->token;
    }

    // The checked records named by `token`, taken out while they are imported, so that a second run
    // of the same file (a double click) finds nothing; null when there are none.
    std::shared_ptr<PendingImport> take(const std::string& token) {
        std::lock_guard lock(m_mutex);
        for (auto at = m_pending.begin(); at != m_pending.end(); ++at) {
            if ((*at)->token != token)
                continue;
            auto pending = std::move(*at);
            m_pending.erase(at);
            return pending;
        }
        return nullptr;
    }

    // Records whose import failed (a closed year, the lease held elsewhere), kept for another try.
    void put_back(std::shared_ptr<PendingImport> pending) {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(pending));
        if (m_pending.size() > pending_kept)
            m_pending.pop_front();
    }

  private:
    std::mutex m_mutex;
    std::deque<std::shared_ptr<PendingImport>> m_pending;
};

ImportKind kind_in(const http::Request& request) {
    auto kind = import_kind_named(request.captures.at(0));
    if (!kind)
        throw Failure("There is no such kind of data to import.", FailureKind::not_found);
    return *kind;
}

std::string_view type_badge(std::string_view type) {
    return type == "currency" ? "£" : type;
}

Json kind_view(ImportKind kind) {
    Json columns = Json::array();
    for (const auto& column : import_columns(kind))
        columns.push_back(Json{{"name", column.name},
                               {"required", column.required},
                               {"description", column.description},
                               {"badge", type_badge(column.type)}});
    Json view = Json::object();
    view["key"] = import_kind_key(kind);
    view["displayName"] = import_kind_display_name(kind);
    view["note"] = kind == ImportKind::clients
                       ? Json()
                       : Json("Clients must exist before importing entries. Import clients first if needed.");
    view["columns"] = std::move(columns);
    view["footnote"] =
        kind == ImportKind::clients ? Json("Duplicate client names are skipped on import.") : Json();
    return view;
}

// At most `limit` characters of a UTF-8 text (which the CSV reader hands over whole).
std::string cut(const std::string& text, std::size_t limit) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            continue;
        if (characters++ == limit)
            return text.substr(0, at) + "…";
    }
    return text;
}

Json preview_cells(const std::vector<std::string>& cells) {
    Json out = Json::array();
    for (const auto& cell : cells)
        out.push_back(cut(cell, preview_cell_characters));
    return out;
}

Json check_view(ImportKind kind, const CsvTable& table, const ImportCheck& check) {
    Json view = Json::object();
    view["valid"] = check.valid.size();
    view["skipped"] = check.skipped;
    view["errorCount"] = check.errors.size();
    Json errors = Json::array();
    for (std::size_t i = 0; i < check.errors.size() && i < errors_sent; ++i)
        errors.push_back(check.errors[i]);
    view["errors"] = std::move(errors);
    view["headers"] = preview_cells(table.headers);
    Json rows = Json::array();
    for (std::size_t i = 0; i < table.rows.size() && i < preview_rows; ++i)
        rows.push_back(preview_cells(table.rows[i]));
    view["preview"] = std::move(rows);
    bool importable = check.errors.empty() && !check.valid.empty();
    view["importLabel"] = importable ? import_button_label(kind, check.valid.size()) : std::string();
    return view;
}

} // namespace

// The Import Data screen. Checking and importing run as jobs: the routes answer 202 {"job"} and the
// page follows the job to its end, whose result is what is shown here.
// GET  /api/import                 {"kinds": [{"key","displayName","note","columns","footnote"}]}: the four
//                                  kinds of the selector with the columns of each format
// POST /api/import/{kind}/check    the chosen file as the body (at most 50 MB) -> a job "csv-check" ending
//                                  with {"valid","skipped","errorCount","errors" (the first 1,000),
//                                  "headers","preview" (the first five rows),"token","importLabel"}; the
//                                  token ("" unless every row is valid or a skipped duplicate) names the
//                                  checked records for the import. It fails for a file that is not UTF-8
//                                  or Windows-1252 text
// POST /api/import/run/{token}     {} -> a job "csv-import" ending with {"message": "Imported 3 clients"},
//                                  run under the edit lease; it fails with the closed-year refusal, or
//                                  "lease_refused" when another device holds the lease
void add_csv_import_routes(RouteTable& routes, ApiContext& context) {
    auto pending = std::make_shared<PendingImports>();

    routes.json("GET", "/api/import", [](const http::Request&) {
        Json kinds = Json::array();
        for (ImportKind kind : import_kinds)
            kinds.push_back(kind_view(kind));
        return Json{{"kinds", std::move(kinds)},
                    {"fileLimit",
                     {{"bytes", largest_import_file_bytes}, {"message", import_file_too_large_message}}}};
    });

    remove_kept_uploads(routes.upload_directory(), check_file_prefix, check_file_suffix);
    routes.upload("/api/import/[a-z]+/check", largest_import_file_bytes,
                  std::string(import_file_too_large_message));
    // Checking every row of a large file takes seconds.
    routes.job("POST", "/api/import/([a-z]+)/check", [&context, pending](const http::Request& request) {
        ImportKind kind = kind_in(request);
        auto file = keep_upload(request, check_file_prefix, check_file_suffix, "The file could not be read.");
        return context.jobs.start("csv-check", [&context, pending, kind, file](Job& job) {
            job.phase("Reading the file");
            CsvTable table;
            {
                FileCleanup cleanup(file);
                table = parse_csv(csv_file_text(file_bytes(file)));
            }
            job.phase("Checking the rows");
            Store& store = context.stores.store();
            ImportCheck check = validate_import(store, kind, table, store.clock().now());
            Json view = check_view(kind, table, check);
            view["token"] = view["importLabel"] == "" ? "" : pending->keep(kind, std::move(check.valid));
            return answer_text(view);
        });
    });

    routes.job("POST", "/api/import/run/([^/]+)", [&context, pending](const http::Request& request) {
        const std::string& token = request.captures.at(0);
        auto checked = pending->take(token);
        if (!checked)
            throw Failure(std::string(gone_message), FailureKind::not_found);
        return context.jobs.start("csv-import", [&context, pending, checked](Job& job) {
            job.phase("Adding the records");
            std::string message;
            try {
                Store& store = context.stores.store();
                context.lease.with_edit_lease(
                    store, [&] { message = import_records(store, checked->kind, checked->records); });
            } catch (...) {
                pending->put_back(checked);
                throw;
            }
            return answer_text(Json{{"message", message}});
        });
    });
}

} // namespace brindle
