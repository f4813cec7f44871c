#include "server/event_hub.h"

namespace brindle {

namespace {
constexpr std::size_t most_queued_events = 256;
}

std::optional<EventHub::Event> EventHub::Subscription::next(std::chrono::milliseconds wait) {
    std::unique_lock lock(m_mutex);
    m_ready.wait_for(lock, wait, [this] { return m_closed || !m_events.empty(); });
    if (m_events.empty())
        return std::nullopt;
    Event event = std::move(m_events.front());
    m_events.pop_front();
    return event;
}

bool EventHub::Subscription::closed() const {
    std::lock_guard lock(m_mutex);
    return m_closed && m_events.empty();
}

std::shared_ptr<EventHub::Subscription> EventHub::subscribe() {
    auto subscription = std::make_shared<Subscription>();
    std::lock_guard lock(m_mutex);
    if (m_closed)
        subscription->m_closed = true;
    else
        m_subscriptions.insert(subscription);
    return subscription;
}

void EventHub::unsubscribe(const std::shared_ptr<Subscription>& subscription) {
    std::lock_guard lock(m_mutex);
    m_subscriptions.erase(subscription);
}

void EventHub::publish(const Event& event) {
    std::lock_guard lock(m_mutex);
    for (const auto& subscription : m_subscriptions) {
        {
            std::lock_guard queue_lock(subscription->m_mutex);
            if (subscription->m_events.size() >= most_queued_events) {
                subscription->m_events.clear();
                subscription->m_events.push_back(Event{"reload", "{}"});
            } else {
                subscription->m_events.push_back(event);
            }
        }
        subscription->m_ready.notify_one();
    }
}

void EventHub::close() {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    for (const auto& subscription : m_subscriptions) {
        {
            std::lock_guard queue_lock(subscription->m_mutex);
            subscription->m_closed = true;
        }
        subscription->m_ready.notify_all();
    }
    m_subscriptions.clear();
}

std::string format_event(const EventHub::Event& event) {
    return "event: " + event.name + "\ndata: " + event.data + "\n\n";
}

} // namespace brindle
