#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brindle {

// Fans events out to every open event stream. Each stream has its own queue; a stream that falls far
// behind is told to fetch everything again ("refresh") instead of being sent every change. One session (one browser) keeps at most
// a few streams: a new one closes its oldest, so forgotten tabs cannot pile up. A new stream first
// gets the replay: the events that tell it the state of work under way.
class EventHub {
  public:
    struct Event {
        std::string name;
        std::string data; // JSON text
    };

    static constexpr std::size_t most_streams_per_session = 8;

    class Subscription {
      public:
        // The events queued since the last call, in order; nothing once the stream is to end.
        std::optional<std::vector<Event>> take();

      private:
        friend class EventHub;
        std::mutex m_mutex;
        std::deque<Event> m_events;
        bool m_closed = false;
        std::string m_session;
        std::function<void()> m_wake;
    };

    using Replay = std::function<std::vector<Event>()>;
    // Where the replay comes from. It is asked while no event is published, so a new stream misses no
    // change between the replay and the events after it; it must not publish.
    void replay(Replay source);

    // `wake` is called, from any thread and without blocking, when events wait or the subscription ends.
    // The replay waits in the new subscription's queue.
    std::shared_ptr<Subscription> subscribe(const std::string& session, std::function<void()> wake);
    void unsubscribe(const std::shared_ptr<Subscription>& subscription);
    void publish(const Event& event);
    // Ends every stream (the server is stopping).
    void close();

  private:
    static void end(Subscription& subscription);

    std::mutex m_mutex;
    std::list<std::shared_ptr<Subscription>> m_subscriptions; // oldest first
    Replay m_replay;
    bool m_closed = false;
};

// The text of one server-sent event.
std::string format_event(const EventHub::Event& event);

} // namespace brindle
