#pragma once

#include "server/event_hub.h"

namespace brindle {

struct SyncState;
class RouteTable;
struct ApiContext;
class AuditLog;

// The "sync" event: the coordinator's state, and whether there is one (without one, the frame draws no
// strip and no banner).
EventHub::Event sync_event(const SyncState& state);
EventHub::Event no_sync_event();

// The routes restoring a copy a sync pull kept of this device's unsynced changes; added with the other
// whole-store restores.
void add_kept_copy_routes(RouteTable& routes, ApiContext& context, AuditLog& audit);

} // namespace brindle
