#include "core/store/pre_upgrade.h"
#include "server/api.h"

namespace brindle {

// POST /api/upgrade/marker: takes the marker a schema upgrade left, once the first screen is drawn;
// {"marker": null} when there is none.
void add_upgrade_routes(RouteTable& routes, ApiContext& context, std::function<void(const Json&)> taken) {
    routes.json("POST", "/api/upgrade/marker", [&context, taken](const http::Request&) {
        auto marker = take_upgrade_marker(context.preferences);
        if (marker && taken)
            taken(*marker);
        return Json{{"marker", marker ? *marker : Json(nullptr)}};
    });
}

} // namespace brindle
