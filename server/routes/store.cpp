#include "server/api.h"
#include "server/store_host.h"

namespace brindle {

// POST /api/store/open: tries again to open the store after a failure.
void add_store_routes(RouteTable& routes, ApiContext& context) {
    routes.json("POST", "/api/store/open", [&context](const http::Request&) {
        if (auto failure = context.stores.open())
            throw Failure(*failure, FailureKind::unavailable);
        return Json::object();
    });
}

} // namespace brindle
