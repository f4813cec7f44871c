/*
 * Runs queued tasks one at a time on a single thread and supplies the clocks that drive it.
 * schedule() files a task in an ordered queue and in a map by id, then wakes run_tasks(), which
 * sleeps until the earliest key is due and calls the task without the mutex. ManualTicker replaces
 * the clock with a time moved by advance(), which waits until its registered sleepers have nothing
 * due. Locks nest one way: the scheduler's mutex first, then the ticker's.
 */
#include "core/base/scheduler.h"

#include "core/base/log.h"

#include <algorithm>
#include <exception>
#include <string>

namespace brindle {

namespace {

class SteadySleeper final : public Ticker::Sleeper {
  public:
    void sleep(std::unique_lock<std::mutex>& lock, std::optional<Ticker::Time> deadline) override {
        // An early or spurious return does no harm, because run_tasks() checks the queue and the
        // time again.
        if (deadline)
            m_woken.wait_until(lock, std::chrono::steady_clock::time_point(*deadline));
        else
            m_woken.wait(lock);
    }
    void wake() override { m_woken.notify_one(); }

  private:
    std::condition_variable m_woken;
};

} // namespace

Ticker::Time SteadyTicker::now() const {
    return std::chrono::duration_cast<Time>(std::chrono::steady_clock::now().time_since_epoch());
}

std::unique_ptr<Ticker::Sleeper> SteadyTicker::sleeper() {
    return std::make_unique<SteadySleeper>();
}

// Sleeps on the ticker's own mutex, so that advance() sees every sleeper's state under one lock and
// never needs the sleepers' mutexes.
class ManualTicker::ManualSleeper final : public Ticker::Sleeper {
  public:
    explicit ManualSleeper(ManualTicker& ticker) : m_ticker(ticker) {
        std::lock_guard lock(m_ticker.m_mutex);
        // Registered as not yet sleeping, so advance() also waits for a thread that has not
        // reached its first sleep.
        m_ticker.m_sleepers[this];
    }
    ~ManualSleeper() override {
        std::lock_guard lock(m_ticker.m_mutex);
        m_ticker.m_sleepers.erase(this);
        m_ticker.m_settled.notify_all();
    }

    void sleep(std::unique_lock<std::mutex>& work_lock, std::optional<Ticker::Time> deadline) override {
        std::unique_lock lock(m_ticker.m_mutex);
        SleeperState& state = m_ticker.m_sleepers[this];
        // A wake() made while the thread was working is consumed here, so the thread looks at its
        // queue again rather than sleeping past the change.
        if (state.woken || (deadline && *deadline <= m_ticker.m_now)) {
            state.woken = false;
            return;
        }
        state.sleeping = true;
        state.deadline = deadline;
        m_ticker.m_settled.notify_all();
        // Released only after the sleeping state is recorded under the ticker's mutex, so a wake()
        // from here on is seen by the wait below.
        work_lock.unlock();
        m_ticker.m_changed.wait(
            lock, [&] { return state.woken || (state.deadline && *state.deadline <= m_ticker.m_now); });
        state.sleeping = false;
        state.woken = false;
        // Released first, since schedule() takes these two in the other order and holding both
        // here could deadlock.
        lock.unlock();
        work_lock.lock();
    }

    void wake() override {
        std::lock_guard lock(m_ticker.m_mutex);
        m_ticker.m_sleepers[this].woken = true;
        m_ticker.m_changed.notify_all();
    }

