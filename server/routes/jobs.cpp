#include "core/base/job_board.h"
#include "server/api.h"
#include "server/job_events.h"

namespace brindle {

// GET /api/jobs/{id}: the job's state, as its "job" events carry it, for a page that missed its end.
void add_job_routes(RouteTable& routes, ApiContext& context) {
    routes.json("GET", "/api/jobs/([^/]+)", [&context](const http::Request& request) {
        auto state = context.jobs.find(request.captures.at(0));
        if (!state)
            throw Failure("This operation is no longer known.", FailureKind::not_found);
        return job_state_json(*state);
    });
}

} // namespace brindle
