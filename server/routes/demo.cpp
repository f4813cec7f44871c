#include "core/domain/demo_data.h"
#include "core/domain/store_reset.h"
#include "core/sync/edit_lease.h"
#include "server/api.h"
#include "server/store_host.h"

namespace brindle {

namespace {

// The typed confirmation must be the word exactly: no blanks around it, capitals only.
void require_confirmation(const http::Request& request, std::string_view word) {
    Json body = request_json(request);
    auto typed = body.is_object() ? body.find("confirm") : body.end();
    if (typed == body.end() || !typed->is_string() || typed->get<std::string>() != word)
        throw Failure("Type " + std::string(word) + " to confirm.", FailureKind::invalid);
}

} // namespace

// POST /api/demo-data {"confirm": "DEMO"}   replaces the business data with the demonstration business
// POST /api/reset     {"confirm": "RESET"}  erases the business data; the store is as on first start
// Neither touches the Google connection, the audit log, snapshots or device preferences.
void add_demo_routes(RouteTable& routes, ApiContext& context) {
    routes.json("POST", "/api/demo-data", [&context](const http::Request& request) {
        require_confirmation(request, demo_confirmation);
        Store& store = context.stores.store();
        context.lease.with_edit_lease(store, [&] { load_demo_data(store); });
        return Json::object();
    });

    routes.json("POST", "/api/reset", [&context](const http::Request& request) {
        require_confirmation(request, reset_confirmation);
        Store& store = context.stores.store();
        context.lease.with_edit_lease(store, [&] { reset_database(store); });
        return Json::object();
    });
}

} // namespace brindle
