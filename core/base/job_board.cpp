/*
 * Runs each job on its own thread, hands copies of its state to a listener and keeps the entry for
 * later lookups. start() lists an entry and launches run(), which publishes the first state, calls
 * the work with a Job, stores the outcome and publishes the end. State is copied under the mutex
 * and published after its release, so a listener can query the board. Threads are joined by a
 * later start() or by stop().
 */
#include "core/base/job_board.h"

#include "core/base/log.h"
#include "core/base/uuid.h"

#include <algorithm>
#include <exception>

namespace brindle {

namespace {

constexpr auto progress_interval = std::chrono::milliseconds(100);
constexpr auto kept_for = std::chrono::minutes(10);
constexpr std::size_t kept_finished = 20;
constexpr const char* generic_message = "Something went wrong. Please try again.";

} // namespace

struct Job::Entry {
    // All but `cancelled` are guarded by the board's mutex.
    JobState state;
    std::atomic<bool> cancelled = false;
    std::chrono::steady_clock::time_point published_at;
    std::chrono::steady_clock::time_point finished_at;
    std::thread thread;
    bool ended = false; // the thread has nothing left to do but return
};

void Job::phase(std::string text) {
    JobState published;
    {
        std::lock_guard lock(m_board.m_mutex);
        if (m_entry->state.phase == text)
            return;
        m_entry->state.phase = std::move(text);
        // Each phase counts its own progress.
        m_entry->state.done = 0;
        m_entry->state.total = 0;
        // Also restarts the progress interval, so counts reported within 100 ms of a phase change
        // are stored but not published.
        m_entry->published_at = std::chrono::steady_clock::now();
        published = m_entry->state;
    }
    m_board.publish(published);
}

void Job::progress(std::int64_t done, std::int64_t total) {
    JobState published;
    {
        std::lock_guard lock(m_board.m_mutex);
        // Stored even when the call is not published, so the next published state, the end
        // included, carries the latest counts. After a publication at 0 ms, a call at 40 ms only
        // stores and one at 100 ms publishes.
        m_entry->state.done = done;
        m_entry->state.total = total;
        auto now = std::chrono::steady_clock::now();
        if (now - m_entry->published_at < progress_interval)
            return;
        m_entry->published_at = now;
        published = m_entry->state;
    }
    m_board.publish(published);
}

void Job::unit(std::string unit) {
    std::lock_guard lock(m_board.m_mutex);
    m_entry->state.unit = std::move(unit);
}

bool Job::cancelled() const {
    return m_entry->cancelled;
}

JobBoard::JobBoard(Listener listener) : m_listener(std::move(listener)) {}

JobBoard::~JobBoard() {
    stop();
}

JobState JobBoard::start(std::string kind, std::function<std::string(Job&)> work) {
    auto entry = std::make_shared<Entry>();
    entry->state.id = random_hex(8);
    entry->state.kind = std::move(kind);
    std::vector<std::thread> ended;
    JobState answer;
    {
        std::lock_guard lock(m_mutex);
        ended = forget_old(std::chrono::steady_clock::now());
        if (m_stopping) {
            answer = entry->state;
            answer.status = JobState::Status::failed;
            answer.message = "Brindle is closing.";
        } else {
            // The job's own thread publishes its first state, so that nothing of it goes out before.
            entry->thread =
                std::thread([this, entry, work = std::move(work)]() mutable { run(entry, std::move(work)); });
            // The new thread blocks on the mutex in run() until the entry is listed and the answer
            // copied, so find() knows the job before its first state goes out.
            m_entries.push_back(entry);
            answer = entry->state;
        }
    }
    // Joined after the lock is released: a thread taken by forget_old() may still need the mutex
    // to mark itself ended.
    for (auto& thread : ended)
        thread.join();
    return answer;
}

// Holds its own share of the entry, which stays valid even if forget_old() drops it from the list
// while this thread is finishing.
void JobBoard::run(std::shared_ptr<Entry> entry, std::function<std::string(Job&)> work) {
    JobState state;
    {
        std::lock_guard lock(m_mutex);
        entry->published_at = std::chrono::steady_clock::now();
        state = entry->state;
    }
    publish(state);

    Job job(*this, entry);
    std::string result;
    std::optional<FailureKind> failure_kind;
    std::string message;
    try {
        result = work(job);
    } catch (const Failure& failure) {
        failure_kind = failure.kind();
        message = failure.what();
    } catch (const std::exception& error) {
        log_line("The job " + state.kind + " failed: " + error.what());
        failure_kind = FailureKind::failed;
        message = generic_message;
    } catch (...) {
        log_line("The job " + state.kind + " failed");
        failure_kind = FailureKind::failed;
        message = generic_message;
    }
    work = nullptr; // what it holds goes before the end is told

    {
        std::lock_guard lock(m_mutex);
        if (failure_kind) {
            entry->state.status = JobState::Status::failed;
            entry->state.failure_kind = *failure_kind;
            entry->state.message = std::move(message);
        } else {
            entry->state.status = JobState::Status::succeeded;
            entry->state.result_json = std::move(result);
        }
        entry->finished_at = std::chrono::steady_clock::now();
        state = entry->state;
    }
    publish(state);
    // Marked only after the last publish, since the listener runs on this thread: start() joins
    // the threads of ended jobs and would otherwise wait for the listener.
    std::lock_guard lock(m_mutex);
    entry->ended = true;
}

// Exceptions stop here: from phase() or progress() they would reach the job's work, and from run()
// they would leave the thread and terminate the program.
void JobBoard::publish(const JobState& state) {
    try {
        m_listener(state);
    } catch (const std::exception& error) {
        log_line(std::string("A job's state could not be published: ") + error.what());
    } catch (...) {
        log_line("A job's state could not be published");
    }
}

// The finish time is read only once a job is no longer running, as it is not set before.
bool JobBoard::kept(const Entry& entry, SteadyTime now) const {
    return entry.state.status == JobState::Status::running || now - entry.finished_at < kept_for;
}

// The caller holds the mutex. Sorting the newest first makes the index a rank: with 23 finished
// jobs, those at 20, 21 and 22 are forgotten whatever their age.
std::vector<std::thread> JobBoard::forget_old(SteadyTime now) {
    std::vector<std::shared_ptr<Entry>> finished;
    for (const auto& entry : m_entries)
        if (entry->state.status != JobState::Status::running)
            finished.push_back(entry);
    std::sort(finished.begin(), finished.end(),
              [](const auto& a, const auto& b) { return a->finished_at > b->finished_at; });
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < finished.size(); ++i) {
        Entry& entry = *finished[i];
        bool forgotten = i >= kept_finished || !kept(entry, now);
        // Only finished jobs are joined: their threads never wait for another job.
        if ((forgotten || entry.ended) && entry.thread.joinable())
            threads.push_back(std::move(entry.thread));
        // The thread was moved out above, because destroying an entry with a joinable thread would
        // terminate the program.
        if (forgotten)
            m_entries.remove(finished[i]);
    }
    return threads;
}

