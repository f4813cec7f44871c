#pragma once

#include "server/event_hub.h"

namespace brindle {

struct SyncState;

// The "sync" event: the coordinator's state, and whether there is one (without one, the frame draws no
// strip and no banner).
EventHub::Event sync_event(const SyncState& state);
EventHub::Event no_sync_event();

} // namespace brindle
