#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

namespace brindle {

using TaskId = std::uint64_t;

// Steady time and the waiting that goes with it, so that tests move the time of timers by hand.
class Ticker {
  public:
    using Time = std::chrono::milliseconds; // since an arbitrary start; never goes back

    // Where one thread sleeps between its tasks. Both calls are made holding the mutex that guards the
    // sleeping thread's work, so a wake() never slips in between deciding to sleep and sleeping.
    class Sleeper {
      public:
        virtual ~Sleeper() = default;
        // Releases `lock` until `deadline` (without one: until woken) or until wake(); may end early.
        virtual void sleep(std::unique_lock<std::mutex>& lock, std::optional<Time> deadline) = 0;
        // The thread's work changed: a sleep under way ends.
        virtual void wake() = 0;
    };

    virtual ~Ticker() = default;
    virtual Time now() const = 0;
    virtual std::unique_ptr<Sleeper> sleeper() = 0;
};

// The machine's steady clock.
class SteadyTicker final : public Ticker {
  public:
    Time now() const override;
    std::unique_ptr<Sleeper> sleeper() override;
};

// Time that moves only when a test says so. advance() answers once every thread sleeping on this
// ticker has run all it had due by the new time and sleeps again, so what a test checks afterwards
// does not depend on how threads were scheduled. Never call advance() from a task it waits for.
class ManualTicker final : public Ticker {
  public:
    Time now() const override;
    std::unique_ptr<Sleeper> sleeper() override;
    void advance(std::chrono::milliseconds by);

  private:
    class ManualSleeper;
    struct SleeperState {
        bool sleeping = false;
        bool woken = false;
        std::optional<Time> deadline;
    };
    bool idle() const;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed; // time moved or a sleeper was woken
    std::condition_variable m_settled; // a sleeper went to sleep or went away
    Time m_now{0};
    std::map<const void*, SleeperState> m_sleepers;
};

// Runs short tasks (timers, decisions) one at a time on a thread of its own, driven by a Ticker. Long
// work belongs on the job board: a task that runs long holds up every task after it. A task that
// throws is logged and the scheduler goes on.
class Scheduler {
  public:
    explicit Scheduler(Ticker& ticker);
    ~Scheduler(); // stop()
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // As soon as possible, in order of posting.
    TaskId post(std::function<void()> task);
    TaskId after(std::chrono::milliseconds delay, std::function<void()> task);
    // First run one interval on. A run that comes late (the machine slept, the time jumped) runs once,
    // never once per missed interval, and the cadence starts again from then.
    TaskId every(std::chrono::milliseconds interval, std::function<void()> task);
    // The task never starts again. When it is running on another thread, waits for it to end; from
    // inside a task it answers at once.
    void cancel(TaskId id);
    // Runs nothing more and waits for a running task (from inside a task: answers at once, and nothing
    // starts after that task).
    void stop();

  private:
    using Time = Ticker::Time;
    using QueueKey = std::pair<Time, TaskId>; // due time, then order of scheduling
    struct Task {
        QueueKey key;
        std::chrono::milliseconds interval{0}; // zero: runs once
        std::shared_ptr<std::function<void()>> run;
    };

    TaskId schedule(std::chrono::milliseconds delay, std::chrono::milliseconds interval,
                    std::function<void()> task);
    void run_tasks();

    Ticker& m_ticker;
    std::mutex m_mutex;
    std::condition_variable m_task_ended;
    std::unique_ptr<Ticker::Sleeper> m_sleeper;
    std::map<QueueKey, TaskId> m_queue;
    std::unordered_map<TaskId, Task> m_tasks;
    TaskId m_last_id = 0;
    TaskId m_running = 0;
    bool m_stopping = false;
    std::mutex m_join_mutex; // stop() may be called on two threads at once
    std::thread m_thread;    // last: starts once the rest is ready
    std::thread::id m_thread_id;
};

} // namespace brindle
