#include "server/routes/sync.h"

#include "core/audit/audit_log.h"
#include "core/audit/audit_view.h"
#include "core/domain/connection.h"
#include "core/exchange/backup.h"
#include "core/format/utc_time.h"
#include "core/google/google_account.h"
#include "core/store/preferences.h"
#include "core/sync/edit_lease.h"
#include "core/sync/sync_coordinator.h"
#include "core/sync/sync_line.h"
#include "server/api.h"
#include "server/store_host.h"

#include <filesystem>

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

// GET  /api/sync/kept-copies        the copies kept before a sync pull, newest first:
//                                   {"copies":[{"name","date","size"}]}
// POST /api/sync/kept-copy/restore  {"name", "confirm": "RESTORE"} -> 202 {"job"}: a job "restore" keeps a
//                                   safety copy of the current store, then replaces it with the kept copy
//                                   under the edit lease (progress in bytes), and ends with {"counts"};
//                                   every open window hears "replaced"
void add_kept_copy_routes(RouteTable& routes, ApiContext& context, AuditLog& audit) {
    routes.json("GET", "/api/sync/kept-copies", [&context](const http::Request&) {
        Json copies = Json::array();
        for (const auto& copy : list_kept_copies(context.stores.store().file().parent_path()))
            copies.push_back(Json{{"name", copy.name}, {"date", copy.date}, {"size", copy.size}});
        return Json{{"copies", copies}};
    });

    routes.job("POST", "/api/sync/kept-copy/restore", [&context, &audit](const http::Request& request) {
        Json body = request_json(request);
        auto confirm = body.find("confirm");
        if (confirm == body.end() || !confirm->is_string() || confirm->get<std::string>() != "RESTORE")
            throw Failure("Type RESTORE to confirm.", FailureKind::invalid);
        auto given = body.find("name");
        std::string name = given != body.end() && given->is_string() ? given->get<std::string>() : "";
        // Refused at once, before a job starts, when the name is not a kept copy's.
        if (!is_kept_copy_name(name))
            throw Failure("This is not a copy kept before a sync.", FailureKind::invalid);
        return context.jobs.start("restore", [&context, &audit, name](Job& job) {
            Store& store = context.stores.store();
            KeptCopyProgress progress;
            progress.step = [&job](std::string_view step) { job.phase(std::string(step)); };
            progress.read = [&job](std::uint64_t read, std::uint64_t total) {
                if (job.cancelled())
                    throw Failure("The restore was stopped.");
                job.progress(static_cast<std::int64_t>(read), static_cast<std::int64_t>(total));
            };
            job.unit("bytes");
            KeptCopyRestore restored;
            context.lease.with_edit_lease(store, [&] {
                restored = restore_from_kept_copy(store, store.file().parent_path(), name,
                                                  store.clock().now(), progress);
            });
            Json detail{{"keptCopy", name},
                        {"safetyCopy", restored.outcome.safety_copy.filename().string()},
                        {"schemaVersion", restored.preview.schema_version}};
            for (const auto& [key, value] : restored.outcome.counts.items())
                detail[key] = value;
            audit.append(audit_action::restore_from_kept_copy, actor_user, detail);
            return answer_text(Json{{"counts", restored.outcome.counts}});
        });
    });
}

} // namespace brindle
