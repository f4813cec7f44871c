#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace brindle {

// What a committed write changed: the tables it wrote, or the whole store when it was replaced.
struct Change {
    std::set<std::string> tables;
    bool store_replaced = false;
};

// Tells every listener about each committed change, after the commit and outside any lock of the store.
class ChangeFeed {
  public:
    using Listener = std::function<void(const Change&)>;

    int subscribe(Listener listener);
    void unsubscribe(int id);
    void publish(const Change& change);

  private:
    std::mutex m_mutex;
    std::map<int, Listener> m_listeners;
    int m_next_id = 1;
};

} // namespace brindle
