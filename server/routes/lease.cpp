#include "core/domain/connection.h"
#include "core/sync/edit_lease.h"
#include "server/api.h"
#include "server/store_host.h"

namespace brindle {

// GET  /api/connection              {"connected"}: whether a Google account is connected
// POST /api/lease/acquire           {"result": "skipped" | "acquired" | "held-by-other", "ticket"}: the
//                                   ticket only with "acquired"; a failure to get the lease is an error
//                                   answer with the text the gate shows
// POST /api/lease/renew {"ticket"}  {"live"}: keeps the ticket alive; false when it has ended and the
//                                   editor must acquire again
// POST /api/lease/release {"ticket"} {}: returns the ticket; the lease is given back once none is out
// An editor's saves carry its ticket in the header X-Brindle-Lease (check_editor_lease).
void add_lease_routes(RouteTable& routes, ApiContext& context) {
    routes.json("GET", "/api/connection", [&context](const http::Request&) {
        return Json{{"connected", is_google_connected(context.stores.store())}};
    });

    routes.json("POST", "/api/lease/acquire", [&context](const http::Request&) {
        EditLease::Grant grant = context.lease.acquire(context.stores.store());
        Json answer{{"result", lease_answer_name(grant.answer)}};
        if (!grant.ticket.empty())
            answer["ticket"] = grant.ticket;
        return answer;
    });

    routes.json("POST", "/api/lease/renew", [&context](const http::Request& request) {
        return Json{{"live", context.lease.renew(text_in(request_json(request), "ticket"))}};
    });

    routes.json("POST", "/api/lease/release", [&context](const http::Request& request) {
        context.lease.release(text_in(request_json(request), "ticket"));
        return Json::object();
    });
}

} // namespace brindle
