#include "server/brindle_server.h"

#include "core/base/uuid.h"
#include "core/store/data_directory.h"
#include "core/store/preferences.h"
#include "core/sync/edit_lease.h"
#include "server/access_guard.h"
#include "server/api.h"
#include "server/assets.h"
#include "server/event_hub.h"
#include "server/routes/frame.h"
#include "server/store_host.h"

namespace brindle {

namespace {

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

} // namespace

struct BrindleServer::Impl {
    Impl(ServerOptions options, const Clock& clock)
        : options(std::move(options)), preferences(preferences_file(this->options.data_directory)),
          stores(store_file(this->options.data_directory), clock,
                 [this](const Change& change) {
                     if (change.store_replaced)
                         events.publish({"reload", "{}"});
                     else
                         events.publish({"change", change_event_data(change).dump()});
                 }),
          context{stores, events, preferences, lease} {}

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
            if (cookie || guard->signed_in(request))
                write_first_frame(response.body, context);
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
    // No lease provider yet: editing needs no lease until the sync coordinator supplies one.
    EditLease lease;
    ApiContext context;
    http::Server http;
    std::unique_ptr<AccessGuard> guard;
    int port = 0;
};

BrindleServer::BrindleServer(ServerOptions options, const Clock& clock)
    : m_impl(std::make_unique<Impl>(std::move(options), clock)) {}

BrindleServer::~BrindleServer() = default;

int BrindleServer::start() {
    auto& impl = *m_impl;
    impl.stores.open();
    impl.port = impl.http.bind("127.0.0.1", impl.options.port);
    impl.guard = std::make_unique<AccessGuard>(random_hex(32), impl.port);
    impl.http.guard([&impl](const http::Request& request) { return impl.guard->check(request); });

    RouteTable routes(impl.http);
    add_frame_routes(routes, impl.context);
    add_store_routes(routes, impl.context);
    add_event_routes(routes, impl.context);
    add_log_routes(routes, impl.context);
    add_settings_routes(routes, impl.context);
    add_client_routes(routes, impl.context);
    add_entry_routes(routes, impl.context);
    add_lease_routes(routes, impl.context);

    auto unknown = [](const http::Request&) {
        return error_response(404, "not_found", "There is no such request.");
    };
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

void BrindleServer::stop() {
    m_impl->events.close();
    m_impl->http.stop();
}

} // namespace brindle
