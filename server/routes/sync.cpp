#include "server/routes/sync.h"

#include "core/domain/connection.h"
#include "core/format/utc_time.h"
#include "core/google/google_account.h"
#include "core/store/preferences.h"
#include "core/sync/sync_coordinator.h"
#include "core/sync/sync_line.h"
#include "server/api.h"
#include "server/store_host.h"

namespace brindle {

namespace {

Json sync_json(const SyncState& state) {
    Json json = sync_state_json(state);
    json["coordinator"] = true;
    return json;
}

Json no_sync_json() {
    return Json{{"status", "idle"}, {"coordinator", false}};
}

// The Connections screen's line, from what this device keeps of its last sync.
std::string line_of(ApiContext& context, Store& store) {
    auto synced = context.preferences.get(sync_preference::last_synced_at);
    std::optional<Instant> synced_at = synced ? parse_utc_time(*synced) : std::nullopt;
    return sync_line(context.preferences.get(sync_preference::baseline).value_or(""),
                     context.preferences.get(sync_preference::pushed_by), synced_at, store.clock().now());
}

} // namespace

EventHub::Event sync_event(const SyncState& state) {
    return {"sync", sync_json(state).dump()};
}

EventHub::Event no_sync_event() {
    return {"sync", no_sync_json().dump()};
}

// GET  /api/sync         the sync state {"status","error"?,"lastSyncedAt","keptCopy"?,"coordinator"}, with
//                        the Connections screen's "line" while an account is connected
// POST /api/sync/pull    "Sync now": 202 {"job"} of the pull (the one under way, when there is one)
// POST /api/sync/hidden  the page was hidden (a browser's visibilitychange): unsynced changes are pushed
void add_sync_routes(RouteTable& routes, ApiContext& context) {
    routes.json("GET", "/api/sync", [&context](const http::Request&) {
        Json answer = context.sync ? sync_json(context.sync->state()) : no_sync_json();
        Store& store = context.stores.store();
        if (is_google_connected(store))
            answer["line"] = line_of(context, store);
        return answer;
    });

    routes.job("POST", "/api/sync/pull", [&context](const http::Request&) {
        if (!context.sync)
            throw Failure(not_connected_message, FailureKind::invalid);
        return context.sync->pull_now();
    });

    routes.json("POST", "/api/sync/hidden", [&context](const http::Request&) {
        if (context.sync)
            context.sync->window_hidden();
        return Json::object();
    });
}

} // namespace brindle
