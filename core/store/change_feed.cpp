/*
 * Hands each published change to the listeners subscribed at that moment, in the order of their
 * ids.
 */
#include "core/store/change_feed.h"

#include <vector>

namespace brindle {

int ChangeFeed::subscribe(Listener listener) {
    std::lock_guard lock(m_mutex);
    int id = m_next_id++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void ChangeFeed::unsubscribe(int id) {
    std::lock_guard lock(m_mutex);
    m_listeners.erase(id);
}

void ChangeFeed::publish(const Change& change) {
    // Copied under the lock but called after it is released, so a listener can itself subscribe or
    // unsubscribe without deadlock.
    std::vector<Listener> listeners;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [id, listener] : m_listeners)
            listeners.push_back(listener);
    }
    for (const auto& listener : listeners)
        listener(change);
}

} // namespace brindle
