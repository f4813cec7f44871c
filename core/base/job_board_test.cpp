/*
 * Runs a real JobBoard with real threads and checks what its listener hears against what the board
 * answers. Heard records the published states under its own mutex, and end_of() blocks a test
 * until a job's final state has arrived, so no test relies on timed sleeps. Each test creates
 * Heard before the board, because the board's destructor joins its jobs and they may publish until
 * then. until_cancelled() gives jobs that stay running for as long as a test needs them.
 */
#include "core/base/job_board.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace brindle {
namespace {

using Status = JobState::Status;

// What the listener heard, with a way to wait for a job's end.
class Heard {
  public:
    // The function keeps a pointer to this object and is called from the jobs' threads, hence the
    // lock.
    JobBoard::Listener listener() {
        return [this](const JobState& state) {
            std::lock_guard lock(m_mutex);
            m_states.push_back(state);
            m_changed.notify_all();
        };
    }
    // Answers at once when the end was heard before the call. There is no timeout, so a job that
    // never ends hangs the test.
    JobState end_of(const std::string& id) {
        std::unique_lock lock(m_mutex);
        const JobState* end = nullptr;
        m_changed.wait(lock, [&] {
            for (const auto& state : m_states)
                if (state.id == id && state.status != Status::running)
                    end = &state;
            return end != nullptr;
        });
        // Copied while the lock is still held; another job's state could otherwise reallocate the
        // vector under the pointer.
        return *end;
    }
    std::vector<JobState> of(const std::string& id) {
        std::lock_guard lock(m_mutex);
        std::vector<JobState> states;
        for (const auto& state : m_states)
            if (state.id == id)
                states.push_back(state);
        return states;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<JobState> m_states;
};

// Its first state, then each phase in turn with its progress never going back, then its end with the
// result, and nothing after.
TEST(JobBoard, AJobsStatesReachTheListenerInOrderAndEndWithItsResult) {
    Heard heard;
    JobBoard board(heard.listener());
    JobState started = board.start("csv-import", [](Job& job) {
        job.unit("rows");
        job.phase("Checking the file");
        for (int row = 1; row <= 20000; ++row)
            job.progress(row, 20000);
        job.phase("Saving the rows");
        for (int row = 1; row <= 20000; ++row)
            job.progress(row, 20000);
        return std::string(R"({"imported":20000})");
    });
    EXPECT_EQ(started.status, Status::running);
    EXPECT_EQ(started.kind, "csv-import");
    EXPECT_EQ(started.id.size(), 16u);

    JobState end = heard.end_of(started.id);
    EXPECT_EQ(end.status, Status::succeeded);
    EXPECT_EQ(end.result_json, R"({"imported":20000})");
    EXPECT_EQ(end.phase, "Saving the rows");
    // The last progress call may well be held back by the interval, yet its count was stored and
    // goes out with the end.
    EXPECT_EQ(end.done, 20000);
    EXPECT_EQ(end.unit, "rows");

    auto states = heard.of(started.id);
    // The first state, two phase changes and the end are published whatever the timing; progress
    // may add more.
    ASSERT_GE(states.size(), 4u);
    EXPECT_EQ(states.front().phase, "");
    EXPECT_EQ(states.front().status, Status::running);
    const std::vector<std::string> phases{"", "Checking the file", "Saving the rows"};
    std::size_t phase = 0;
    std::int64_t done = 0;
    for (std::size_t i = 0; i + 1 < states.size(); ++i) {
        const JobState& state = states[i];
        EXPECT_EQ(state.status, Status::running) << i;
        EXPECT_EQ(state.kind, "csv-import");
        // The index moves one step for each change, so a skipped phase shows up as a mismatch with
        // the expected list.
        if (state.phase != phases[phase]) {
            ++phase;
            ASSERT_LT(phase, phases.size()) << "phase " << state.phase << " out of order";
            EXPECT_EQ(state.phase, phases[phase]) << "a phase change was not published";
            EXPECT_EQ(state.done, 0) << "a new phase starts its own count";
        }
        EXPECT_GE(state.done, done) << "progress went back in " << state.phase;
        done = state.done;
    }
    EXPECT_EQ(phase, phases.size() - 1);
    EXPECT_EQ(states.back().status, Status::succeeded);
    // The outcome is stored before it is published, so the board knows it by the time the end was
    // heard.
    auto found = board.find(started.id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->status, Status::succeeded);
    EXPECT_FALSE(board.find("0123456789abcdef"));
}

TEST(JobBoard, AFailureKeepsItsKindAndMessageAnythingElseIsGeneric) {
    const std::string generic = "Something went wrong. Please try again.";
    struct Case {
        const char* what;
        std::function<void()> fail;
        FailureKind kind;
        std::string message;
    } cases[] = {
        {"invalid", [] { throw Failure("This file is not a Brindle backup.", FailureKind::invalid); },
         FailureKind::invalid, "This file is not a Brindle backup."},
        {"offline", [] { throw Failure("Brindle could not reach Google.", FailureKind::offline); },
         FailureKind::offline, "Brindle could not reach Google."},
        {"another exception", [] { throw std::runtime_error("sqlite: disk I/O error at page 7"); },
         FailureKind::failed, generic},
        {"not an exception", [] { throw 42; }, FailureKind::failed, generic},
    };
    Heard heard;
    JobBoard board(heard.listener());
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // The reference stays valid because the cases outlive the board, whose destructor joins
        // the job.
        JobState started = board.start("restore", [&test](Job& job) {
            job.phase("Replacing your data");
            test.fail();
            return std::string("{}");
        });
        JobState end = heard.end_of(started.id);
        EXPECT_EQ(end.status, Status::failed);
        EXPECT_EQ(end.failure_kind, test.kind);
        EXPECT_EQ(end.message, test.message);
        EXPECT_EQ(end.phase, "Replacing your data");
        // The work threw before it could return, so the result stays empty.
        EXPECT_EQ(end.result_json, "");
        EXPECT_EQ(board.find(started.id)->message, test.message);
    }
}

// The work of a job that waits for its cancellation, then ends as work that was told to stop does.
std::string until_cancelled(Job& job) {
    while (!job.cancelled())
        std::this_thread::yield();
    throw Failure("The import was cancelled.");
}

TEST(JobBoard, ACancelledJobEndsAsItsWorkDecides) {
    Heard heard;
    JobBoard board(heard.listener());
    JobState waiting = board.start("csv-import", until_cancelled);
    JobState other = board.start("backup", until_cancelled);
    // Only the named job is told to stop; the second keeps polling its own flag and is still
    // running below.
    board.cancel(waiting.id);
    JobState end = heard.end_of(waiting.id);
    EXPECT_EQ(end.status, Status::failed);
    EXPECT_EQ(end.message, "The import was cancelled.");
    EXPECT_EQ(board.find(other.id)->status, Status::running);
    board.cancel(other.id);
    EXPECT_EQ(heard.end_of(other.id).status, Status::failed);
}

TEST(JobBoard, StopCancelsEveryJobAndWaitsForIt) {
    Heard heard;
    JobBoard board(heard.listener());
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(board.start("push", until_cancelled).id);
    board.stop();
    for (const auto& id : ids) {
        // No end_of() is needed: stop() joins the threads, and each publishes its end before
        // returning.
        auto states = heard.of(id);
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(states.back().status, Status::failed) << "stop answered before the job ended";
    }
    bool ran = false;
    // A refused start hands the failed state to the caller alone: the work is not run and the
    // listener hears nothing.
    JobState late = board.start("push", [&ran](Job&) {
        ran = true;
        return std::string("{}");
    });
    EXPECT_EQ(late.status, Status::failed);
    board.stop();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(heard.of(late.id).empty());
}

// Running jobs come first; then the last 20 finished, the most recent first.
TEST(JobBoard, CurrentListsRunningJobsThenTheLastFinished) {
    Heard heard;
    JobBoard board(heard.listener());
    JobState running = board.start("pull", until_cancelled);
    std::vector<std::string> finished;
    for (int i = 0; i < 25; ++i) {
        std::string result = std::to_string(i);
        finished.push_back(board.start("backup", [result](Job&) { return result; }).id);
        // Waiting here makes the jobs finish in the order they were started, which the indices
        // below rely on.
        heard.end_of(finished.back());
    }
    auto current = board.current();
    ASSERT_EQ(current.size(), 21u);
    EXPECT_EQ(current[0].id, running.id);
    EXPECT_EQ(current[0].status, Status::running);
    for (std::size_t i = 1; i < current.size(); ++i) {
        // Counts back from the newest: i = 1 is finished[24] and i = 20 is finished[5].
        EXPECT_EQ(current[i].id, finished[finished.size() - i]) << i;
        EXPECT_EQ(current[i].status, Status::succeeded);
    }
    board.cancel(running.id);
    heard.end_of(running.id);
    current = board.current();
    // The cancelled job is now the most recent of 26 finished ones, so it leads and the limit
    // still gives 20.
    ASSERT_EQ(current.size(), 20u);
    EXPECT_EQ(current[0].id, running.id);
}

} // namespace
} // namespace brindle
