#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace brindle {

// Fans events out to every open event stream. Each stream has its own queue; a stream that falls far
// behind is told to reload instead of being sent every change.
class EventHub {
  public:
    struct Event {
        std::string name;
        std::string data; // JSON text
    };

    class Subscription {
      public:
        // The next event, or nothing when `wait` passed without one. Answers "closed" once the hub closed.
        std::optional<Event> next(std::chrono::milliseconds wait);
        bool closed() const;

      private:
        friend class EventHub;
        mutable std::mutex m_mutex;
        std::condition_variable m_ready;
        std::deque<Event> m_events;
        bool m_closed = false;
    };

    std::shared_ptr<Subscription> subscribe();
    void unsubscribe(const std::shared_ptr<Subscription>& subscription);
    void publish(const Event& event);
    // Ends every stream (the server is stopping).
    void close();

  private:
    std::mutex m_mutex;
    std::set<std::shared_ptr<Subscription>> m_subscriptions;
    bool m_closed = false;
};

// The text of one server-sent event.
std::string format_event(const EventHub::Event& event);

} // namespace brindle
