/*
 * Exercises the event hub without a server or a network: the limit on streams per session, the
 * summary a slow stream gets, use from several threads, and the replay of running jobs. The tests
 * call take themselves, so the wake functions do nothing except where a test counts the wakes or
 * waits for one. The replay test ties a job board to the hub in both directions, and the last test
 * checks the JSON of a failed job with no hub at all.
 */
#include "core/base/job_board.h"
#include "server/event_hub.h"
#include "server/job_events.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brindle {

TEST(EventHub, KeepsAFewStreamsPerSessionClosingTheOldest) {
    EventHub hub;
    int wakes = 0;
    std::vector<std::shared_ptr<EventHub::Subscription>> first;
    for (std::size_t i = 0; i < EventHub::most_streams_per_session; ++i)
        first.push_back(hub.subscribe("session=a", [&wakes] { ++wakes; }));
    // Eight streams already fill the share of session a. This one belongs to another session and
    // does not count, while `newest` is the ninth and so ends the first.
    auto other = hub.subscribe("session=b", [] {});
    auto newest = hub.subscribe("session=a", [] {});

    // Nothing has been published yet, so the single wake can only come from the stream that was
    // ended.
    EXPECT_EQ(wakes, 1) << "the oldest stream is woken to end";
    EXPECT_FALSE(first.front()->take());
    // The other seven are still open: an empty list of events counts as true here, unlike the
    // missing list of an ended stream.
    for (std::size_t i = 1; i < first.size(); ++i)
        EXPECT_TRUE(first[i]->take()) << i;

    hub.publish({"change", "{}"});
    EXPECT_EQ(newest->take()->size(), 1u);
    EXPECT_EQ(other->take()->size(), 1u);
    EXPECT_FALSE(first.front()->take());
}

