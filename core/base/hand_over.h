#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace brindle {

// How much a producer may run ahead of its consumer: items travel in batches of about `batch_weight`
// (a weight is whatever the producer says an item costs, such as its bytes), and at most `batches`
// wait at once, so memory stays bounded however much is handed over.
struct HandOverLimits {
    std::size_t batch_weight = 256 * 1024;
    std::size_t batches = 8;
};

namespace hand_over_detail {

struct Stopped {};

template <typename Item> class Batches {
  public:
    explicit Batches(HandOverLimits limits) : m_limits(limits) {}

    // The producer's side.
    void give(Item item, std::size_t weight) {
        m_filling.push_back(std::move(item));
        m_filling_weight += weight + 1;
        if (m_filling_weight >= m_limits.batch_weight)
            send();
    }
    void finish(std::exception_ptr failure) {
        std::lock_guard lock(m_mutex);
        if (!m_filling.empty())
            m_ready.push_back(std::move(m_filling));
        m_failure = std::move(failure);
        m_finished = true;
        m_changed.notify_all();
    }

    // The consumer's side. Gives back the batch it consumed (its items are destroyed on the producer's
    // thread) and takes the next; false once every batch is taken and the producer has finished
    // without failing; its failure, once its batches are taken.
    bool take(std::vector<Item>& batch) {
        std::unique_lock lock(m_mutex);
        if (!batch.empty())
            m_spent.push_back(std::move(batch));
        batch.clear();
        m_changed.wait(lock, [&] { return m_finished || !m_ready.empty(); });
        if (m_ready.empty()) {
            if (m_failure)
                std::rethrow_exception(m_failure);
            return false;
        }
        batch = std::move(m_ready.front());
        m_ready.pop_front();
        m_changed.notify_all();
        return true;
    }
    void stop() {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }

  private:
    void send() {
        std::vector<std::vector<Item>> spent;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stopped || m_ready.size() < m_limits.batches; });
            if (m_stopped)
                throw Stopped{};
            m_ready.push_back(std::move(m_filling));
            m_changed.notify_all();
            spent.swap(m_spent);
        }
        m_filling_weight = 0;
        m_filling.clear();
        for (auto& batch : spent) {
            batch.clear();
            if (m_filling.capacity() < batch.capacity())
                m_filling.swap(batch);
        }
    }

    HandOverLimits m_limits;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<Item>> m_ready;
    std::vector<std::vector<Item>> m_spent;
    std::exception_ptr m_failure;
    bool m_finished = false;
    bool m_stopped = false;
    // Only the producer's thread touches these.
    std::vector<Item> m_filling;
    std::size_t m_filling_weight = 0;
};

} // namespace hand_over_detail

// Runs `produce(give)` on a thread of its own while this thread runs `consume(item)` on each item it
// gives, in the order given, so that two halves of one long task share the machine's cores.
// `give(item, weight)` may wait for the consumer (see HandOverLimits). A failure of either side ends
// both and is thrown here, after the producer's thread has ended; as the items are consumed in order,
// the failure thrown is the one a single thread doing both halves would have met first.
template <typename Item, typename Produce, typename Consume>
void hand_over(Produce&& produce, Consume&& consume, HandOverLimits limits = {}) {
    hand_over_detail::Batches<Item> batches(limits);
    std::thread producer([&] {
        std::exception_ptr failure;
        try {
            produce([&](Item item, std::size_t weight) { batches.give(std::move(item), weight); });
        } catch (const hand_over_detail::Stopped&) {
        } catch (...) {
            failure = std::current_exception();
        }
        batches.finish(std::move(failure));
    });
    try {
        std::vector<Item> batch;
        while (batches.take(batch)) {
            for (Item& item : batch)
                consume(item);
        }
    } catch (...) {
        batches.stop();
        producer.join();
        throw;
    }
    producer.join();
}

} // namespace brindle
