/*
 * Turns the query of the home screen into options and answers the view built from them at the
 * store clock's current time. The switches are read strictly, while the list of ids tolerates
 * gaps.
 */
#include "core/domain/dashboard.h"

#include "server/api.h"
#include "server/store_host.h"

namespace brindle {

namespace {

// "1" is on, "0" is off, absent is the screen's initial state.
bool switch_value(const http::Request& request, const char* name, bool initial) {
    auto value = request.query_value(name);
    if (!value)
        return initial;
    // Other texts, such as "true" or an empty one, are refused; the initial state stands in only
    // for an absent switch.
    if (*value == "1")
        return true;
    if (*value == "0")
        return false;
    throw Failure(std::string("The switch ") + name + " must be 0 or 1.");
}

// Client ids separated by commas.
std::vector<std::string> id_list(std::string_view text) {
    std::vector<std::string> ids;
    while (!text.empty()) {
        // Without a comma the position is npos and substr takes the rest. Empty pieces are
        // dropped, so "a,,b," gives a and b.
        auto comma = text.find(',');
        std::string_view id = text.substr(0, comma);
        if (!id.empty())
            ids.emplace_back(id);
        // Must leave before the prefix is removed: npos + 1 wraps to 0, which would remove nothing
        // and repeat the last id forever.
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return ids;
}

} // namespace

// GET /api/dashboard?cumulative=1&perClient=0&selected=id,id   the home screen
void add_dashboard_routes(RouteTable& routes, ApiContext& context) {
    routes.json("GET", "/api/dashboard", [&context](const http::Request& request) {
        DashboardOptions options;
        options.cumulative = switch_value(request, "cumulative", true);
        options.per_client = switch_value(request, "perClient", false);
        options.selected = id_list(request.query_value("selected").value_or(""));
        Store& store = context.stores.store();
        return dashboard_view(store, store.clock().now(), options);
    });
}

} // namespace brindle
