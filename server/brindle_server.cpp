#include "server/brindle_server.h"

#include "core/audit/audit_log.h"
#include "core/base/job_board.h"
#include "core/base/log.h"
#include "core/base/scheduler.h"
#include "core/base/uuid.h"
#include "core/google/drive_client.h"
#include "core/google/google_account.h"
#include "core/google/google_services.h"
#include "core/google/token_vault.h"
#include "core/store/data_directory.h"
#include "core/store/preferences.h"
#include "core/sync/edit_lease.h"
#include "core/sync/sync_coordinator.h"
#include "server/access_guard.h"
#include "server/api.h"
#include "server/assets.h"
#include "server/event_hub.h"
#include "server/job_events.h"
#include "server/routes/calendar.h"
#include "server/routes/frame.h"
#include "server/routes/sync.h"
#include "server/routes/update.h"
#include "server/store_host.h"
#include "server/store_safety.h"
#include "server/update_check.h"

#include <malloc.h>

namespace brindle {

namespace {

// A view over a year of records builds and frees several megabytes of small values, each request on
// whichever worker thread takes it. By default the allocator hands freed memory back to the system as
// soon as a few hundred kilobytes are free, so the next such view grows its arena again page by page,
// which took a third of a report's time. Freed memory is kept up to a bound instead.
void keep_freed_memory_for_views() {
    constexpr int kept_bytes = 32 * 1024 * 1024;
    constexpr int mapped_from_bytes = 4 * 1024 * 1024; // larger blocks are mapped, and unmapped when freed
    mallopt(M_TRIM_THRESHOLD, kept_bytes);
    mallopt(M_MMAP_THRESHOLD, mapped_from_bytes);
}

Json change_event_data(const Change& change) {
    Json tables = Json::array();
    for (const auto& table : change.tables)
        tables.push_back(table);
    return Json{{"tables", tables}};
}

// The page learns the stored theme from its own <html> tag, so its first paint has the right palette.
void apply_theme(std::string& page, const std::string& theme) {
    const std::string placeholder = "data-theme-preference=\"system\"";
    if (auto at = page.find(placeholder); at != std::string::npos)
        page.replace(at, placeholder.size(), "data-theme-preference=\"" + theme + "\"");
}

std::shared_ptr<HttpTransport> google_transport(const ServerOptions& options) {
    return options.google_transport ? options.google_transport : std::make_shared<CurlTransport>();
}

// The server's own answers, in the error shape every screen reads. None carries internal detail.
http::Response server_error(int status) {
    switch (status) {
    case 404:
        return error_response(404, "not_found", "There is no such request.");
    case 413:
        return error_response(413, "too_large", "This request is too large.");
    case 431:
        return error_response(431, "too_large", "This request's headers are too large.");
    case 500:
        return error_response(500, "internal", "Something went wrong. Please try again.");
    default:
        return error_response(status, "bad_request", "The request could not be read.");
    }
}

// The largest real request is an expense with its receipt photo: a JPEG at most 1200 pixels wide at
// quality 0.7, sent as a base64 data URL (a third larger). Even a receipt many screens long stays
// well under 16 MiB; anything larger is refused from its headers, before it is read.
http::Limits request_limits() {
    http::Limits limits;
    limits.body_bytes = 16 * 1024 * 1024;
    return limits;
}

constexpr std::chrono::seconds lease_sweep_interval{15};

// The Drive that sync goes through: the options' own (tests), else Drive itself with the connected
// account's token, asked afresh for each request.
std::shared_ptr<SyncDrive> sync_drive(const ServerOptions& options, GoogleServices& google,
                                      StoreHost& stores) {
    if (options.sync_drive)
        return options.sync_drive;
    return std::make_shared<DriveClient>(google.shared_transport(), google.config(), [&google, &stores] {
        Store& store = stores.store();
        SecretServiceVault vault(store.file().parent_path());
        return GoogleAccount(google, store, vault).require_access_token();
    });
}

} // namespace

struct BrindleServer::Impl {
    Impl(ServerOptions server_options, const Clock& clock)
        : options(std::move(server_options)), preferences(preferences_file(this->options.data_directory)),
          stores(store_file(this->options.data_directory), clock,
                 [this](const Change& change) {
                     if (sync)
                         sync->store_changed(change);
                     if (change.store_replaced)
                         events.publish({"replaced", "{}"});
                     else
                         events.publish({"change", change_event_data(change).dump()});
                 }),
          lease(clock, this->options.lease_provider),
          google(google_transport(this->options), google_config(),
                 [this](std::function<void()> task) { scheduler.post(std::move(task)); }),
          context{stores,    events, preferences, lease,  options.make_receipt_image,
                  scheduler, jobs,   google,      nullptr},
          audit(audit_store_file(this->options.data_directory), clock),
          safety(this->options.data_directory, preferences, audit, clock, scheduler) {
        if (auto drive = sync_drive(options, google, stores)) {
            sync = std::make_unique<SyncCoordinator>(
                SyncCoordinator::Services{*drive, [this]() -> Store& { return stores.store(); }, preferences,
                                          audit, lease, scheduler, ticker, jobs, clock,
                                          options.data_directory},
                options.device_label, [this](const SyncState& state) { events.publish(sync_event(state)); });
            drive_in_use = std::move(drive);
            context.sync = sync.get();
            if (!options.lease_provider)
                lease.set_provider(sync.get());
            stores.when_opened([this] { sync->start(); });
        }
        events.replay([this] {
            std::vector<EventHub::Event> replay;
            replay.push_back(sync ? sync_event(sync->state()) : no_sync_event());
            for (const auto& state : jobs.current())
                replay.push_back(job_event(state));
            if (auto notice = update.notice())
                replay.push_back(update_event(*notice));
            return replay;
        });
    }

