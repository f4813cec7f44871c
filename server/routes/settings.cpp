#include "core/store/seeding.h"
#include "core/store/store.h"
#include "server/api.h"
#include "server/store_host.h"

namespace brindle {

// PUT /api/settings/detailed-entry-status {"value": bool}: shows invoice statuses on log entries.
void add_settings_routes(RouteTable& routes, ApiContext& context) {
    routes.json("PUT", "/api/settings/detailed-entry-status", [&context](const http::Request& request) {
        Json body = request_json(request);
        auto value = body.find("value");
        if (value == body.end() || !value->is_boolean())
            throw Failure("Detailed entry status must be on or off.");
        Store& store = context.stores.store();
        ensure_settings(store);
        store.update("settings", 1, Json{{"detailedEntryStatus", value->get<bool>()}});
        return Json::object();
    });
}

} // namespace brindle
