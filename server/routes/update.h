#pragma once

#include "server/event_hub.h"

namespace brindle {

class RouteTable;
class UpdateCheck;
struct UpdateNotice;

// The "update" event: a newer version, {"version","url"?}. Replayed to every new stream while there is one.
EventHub::Event update_event(const UpdateNotice& notice);

void add_update_routes(RouteTable& routes, const UpdateCheck& check);

} // namespace brindle