    http::Response serve_asset(const http::Request& request) {
        auto asset = find_asset(request.path);
        if (!asset)
            return error_response(404, "not_found", "Not found.");
        http::Response response{200, asset->content_type, std::move(asset->body), {}};
        if (asset->path == "/index.html") {
            apply_theme(response.body, preferences.theme());
            auto cookie = guard->session_cookie_for(request);
            if (cookie) {
                response.headers.emplace_back("Set-Cookie", *cookie);
                response.headers.emplace_back("Referrer-Policy", "no-referrer");
            }
            if (safety.upgrading())
                StoreSafety::show_upgrade_overlay(response.body);
            else if (cookie || guard->signed_in(request)) {
                write_first_frame(response.body, context);
                write_first_view(response.body, request.path, context);
            }
            response.headers.emplace_back("Cache-Control", "no-store");
        } else if (asset->path.starts_with("/assets/")) {
            response.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
        }
        return response;
    }

    ServerOptions options;
    EventHub events;
    Preferences preferences;
    StoreHost stores;
    EditLease lease;
    GoogleServices google;
    ApiContext context;
    AuditLog audit;
    // After what jobs and timers use, so that they end before it goes; BrindleServer::stop() stops
    // them first.
    SteadyTicker ticker;
    Scheduler scheduler{ticker};
    JobBoard jobs{[this](const JobState& state) { events.publish(job_event(state)); }};
    std::shared_ptr<SyncDrive> drive_in_use;
    std::unique_ptr<SyncCoordinator> sync; // none without a Drive to sync through
    UpdateCheck update{{configured_update_address(), BRINDLE_VERSION, google.shared_transport()},
                       ticker,
                       [this](const UpdateNotice& notice) { events.publish(update_event(notice)); }};
    http::Server http{request_limits()};
    std::unique_ptr<AccessGuard> guard;
    int port = 0;
    // Last, so that the work it runs ends before anything it uses goes.
    StoreSafety safety;
};

BrindleServer::BrindleServer(ServerOptions options, const Clock& clock)
    : m_impl(std::make_unique<Impl>(std::move(options), clock)) {}

BrindleServer::~BrindleServer() = default;

int BrindleServer::start() {
    auto& impl = *m_impl;
    keep_freed_memory_for_views();
    // The store is created private before SQLite opens it; should that fail, opening the store fails
    // too and the page shows why.
    std::error_code error;
    create_private_directory(impl.options.data_directory, error);
    if (!error)
        make_private_file(store_file(impl.options.data_directory), error);
    if (error)
        log_line("Brindle could not make its data directory private: " + error.message());
    impl.safety.open_store(impl.stores);
    // An editor that went away without giving its ticket back (a closed tab) holds the lease until its
    // ticket expires; the sweep then gives it back.
    impl.scheduler.every(lease_sweep_interval, [&impl] { impl.lease.sweep(); });
    impl.update.start(impl.scheduler);
    impl.port = impl.http.bind("127.0.0.1", impl.options.port);
    impl.guard = std::make_unique<AccessGuard>(random_hex(32), impl.port);
    impl.http.guard([&impl](const http::Request& request) { return impl.guard->check(request); });
    impl.http.errors(server_error);
    // No page of Brindle may be framed: a page on another local port could otherwise show it signed in.
    impl.http.default_header("Content-Security-Policy", "frame-ancestors 'none'");
    impl.http.default_header("X-Frame-Options", "DENY");
    impl.http.default_header("X-Content-Type-Options", "nosniff");

    RouteTable routes(impl.http, impl.options.data_directory);
    add_frame_routes(routes, impl.context);
    add_store_routes(routes, impl.context);
    add_event_routes(routes, impl.context);
    add_log_routes(routes, impl.context);
    add_settings_routes(routes, impl.context);
    add_client_routes(routes, impl.context);
    add_entry_routes(routes, impl.context);
    add_lease_routes(routes, impl.context);
    add_invoice_routes(routes, impl.context);
    add_invoice_screen_routes(routes, impl.context);
    add_expense_routes(routes, impl.context);
    add_dashboard_routes(routes, impl.context);
    add_report_routes(routes, impl.context, impl.audit);
    add_company_routes(routes, impl.context);
    add_demo_routes(routes, impl.context);
    add_csv_import_routes(routes, impl.context);
    add_google_routes(routes, impl.context);
    add_calendar_routes(routes, impl.context);
    add_csv_export_routes(routes, impl.context);
    add_audit_routes(routes, impl.audit);
    add_backup_routes(routes, impl.context, impl.audit);
    auto* backup_drive = dynamic_cast<BackupDrive*>(impl.drive_in_use.get());
    add_upgrade_routes(routes, impl.context, [&impl, backup_drive](const Json& marker) {
        start_upgrade_backup(impl.context, impl.audit, backup_drive, marker);
    });
    add_drive_backup_routes(routes, impl.context, impl.audit, backup_drive);
    add_sync_routes(routes, impl.context);
    add_job_routes(routes, impl.context);
    add_update_routes(routes, impl.update);

    auto unknown = [](const http::Request&) { return server_error(404); };
    for (auto method : {"GET", "POST", "PUT", "PATCH", "DELETE"})
        impl.http.route(method, "/api/.*", unknown);
    impl.http.route("GET", ".*", [&impl](const http::Request& request) { return impl.serve_asset(request); });
    return impl.port;
}

std::string BrindleServer::address() const {
    return "http://127.0.0.1:" + std::to_string(m_impl->port) + "/?token=" + m_impl->guard->token();
}

void BrindleServer::run() {
    m_impl->http.run();
}

// Long-lived work ends before what it uses goes.
void BrindleServer::window_hidden() {
    if (m_impl->sync)
        m_impl->sync->window_hidden();
}

void BrindleServer::stop() {
    if (m_impl->sync)
        m_impl->sync->stop();
    m_impl->update.stop();
    m_impl->jobs.stop();
    m_impl->scheduler.stop();
    m_impl->safety.stop();
    m_impl->events.close();
    m_impl->http.stop();
}

} // namespace brindle
