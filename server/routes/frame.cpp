#include "server/routes/frame.h"

#include "core/domain/connection.h"
#include "core/store/store.h"
#include "server/assets.h"
#include "server/store_host.h"

namespace brindle {

Json frame_view(ApiContext& context) {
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
}

void write_first_frame(std::string& page, ApiContext& context) {
    try {
        fill_json_script(page, "first-frame", frame_view(context).dump());
    } catch (const std::exception&) {
        // The page asks GET /api/frame instead, which answers the reason.
    }
}

// GET /api/frame: what the frame around every screen shows, and whether a Google account is connected
// (so that an editor knows at once whether it needs the edit lease).
void add_frame_routes(RouteTable& routes, ApiContext& context) {
    routes.json("GET", "/api/frame", [&context](const http::Request&) { return frame_view(context); });
}

} // namespace brindle
