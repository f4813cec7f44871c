#pragma once

#include "core/base/failure.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brindle {

// What the screen sees of one long operation.
struct JobState {
    std::string id;    // random hex
    std::string kind;  // "restore", "restore-check", "csv-import", "push", "pull", "backup", "email"
    std::string phase; // short text for the screen, e.g. "Checking the file", "Replacing your data"
    std::int64_t done = 0, total = 0; // total 0 = unknown
    std::string unit;                 // "bytes" or "rows"
    enum class Status { running, succeeded, failed } status = Status::running;
    std::string result_json;                        // succeeded: what the starter's route would have answered
    FailureKind failure_kind = FailureKind::failed; // failed
    std::string message;                            // failed: the text the screen shows
};

class JobBoard;

// What the work of a job sees.
class Job {
  public:
    // A new phase starts with its progress unknown (0 of 0).
    void phase(std::string text);
    // Cheap: the board publishes only some of the calls (see JobBoard).
    void progress(std::int64_t done, std::int64_t total);
    // What done and total count ("bytes", "rows"); goes out with the next change published.
    void unit(std::string unit);
    // Whether the job was cancelled (or the board is stopping); the work decides how to end.
    bool cancelled() const;

  private:
    friend class JobBoard;
    struct Entry;
    Job(JobBoard& board, std::shared_ptr<Entry> entry) : m_board(board), m_entry(std::move(entry)) {}

    JobBoard& m_board;
    std::shared_ptr<Entry> m_entry;
};

// Runs long operations (restore, import, upload) each on a thread of its own and publishes their
// state. The listener hears the first state, every phase change and the end at once, and progress at
// most about every 100 ms per job. Finished jobs stay listed for ten minutes (the last 20 at most), so
// a screen that connects later still learns how they ended.
class JobBoard {
  public:
    using Listener = std::function<void(const JobState&)>; // every published change, any thread

    explicit JobBoard(Listener listener);
    ~JobBoard(); // stop()
    JobBoard(const JobBoard&) = delete;
    JobBoard& operator=(const JobBoard&) = delete;

    // Runs `work` on a thread the board owns and answers the new job's state at once. The work answers
    // result JSON text or throws: a Failure keeps its kind and message; anything else ends the job
    // failed with a generic message and a log line. Once the board is stopping, answers a failed state
    // without running the work.
    JobState start(std::string kind, std::function<std::string(Job&)> work);
    // Running jobs in the order they started, then finished ones, the most recent first.
    std::vector<JobState> current() const;
    std::optional<JobState> find(const std::string& id) const;
    void cancel(const std::string& id);
    // Cancels every job and waits for them.
    void stop();

  private:
    friend class Job;
    using Entry = Job::Entry;
    using SteadyTime = std::chrono::steady_clock::time_point;

    void run(std::shared_ptr<Entry> entry, std::function<std::string(Job&)> work);
    void publish(const JobState& state);
    bool kept(const Entry& entry, SteadyTime now) const;
    // Finished entries past keeping, and the threads of ended jobs, to be joined without the lock.
    std::vector<std::thread> forget_old(SteadyTime now);

    Listener m_listener;
    mutable std::mutex m_mutex;
    std::list<std::shared_ptr<Entry>> m_entries; // in order of starting
    bool m_stopping = false;
};

} // namespace brindle
