#include "server/routes/frame.h"

#include "core/domain/company_profile.h"
#include "core/domain/connection.h"
#include "core/domain/dashboard.h"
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
        if (auto logo = drawable_logo(*profile))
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

void write_first_view(std::string& page, std::string_view page_path, ApiContext& context) {
    if (page_path != "/" && page_path != "/dashboard")
        return;
    try {
        Store& store = context.stores.store();
        // The dashboard's first request, with the switches as the screen starts.
        Json first{{"path", "/api/dashboard?cumulative=1&perClient=0"},
                   {"answer", dashboard_view(store, store.clock().now(), DashboardOptions{})}};
        fill_json_script(page, "first-view", first.dump());
    } catch (const std::exception&) {
        // The screen asks for its view instead, and shows why it cannot have it.
    }
}

// GET /api/frame: what the frame around every screen shows, and whether a Google account is connected
// (so that an editor knows at once whether it needs the edit lease).
void add_frame_routes(RouteTable& routes, ApiContext& context) {
    routes.json("GET", "/api/frame", [&context](const http::Request&) { return frame_view(context); });
}

} // namespace brindle
