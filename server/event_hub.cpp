/*
 * Keeps the open streams in a list and copies each published event into the queue of every one,
 * then calls that stream's wake function so that its reader comes to take the events. The hub's
 * mutex guards the list, the replay source and the hub's closed flag; each subscription's mutex
 * guards its queue and its own flag. Where both are needed the hub's is locked first, and a reader
 * in take locks only its own.
 */
#include "server/event_hub.h"

#include <algorithm>

namespace brindle {

namespace {
constexpr std::size_t most_queued_events = 256;
}

std::optional<std::vector<EventHub::Event>> EventHub::Subscription::take() {
    std::lock_guard lock(m_mutex);
    // A closed stream still hands over what was queued before it ended, and answers nothing only
    // after that. An empty list means that the stream is open with no events waiting.
    if (m_closed && m_events.empty())
        return std::nullopt;
    std::vector<Event> events(std::make_move_iterator(m_events.begin()),
                              std::make_move_iterator(m_events.end()));
    m_events.clear();
    return events;
}

void EventHub::end(Subscription& subscription) {
    {
        std::lock_guard lock(subscription.m_mutex);
        subscription.m_closed = true;
    }
    // Called after the queue's lock is released, so a wake function may take events at once. The
    // hub's mutex is still held by the callers, so it must not call back into the hub.
    subscription.m_wake();
}

void EventHub::replay(Replay source) {
    std::lock_guard lock(m_mutex);
    m_replay = std::move(source);
}

std::shared_ptr<EventHub::Subscription> EventHub::subscribe(const std::string& session,
                                                            std::function<void()> wake) {
    auto subscription = std::make_shared<Subscription>();
    subscription->m_session = session;
    subscription->m_wake = std::move(wake);
    std::lock_guard lock(m_mutex);
    // A stream that comes after close() is never listed or woken; its first take() tells it that
    // it has ended.
    if (m_closed) {
        subscription->m_closed = true;
        return subscription;
    }
    auto same_session = [&session](const auto& other) { return other->m_session == session; };
    if (static_cast<std::size_t>(std::count_if(m_subscriptions.begin(), m_subscriptions.end(),
                                               same_session)) >= most_streams_per_session) {
        auto oldest = std::find_if(m_subscriptions.begin(), m_subscriptions.end(), same_session);
        end(**oldest);
        m_subscriptions.erase(oldest);
    }
    // Nobody else can reach the new subscription yet, so its queue is filled without its lock and
    // without a wake call.
    if (m_replay)
        for (auto& event : m_replay())
            subscription->m_events.push_back(std::move(event));
    m_subscriptions.push_back(subscription);
    return subscription;
}

void EventHub::unsubscribe(const std::shared_ptr<Subscription>& subscription) {
    std::lock_guard lock(m_mutex);
    m_subscriptions.remove(subscription);
}

void EventHub::publish(const Event& event) {
    std::lock_guard lock(m_mutex);
    for (const auto& subscription : m_subscriptions) {
        {
            std::lock_guard queue_lock(subscription->m_mutex);
            // With 256 events waiting, the next one empties the queue and leaves a single summary
            // in its place.
            if (subscription->m_events.size() >= most_queued_events) {
                // What was dropped is summed up in one event: the store was replaced, or else the page
                // should fetch everything it shows again.
                bool replaced = std::any_of(subscription->m_events.begin(), subscription->m_events.end(),
                                            [](const Event& queued) { return queued.name == "replaced"; }) ||
                                event.name == "replaced";
                subscription->m_events.clear();
                subscription->m_events.push_back(Event{replaced ? "replaced" : "refresh", "{}"});
            } else {
                subscription->m_events.push_back(event);
            }
        }
        subscription->m_wake();
    }
}

void EventHub::close() {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    for (const auto& subscription : m_subscriptions)
        end(*subscription);
    m_subscriptions.clear();
}

std::string format_event(const EventHub::Event& event) {
    return "event: " + event.name + "\ndata: " + event.data + "\n\n";
}

} // namespace brindle
