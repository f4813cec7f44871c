#include "server/api.h"
#include "server/event_hub.h"

namespace brindle {

namespace {
constexpr std::chrono::seconds heartbeat_interval{15};
}

// GET /api/events: server-sent events, "change" with the tables a commit wrote, "replaced" when the
// whole store was replaced, "refresh" when the stream fell far behind and "job" with a job's state; a comment
// line as heartbeat. A new stream opens with a "job" event for each job under way or lately ended. Streams
// are counted per session: the page's cookies name it.
void add_event_routes(RouteTable& routes, ApiContext& context) {
    routes.stream("/api/events", [&context](const http::Request& request, http::Wake wake) {
        auto subscription = context.events.subscribe(request.header("Cookie"), std::move(wake));
        http::Stream stream;
        stream.content_type = "text/event-stream";
        stream.opening = "retry: 1000\n: connected\n\n";
        // The replay goes out at once, before anything is published after it.
        if (auto replay = subscription->take())
            for (const auto& event : *replay)
                stream.opening += format_event(event);
        stream.heartbeat = ": heartbeat\n\n";
        stream.heartbeat_interval = heartbeat_interval;
        stream.pull = [subscription]() -> std::optional<std::string> {
            auto events = subscription->take();
            if (!events)
                return std::nullopt;
            std::string text;
            for (const auto& event : *events)
                text += format_event(event);
            return text;
        };
        stream.done = [&context, subscription] { context.events.unsubscribe(subscription); };
        return stream;
    });
}

} // namespace brindle