std::vector<JobState> JobBoard::current() const {
    auto now = std::chrono::steady_clock::now();
    std::vector<JobState> running;
    std::vector<const Entry*> finished;
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_entries) {
        if (entry->state.status == JobState::Status::running)
            running.push_back(entry->state);
        else if (kept(*entry, now))
            finished.push_back(entry.get());
    }
    std::sort(finished.begin(), finished.end(),
              [](const Entry* a, const Entry* b) { return a->finished_at > b->finished_at; });
    // The list is trimmed only by start(), so the limit is applied again here.
    for (std::size_t i = 0; i < finished.size() && i < kept_finished; ++i)
        running.push_back(finished[i]->state);
    return running;
}

std::optional<JobState> JobBoard::find(const std::string& id) const {
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_entries)
        if (entry->state.id == id && kept(*entry, now))
            return entry->state;
    return std::nullopt;
}

void JobBoard::cancel(const std::string& id) {
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_entries)
        if (entry->state.id == id)
            entry->cancelled = true;
}

// Moves the threads out and joins them without the lock, which run() needs to store a job's end. A
// job must not call this, as a thread cannot join itself.
void JobBoard::stop() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (const auto& entry : m_entries) {
            entry->cancelled = true;
            if (entry->thread.joinable())
                threads.push_back(std::move(entry->thread));
        }
    }
    for (auto& thread : threads)
        thread.join();
}

} // namespace brindle
