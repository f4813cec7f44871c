#pragma once

#include "core/base/failure.h"
#include "core/base/job_board.h"
#include "core/media/receipt_image.h"
#include "core/store/value.h"
#include "server/http/http_server.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace brindle {

class StoreHost;
class EventHub;
class Preferences;
class EditLease;
class AuditLog;
class Scheduler;
class JobBoard;
class GoogleServices;
class SyncCoordinator;
class BackupDrive;
struct Api;

// What every route may use.
struct ApiContext {
    StoreHost& stores;
    EventHub& events;
    Preferences& preferences;
    EditLease& lease; // the process's one edit lease
    const ReceiptMaker& make_receipt_image;
    Scheduler& scheduler;   // short timed work of the server
    JobBoard& jobs;         // long operations the page follows
    GoogleServices& google; // the one transport, configuration and sign-in state of the server
    SyncCoordinator* sync;  // nullptr while the server has no Drive to sync through
};

// Declares the routes of the API. Each resource adds its own in server/routes/<resource>.cpp.
class RouteTable {
  public:
    using JsonHandler = std::function<Json(const http::Request&)>;

    // Uploads are written to files in `upload_directory` (the data directory).
    explicit RouteTable(http::Server& server, std::filesystem::path upload_directory = {})
        : m_server(server), m_upload_directory(std::move(upload_directory)) {}

    // A route answering JSON. A Failure becomes an error answer with its message and the status and
    // code of its kind; anything else a 500 with a generic message and a log line. No exception leaves
    // a route.
    void json(std::string_view method, const std::string& pattern, JsonHandler handler);

    // A file to download: its name (ASCII), content type and text. The answer carries
    // `Content-Disposition: attachment` with the name; failures are answered as json() answers them.
    struct Download {
        std::string name;
        std::string content_type;
        std::string body;
    };
    using DownloadHandler = std::function<Download(const http::Request&)>;
    void download(std::string_view method, const std::string& pattern, DownloadHandler handler);

    // The one mapping of failure kinds to answers.
    struct ErrorAnswer {
        int status;
        std::string_view code;
        bool operator==(const ErrorAnswer&) const = default;
    };
    static ErrorAnswer error_answer(FailureKind kind);
    // Lets the requests of one route carry bodies up to `bytes`; a larger one is refused (413) with
    // `message`.
    void body_limit(const std::string& pattern, std::size_t bytes, const std::string& message);
    // Makes the requests of one route uploads: their bodies, up to `bytes`, are written to a private
    // file in the upload directory as they arrive (http::Request::body_file); a larger one is refused
    // (413) with `message`.
    void upload(const std::string& pattern, std::size_t bytes, const std::string& message);
    const std::filesystem::path& upload_directory() const { return m_upload_directory; }
    // A route answering a response of its own (a file to save), with failures answered as json() does.
    using ResponseHandler = std::function<http::Response(const http::Request&)>;
    void response(std::string_view method, const std::string& pattern, ResponseHandler handler);
    // A route that starts a long operation on the job board: it answers 202 {"job": the new job's
    // state}, which the page then follows; failures before the job starts are answered as json() does.
    using JobHandler = std::function<JobState(const http::Request&)>;
    void job(std::string_view method, const std::string& pattern, JobHandler handler);
    // A GET route answering a file to save (server/downloads.h).
    void download(const std::string& pattern, ResponseHandler handler) {
        response("GET", pattern, std::move(handler));
    }
    void stream(const std::string& pattern, http::StreamHandler handler) {
        m_server.stream(pattern, std::move(handler));
    }

  private:
    http::Server& m_server;
    std::filesystem::path m_upload_directory;
};

// Refuses an editor's save or delete, before anything is written, unless no lease is needed now or the
// request carries a live ticket of the edit lease (the header `X-Brindle-Lease`).
void check_editor_lease(ApiContext& context, const http::Request& request);

// The text json() answers for `value`: what a job's work answers as its result.
std::string answer_text(const Json& value);

// Parses a request body as JSON; a body that is not JSON fails with a message for the user.
Json request_json(const http::Request& request);
// A text member of a request body; empty when the body has none or it is not text.
std::string text_in(const Json& body, std::string_view name);

void add_frame_routes(RouteTable& routes, ApiContext& context);
void add_store_routes(RouteTable& routes, ApiContext& context);
void add_event_routes(RouteTable& routes, ApiContext& context);
void add_log_routes(RouteTable& routes, ApiContext& context);
void add_settings_routes(RouteTable& routes, ApiContext& context);
void add_client_routes(RouteTable& routes, ApiContext& context);
void add_entry_routes(RouteTable& routes, ApiContext& context);
void add_lease_routes(RouteTable& routes, ApiContext& context);
void add_invoice_routes(RouteTable& routes, ApiContext& context);
void add_invoice_screen_routes(RouteTable& routes, ApiContext& context);
void add_expense_routes(RouteTable& routes, ApiContext& context);
void add_dashboard_routes(RouteTable& routes, ApiContext& context);
void add_report_routes(RouteTable& routes, ApiContext& context, AuditLog& audit);
void add_company_routes(RouteTable& routes, ApiContext& context);
void add_demo_routes(RouteTable& routes, ApiContext& context);
void add_csv_import_routes(RouteTable& routes, ApiContext& context);
void add_google_routes(RouteTable& routes, ApiContext& context);
void add_csv_export_routes(RouteTable& routes, ApiContext& context);
void add_audit_routes(RouteTable& routes, AuditLog& audit);
void add_backup_routes(RouteTable& routes, ApiContext& context, AuditLog& audit);
// `taken` is told of each upgrade marker taken.
void add_upgrade_routes(RouteTable& routes, ApiContext& context,
                        std::function<void(const Json& marker)> taken = nullptr);
// Backups in Drive, through `drive` (none: they answer "not connected").
void add_drive_backup_routes(RouteTable& routes, ApiContext& context, AuditLog& audit, BackupDrive* drive);
void start_upgrade_backup(ApiContext& context, AuditLog& audit, BackupDrive* drive, const Json& marker);
void add_sync_routes(RouteTable& routes, ApiContext& context);
void add_job_routes(RouteTable& routes, ApiContext& context);

} // namespace brindle