  private:
    ManualTicker& m_ticker;
};

Ticker::Time ManualTicker::now() const {
    std::lock_guard lock(m_mutex);
    return m_now;
}

std::unique_ptr<Ticker::Sleeper> ManualTicker::sleeper() {
    return std::make_unique<ManualSleeper>(*this);
}

// The caller holds the mutex. A sleeper whose deadline has passed counts as busy even before its
// thread wakes. With no sleepers the answer is true.
bool ManualTicker::idle() const {
    return std::all_of(m_sleepers.begin(), m_sleepers.end(), [this](const auto& sleeper) {
        const SleeperState& state = sleeper.second;
        return state.sleeping && !state.woken && (!state.deadline || *state.deadline > m_now);
    });
}

void ManualTicker::advance(std::chrono::milliseconds by) {
    std::unique_lock lock(m_mutex);
    // Time moves in one jump: advancing 350 ms over a 100 ms repeating task scheduled at 0 runs it
    // once, and its next run is due at 450.
    m_now += by;
    m_changed.notify_all();
    m_settled.wait(lock, [this] { return idle(); });
}

Scheduler::Scheduler(Ticker& ticker) : m_ticker(ticker), m_sleeper(ticker.sleeper()) {
    m_thread = std::thread([this] { run_tasks(); });
    // Set after the thread starts, yet no task reads it too early, because tasks can be scheduled
    // only once construction is over.
    m_thread_id = m_thread.get_id();
}

Scheduler::~Scheduler() {
    stop();
}

TaskId Scheduler::post(std::function<void()> task) {
    return schedule(std::chrono::milliseconds(0), std::chrono::milliseconds(0), std::move(task));
}

TaskId Scheduler::after(std::chrono::milliseconds delay, std::function<void()> task) {
    return schedule(std::max(delay, std::chrono::milliseconds(0)), std::chrono::milliseconds(0),
                    std::move(task));
}

TaskId Scheduler::every(std::chrono::milliseconds interval, std::function<void()> task) {
    // An interval of nothing would run the task without pause.
    interval = std::max(interval, std::chrono::milliseconds(1));
    return schedule(interval, interval, std::move(task));
}

TaskId Scheduler::schedule(std::chrono::milliseconds delay, std::chrono::milliseconds interval,
                           std::function<void()> task) {
    std::lock_guard lock(m_mutex);
    TaskId id = ++m_last_id;
    if (m_stopping)
        return id;
    QueueKey key{m_ticker.now() + delay, id};
    m_tasks.emplace(id, Task{key, interval, std::make_shared<std::function<void()>>(std::move(task))});
    m_queue.emplace(key, id);
    m_sleeper->wake();
    return id;
}

void Scheduler::cancel(TaskId id) {
    std::unique_lock lock(m_mutex);
    if (auto task = m_tasks.find(id); task != m_tasks.end()) {
        m_queue.erase(task->second.key);
        m_tasks.erase(task);
    }
    if (std::this_thread::get_id() == m_thread_id)
        return;
    // A repeating task is queued again before it runs, so the erase above removes its next run and
    // this waits out the current one.
    m_task_ended.wait(lock, [&] { return m_running != id; });
}

void Scheduler::stop() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_stopping = true;
            m_sleeper->wake();
        }
    }
    if (std::this_thread::get_id() == m_thread_id)
        return;
    std::lock_guard joining(m_join_mutex);
    if (!m_thread.joinable())
        return;
    m_thread.join();
    // Declared before the lock, so the remaining tasks are destroyed after the mutex is released.
    std::unordered_map<TaskId, Task> tasks;
    std::lock_guard lock(m_mutex);
    m_queue.clear();
    tasks.swap(m_tasks);
    // Goes with the thread it put to sleep, so that a ManualTicker no longer waits for it.
    m_sleeper.reset();
}

void Scheduler::run_tasks() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_queue.empty()) {
            m_sleeper->sleep(lock, std::nullopt);
            continue;
        }
        auto [key, id] = *m_queue.begin();
        Time now = m_ticker.now();
        if (key.first > now) {
            m_sleeper->sleep(lock, key.first);
            continue;
        }
        m_queue.erase(m_queue.begin());
        Task& task = m_tasks.at(id);
        // A share of the function, so that a task which cancels itself is not destroyed while it
        // runs.
        std::shared_ptr<std::function<void()>> run = task.run;
        if (task.interval.count() == 0) {
            m_tasks.erase(id);
        } else {
            // Keeps its cadence when on time; after a late run, counts again from now.
            Time next = key.first + task.interval;
            // With a run due at 1000 and an interval of 100, starting at 1030 keeps 1100 as the
            // next; starting at 1250 gives 1350, without making up the missed runs.
            task.key = {next > now ? next : now + task.interval, id};
            m_queue.emplace(task.key, id);
        }
        m_running = id;
        lock.unlock();
        try {
            (*run)();
        } catch (const std::exception& error) {
            log_line(std::string("A scheduled task failed: ") + error.what());
        } catch (...) {
            log_line("A scheduled task failed");
        }
        // Drops what a one-off task holds outside the mutex and before cancel() is told that the
        // task ended.
        run.reset();
        lock.lock();
        m_running = 0;
        m_task_ended.notify_all();
    }
}

} // namespace brindle
