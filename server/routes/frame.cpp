#include "core/domain/connection.h"
#include "core/store/store.h"
#include "server/api.h"
#include "server/store_host.h"

namespace brindle {

// GET /api/frame: what the frame around every screen shows, and whether a Google account is connected
// (so that an editor knows at once whether it needs the edit lease).
void add_frame_routes(RouteTable& routes, ApiContext& context) {
    routes.json("GET", "/api/frame", [&context](const http::Request&) {
        auto profile = context.stores.store().get("companyProfile", 1);
        Json frame = Json::object();
        frame["version"] = BRINDLE_VERSION;
        frame["companyName"] = "";
        frame["googleConnected"] = is_google_connected(context.stores.store());
        if (profile) {
            if (auto name = profile->find("name"); name != profile->end() && name->is_string())
                frame["companyName"] = *name;
            if (auto logo = profile->find("logoDataUrl"); logo != profile->end() && logo->is_string())
                frame["logoDataUrl"] = *logo;
        }
        return frame;
    });
}

} // namespace brindle