TEST(EventHub, AStreamFarBehindIsToldToFetchAgain) {
    struct Case {
        const char* what;
        int replaced_at; // -1: never
        const char* told;
    };
    const Case cases[] = {
        {"changes only", -1, "refresh"},
        {"the store was replaced among them", 10, "replaced"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EventHub hub;
        auto subscription = hub.subscribe("s", [] {});
        // Events 0 to 255 fill the queue, and number 256 replaces them with one summary. The same
        // happens at 512 and 768, and the last 231 events queue up behind the final summary. A
        // "replaced" at number 10 is carried along, because each summary is still in the queue
        // when the next one is made.
        for (int i = 0; i < 1000; ++i)
            hub.publish({i == c.replaced_at ? "replaced" : "change", std::to_string(i)});
        auto events = subscription->take();
        ASSERT_TRUE(events);
        ASSERT_FALSE(events->empty());
        EXPECT_EQ(events->front().name, c.told);
        hub.close();
        EXPECT_FALSE(subscription->take());
    }
}

// Publishing on one thread while streams come and go on another loses nothing for a stream that keeps
// up, and closing the hub ends it.
TEST(EventHub, PublishersAndSubscribersOnSeveralThreads) {
    EventHub hub;
    auto reader = hub.subscribe("reader", [] {});
    constexpr int published = 200; // fewer than a stream may fall behind by

    std::thread publisher([&hub] {
        for (int n = 0; n < published; ++n)
            hub.publish({"change", std::to_string(n)});
    });
    // Each stream is dropped as soon as it is made, so the limit per session is not reached and
    // only the changing list is put to the test.
    std::thread churn([&hub] {
        for (int n = 0; n < 50; ++n)
            hub.unsubscribe(hub.subscribe("churn", [] {}));
    });
    std::vector<std::string> seen;
    while (seen.size() < published) {
        auto events = reader->take();
        ASSERT_TRUE(events);
        for (auto& event : *events)
            seen.push_back(event.data);
        std::this_thread::yield();
    }
    publisher.join();
    churn.join();
    // A single thread publishes, so the events must arrive in the order of their numbers.
    for (int n = 0; n < published; ++n)
        EXPECT_EQ(seen[n], std::to_string(n));

    hub.close();
    EXPECT_FALSE(reader->take());
}

// A page that connects while a job runs learns of it at once from the replay, then hears its end.
TEST(EventHub, ANewStreamGetsTheStateOfRunningJobsThenTheirEnd) {
    EventHub hub;
    // The board is declared after the hub because its function publishes to the hub, and must not
    // outlive it.
    JobBoard jobs([&hub](const JobState& state) { hub.publish(job_event(state)); });
    hub.replay([&jobs] {
        std::vector<EventHub::Event> replay;
        for (const auto& state : jobs.current())
            replay.push_back(job_event(state));
        return replay;
    });
    // `started` holds the test back until the job has set its phase, and `release` keeps the job
    // running until the replay has been read. Without them the job might not have begun, or might
    // have ended, when the stream subscribes.
    std::latch started(1);
    std::latch release(1);
    JobState job = jobs.start("csv-import", [&](Job& work) {
        work.phase("Saving the rows");
        started.count_down();
        release.wait();
        return std::string(R"({"imported":3})");
    });
    started.wait();

    std::mutex mutex;
    std::condition_variable woken;
    bool wake = false;
    // The wake comes on the publishing thread. The flag remembers one that arrives before the test
    // waits, so it is not lost.
    auto subscription = hub.subscribe("s", [&] {
        std::lock_guard lock(mutex);
        wake = true;
        woken.notify_all();
    });
    auto replay = subscription->take();
    ASSERT_TRUE(replay);
    // The job's earlier events were published before this stream existed, so the one event here
    // comes from the replay.
    ASSERT_EQ(replay->size(), 1u);
    EXPECT_EQ(replay->front().name, "job");
    auto running = Json::parse(replay->front().data);
    EXPECT_EQ(running["id"], job.id);
    EXPECT_EQ(running["status"], "running");
    EXPECT_EQ(running["phase"], "Saving the rows");

    release.count_down();
    Json end;
    while (end.is_null()) {
        auto events = subscription->take();
        ASSERT_TRUE(events);
        for (const auto& event : *events) {
            ASSERT_EQ(event.name, "job");
            auto state = Json::parse(event.data);
            if (state["status"] != "running")
                end = state;
        }
        std::unique_lock lock(mutex);
        // An end published after the take above has set `wake`, so the wait passes at once and the
        // next round takes it. When the end is already in hand the wait must pass as well, as no
        // further event may come.
        woken.wait(lock, [&] { return wake || !end.is_null(); });
        wake = false;
    }
    EXPECT_EQ(end["id"], job.id);
    EXPECT_EQ(end["status"], "succeeded");
    EXPECT_EQ(end["result"], (Json{{"imported", 3}}));
    EXPECT_FALSE(end.contains("error"));
    jobs.stop();
    hub.close();
}

TEST(EventHub, AFailedJobCarriesTheErrorCodeOfItsKind) {
    struct Case {
        FailureKind kind;
        const char* code;
    } cases[] = {
        {FailureKind::offline, "offline"},
        {FailureKind::refused_by_service, "refused_by_service"},
        {FailureKind::invalid, "invalid"},
        {FailureKind::failed, "failed"},
    };
    for (const auto& test : cases) {
        JobState state{"ab12", "push", "Sending your data", 10, 40, "bytes", JobState::Status::failed};
        state.failure_kind = test.kind;
        state.message = "Brindle could not finish.";
        auto json = job_state_json(state);
        // The whole object is compared, so an extra field, such as a result on a failed job, would
        // fail the test too.
        EXPECT_EQ(json, (Json{{"id", "ab12"},
                              {"kind", "push"},
                              {"phase", "Sending your data"},
                              {"done", 10},
                              {"total", 40},
                              {"unit", "bytes"},
                              {"status", "failed"},
                              {"error", {{"code", test.code}, {"message", "Brindle could not finish."}}}}));
    }
}

} // namespace brindle
