#include "server/api.h"
#include "server/event_hub.h"

namespace brindle {

namespace {
constexpr std::chrono::seconds heartbeat_interval{15};
}

// GET /api/events: server-sent events, "change" with the tables a commit wrote and "reload" when the
// whole store was replaced; a comment line as heartbeat.
void add_event_routes(RouteTable& routes, ApiContext& context) {
    routes.stream("/api/events", [&context](const http::Request&) {
        auto subscription = context.events.subscribe();
        http::Stream stream;
        stream.content_type = "text/event-stream";
        auto opened = std::make_shared<bool>(false);
        stream.next = [subscription, opened](const std::function<bool(std::string_view)>& write) {
            if (!*opened) {
                *opened = true;
                return write("retry: 1000\n: connected\n\n");
            }
            if (subscription->closed())
                return false;
            auto event = subscription->next(heartbeat_interval);
            if (!event)
                return !subscription->closed() && write(": heartbeat\n\n");
            return write(format_event(*event));
        };
        stream.done = [&context, subscription] { context.events.unsubscribe(subscription); };
        return stream;
    });
}

} // namespace brindle
