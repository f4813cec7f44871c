#include "core/domain/connection.h"
#include "core/sync/edit_lease.h"
#include "server/api.h"
#include "server/store_host.h"

namespace brindle {

// GET  /api/connection     {"connected"}: whether a Google account is connected
// POST /api/lease/acquire  {"result": "skipped" | "acquired" | "held-by-other"}; a failure to get the
//                          lease is an error answer with the text the gate shows
// POST /api/lease/release  {}: gives the lease back when this device holds it
void add_lease_routes(RouteTable& routes, ApiContext& context) {
    routes.json("GET", "/api/connection", [&context](const http::Request&) {
        return Json{{"connected", is_google_connected(context.stores.store())}};
    });

    routes.json("POST", "/api/lease/acquire", [&context](const http::Request&) {
        return Json{{"result", lease_answer_name(context.lease.acquire(context.stores.store()))}};
    });

    routes.json("POST", "/api/lease/release", [&context](const http::Request&) {
        context.lease.release();
        return Json::object();
    });
}

} // namespace brindle
