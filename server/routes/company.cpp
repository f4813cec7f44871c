#include "core/domain/company_profile.h"
#include "server/api.h"
#include "server/store_host.h"

namespace brindle {

// GET /api/company   the company profile screen's working copy with its defaults, the stored logo and
//                    the logo limit {"bytes","message"}
// PUT /api/company   the working copy's fields and "logoDataUrl" -> {}; 400 "invalid" with the reason
//                    (a logo over the limit or not an image)
void add_company_routes(RouteTable& routes, ApiContext& context) {
    routes.json("GET", "/api/company",
                [&context](const http::Request&) { return company_profile_view(context.stores.store()); });

    routes.json("PUT", "/api/company", [&context](const http::Request& request) {
        check_editor_lease(context, request);
        save_company_profile(context.stores.store(), request_json(request));
        return Json::object();
    });
}

} // namespace brindle
