/*
 * Checks when the scheduler starts, repeats, cancels and gives up tasks, chiefly on a ManualTicker
 * whose time moves when a test calls advance(). Tasks run on another thread, and advance() comes
 * back once the scheduler has run what is due and sleeps again, so the tests read plain variables
 * straight after it. Where a test needs a task caught in the middle, latches hold it there, so the
 * order of events is forced and not left to timing. The last test uses the real steady clock
 * instead.
 */
#include "core/base/scheduler.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace brindle {
namespace {

using std::chrono::milliseconds;

// Gives another thread the chance to do what it must not do yet; the checks never depend on it.
void let_others_run() {
    std::this_thread::sleep_for(milliseconds(20));
}

TEST(Scheduler, RunsTasksInOrderOfDueTimeThenOfScheduling) {
    struct Schedule {
        int delay; // -1: post
        const char* name;
    };
    struct Advance {
        int by;
        const char* ran; // every name run so far, in order
    };
    struct Case {
        const char* what;
        std::vector<Schedule> schedule;
        std::vector<Advance> advances;
    } cases[] = {
        {"posts in order of posting", {{-1, "a"}, {-1, "b"}, {-1, "c"}}, {{0, "abc"}}},
        {"a post before anything later", {{5, "a"}, {-1, "b"}, {0, "c"}}, {{0, "bc"}, {5, "bca"}}},
        {"by due time, ties in order of scheduling",
         {{30, "a"}, {10, "b"}, {20, "c"}, {10, "d"}},
         {{9, ""}, {1, "bd"}, {25, "bdca"}}},
        {"everything due by the new time", {{10, "a"}, {20, "b"}, {30, "c"}}, {{100, "abc"}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        ManualTicker ticker;
        Scheduler scheduler(ticker);
        std::string ran;
        for (const auto& item : test.schedule) {
            // The name is copied into the task, while ran is shared by all tasks of the case and
            // collects their names in running order.
            auto task = [&ran, name = std::string(item.name)] { ran += name; };
            if (item.delay < 0)
                scheduler.post(task);
            else
                scheduler.after(milliseconds(item.delay), task);
        }
        // Steps add up, and ran is never cleared between them. In the ties case the clock reads 9,
        // 10 and 35: nothing is due at 9, b and d are at 10, and by 35 c (20) has run before a
        // (30).
        for (const auto& advance : test.advances) {
            ticker.advance(milliseconds(advance.by));
            EXPECT_EQ(ran, advance.ran) << "after " << advance.by << " ms more";
        }
    }
}

// A repeating task that missed several turns runs once, and its next turn counts from that run.
// With an interval of 10, the steps 10, 1000, 5, 5, 10 run it at 10 and 1010, not at 1015, then at
// 1020 and 1030.
TEST(Scheduler, EveryRunsOnceAfterALongJumpThenKeepsItsCadenceFromThen) {
    struct Case {
        int interval;
        std::vector<int> advances;
        std::vector<int> run_at;
    } cases[] = {
        {10, {10, 10, 10}, {10, 20, 30}},
        {10, {5, 5, 5, 5}, {10, 20}},
        {10, {10, 1000, 5, 5, 10}, {10, 1010, 1020, 1030}},
        {10, {25, 9, 1}, {25, 35}},
        {60 * 60 * 1000, {60 * 60 * 1000, 3 * 24 * 60 * 60 * 1000}, {60 * 60 * 1000, 73 * 60 * 60 * 1000}},
    };
    for (const auto& test : cases) {
        ManualTicker ticker;
        Scheduler scheduler(ticker);
        std::vector<int> run_at;
        // Records the clock as the task sees it, so after a long jump the list holds the new time
        // and not the time the turn was first due.
        scheduler.every(milliseconds(test.interval),
                        [&] { run_at.push_back(static_cast<int>(ticker.now().count())); });
        for (int by : test.advances)
            ticker.advance(milliseconds(by));
        EXPECT_EQ(run_at, test.run_at) << "every " << test.interval << " ms";
    }
}

TEST(Scheduler, ACancelledTaskNeverStartsAgain) {
    ManualTicker ticker;
    Scheduler scheduler(ticker);
    std::string ran;
    TaskId later = scheduler.after(milliseconds(10), [&] { ran += "a"; });
    TaskId posted = scheduler.post([&] { ran += "b"; });
    // The post is due at once, so its task may already have run on the scheduler's thread; the one
    // due at 10 ms cannot have, as the clock still stands at 0.
    scheduler.cancel(posted);
    scheduler.cancel(later);
    TaskId repeated = scheduler.every(milliseconds(10), [&] { ran += "c"; });
    ticker.advance(milliseconds(10));
    ticker.advance(milliseconds(10));
    scheduler.cancel(repeated);
    // Far past the next turn at 30 ms, so a repeat that survived its cancel would add a third c.
    ticker.advance(milliseconds(100));
    scheduler.cancel(repeated); // twice, and
    scheduler.cancel(12345);    // unknown: nothing happens
    // b may have run before it was cancelled; a never.
    EXPECT_TRUE(ran == "cc" || ran == "bcc") << ran;
}

TEST(Scheduler, ATaskCancelsItselfAndOthersWithoutWaiting) {
    ManualTicker ticker;
    Scheduler scheduler(ticker);
    int runs = 0;
    bool other_ran = false;
    TaskId other = scheduler.after(milliseconds(20), [&] { other_ran = true; });
    // Declared before every() so that the task can capture it by reference. The first turn is due
    // at 10 ms and the clock moves only after the assignment, so the task reads the real id.
    TaskId self = 0;
    self = scheduler.every(milliseconds(10), [&] {
        ++runs;
        // Called from inside the running task: a cancel that waited for that task to end would
        // never return.
        scheduler.cancel(self);
        scheduler.cancel(other);
    });
    ticker.advance(milliseconds(10));
    // Brings the clock to 110 ms, past the second turn at 20 and past the other task's due time.
    ticker.advance(milliseconds(100));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(other_ran);
}

// cancel() from another thread while the task runs answers only once it has ended, and it does not run
// again.
TEST(Scheduler, CancelWaitsForTheRunningTask) {
    ManualTicker ticker;
    Scheduler scheduler(ticker);
    std::latch started(1);
    std::latch release(1);
    std::atomic<int> runs = 0;
    std::atomic<bool> ended = false;
    TaskId id = scheduler.every(milliseconds(10), [&] {
        // Only the first run counts the latch down, since it starts at 1 and must not go below
        // zero.
        if (++runs == 1)
            started.count_down();
        release.wait();
        ended = true;
    });
    // Needs its own thread, because advance() does not return while the task is held at release.
    std::thread advancing([&] { ticker.advance(milliseconds(10)); });
    started.wait();
    std::atomic<bool> cancelled = false;
    std::thread cancelling([&] {
        scheduler.cancel(id);
        EXPECT_TRUE(ended) << "cancel answered while the task ran";
        cancelled = true;
    });
    // Time for a cancel() that does not wait to return and set the flag, which the next line would
    // then catch. Release is still closed here, so a correct cancel() cannot have answered.
    let_others_run();
    EXPECT_FALSE(cancelled);
    release.count_down();
    cancelling.join();
    advancing.join();
    ticker.advance(milliseconds(100));
    EXPECT_EQ(runs, 1);
}

// A ManualTicker that tells the test each time a scheduler wakes its thread.
class WatchedTicker final : public Ticker {
  public:
    explicit WatchedTicker(std::function<void()> woken) : m_woken(std::move(woken)) {}
    Time now() const override { return m_ticker.now(); }
    // The sleeper keeps a reference to the callback held by this ticker, so the ticker must
    // outlive the schedulers that use it.
    std::unique_ptr<Sleeper> sleeper() override {
        return std::make_unique<WatchedSleeper>(m_ticker.sleeper(), m_woken);
    }
    void advance(milliseconds by) { m_ticker.advance(by); }

  private:
    class WatchedSleeper final : public Sleeper {
      public:
        WatchedSleeper(std::unique_ptr<Sleeper> sleeper, std::function<void()>& woken)
            : m_sleeper(std::move(sleeper)), m_woken(woken) {}
        void sleep(std::unique_lock<std::mutex>& lock, std::optional<Time> deadline) override {
            m_sleeper->sleep(lock, deadline);
        }
        void wake() override {
            // Runs on the thread that called wake(), before the wake is passed on to the real
            // sleeper.
            m_woken();
            m_sleeper->wake();
        }

      private:
        std::unique_ptr<Sleeper> m_sleeper;
        std::function<void()>& m_woken;
    };

    ManualTicker m_ticker;
    std::function<void()> m_woken;
};

// The running task ends only once stop() has woken the scheduler, that is once it was told to stop:
// the tasks queued behind it never start, and stop() answers after it.
TEST(Scheduler, StopWaitsForTheRunningTaskAndStartsNothingMore) {
    std::latch started(1);
    std::latch stop_called(1);
    std::atomic<bool> watching = false;
    WatchedTicker ticker([&] {
        // Wakes before the test sets watching are ignored, as posting may cause them too. The
        // exchange lets one wake through, so the latch is counted down once however many follow.
        if (watching.exchange(false))
            stop_called.count_down();
    });
    auto scheduler = std::make_unique<Scheduler>(ticker);
    std::atomic<bool> ended = false;
    std::atomic<bool> later_ran = false;
    scheduler->post([&] {
        started.count_down();
        stop_called.wait();
        ended = true;
    });
    scheduler->post([&] { later_ran = true; });
    scheduler->after(milliseconds(0), [&] { later_ran = true; });
    started.wait();
    // Set once the first task is running and everything else is queued, so the next wake comes
    // from stop().
    watching = true;
    scheduler->stop();
    EXPECT_TRUE(ended) << "stop answered while the task ran";
    // A post after stop() is accepted without an error, but its task must not run.
    scheduler->post([&] { later_ran = true; });
    ticker.advance(milliseconds(100)); // waits for nothing: the stopped scheduler sleeps no more
    // Destroys the scheduler before the last check, so a task started during destruction would be
    // noticed as well.
    scheduler.reset();
    EXPECT_FALSE(later_ran);
}

// Covers a standard exception, a thrown int and a repeating task that throws on every turn. The
// jump to 30 ms gives one run, the step to 40 the second, so a throw neither ends the scheduler's
// thread nor drops the repeat.
TEST(Scheduler, ATaskThatThrowsDoesNotStopTheOthers) {
    ManualTicker ticker;
    Scheduler scheduler(ticker);
    int runs = 0;
    scheduler.post([] { throw std::runtime_error("broken"); });
    scheduler.post([] { throw 42; });
    scheduler.every(milliseconds(10), [&] {
        ++runs;
        throw std::runtime_error("broken every time");
    });
    ticker.advance(milliseconds(30));
    ticker.advance(milliseconds(10));
    EXPECT_EQ(runs, 2);
}

// The real ticker: a task after a short delay runs, and stopping with tasks far off ends at once.
TEST(Scheduler, RunsOnTheSteadyTicker) {
    SteadyTicker ticker;
    Scheduler scheduler(ticker);
    // Counts the two near tasks; waiting on it means the test passes however slowly the machine
    // gets to them.
    std::latch ran(2);
    scheduler.after(milliseconds(5), [&] { ran.count_down(); });
    scheduler.post([&] { ran.count_down(); });
    scheduler.after(std::chrono::hours(1), [] { ADD_FAILURE() << "ran an hour early"; });
    ran.wait();
    scheduler.stop();
}

} // namespace
} // namespace brindle
