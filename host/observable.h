#pragma once

#include <functional>
#include <map>
#include <utility>

namespace brindle {

// A value that tells its observers when it changes. Used on one thread only (the host's main
// thread); an observable must outlive the subscriptions made on it.
template <typename T> class Observable {
  public:
    using Observer = std::function<void(const T&)>;

    // Ends the observation when destroyed.
    class Subscription {
      public:
        Subscription() = default;
        Subscription(Observable* owner, int id) : m_owner(owner), m_id(id) {}
        Subscription(Subscription&& other) noexcept
            : m_owner(std::exchange(other.m_owner, nullptr)), m_id(other.m_id) {}
        Subscription& operator=(Subscription&& other) noexcept {
            reset();
            m_owner = std::exchange(other.m_owner, nullptr);
            m_id = other.m_id;
            return *this;
        }
        ~Subscription() { reset(); }

        void reset() {
            if (m_owner)
                m_owner->m_observers.erase(m_id);
            m_owner = nullptr;
        }

      private:
        Observable* m_owner = nullptr;
        int m_id = 0;
    };

    explicit Observable(T initial) : m_value(std::move(initial)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& value() const { return m_value; }

    // The observer hears of every later change, not of the current value.
    [[nodiscard]] Subscription subscribe(Observer observer) {
        int id = ++m_last_id;
        m_observers.emplace(id, std::move(observer));
        return Subscription(this, id);
    }

    void set(T value) {
        if (value == m_value)
            return;
        m_value = std::move(value);
        auto observers = m_observers; // an observer may unsubscribe while being told
        for (auto& [id, observer] : observers)
            observer(m_value);
    }

  private:
    T m_value;
    std::map<int, Observer> m_observers;
    int m_last_id = 0;
};

} // namespace brindle
