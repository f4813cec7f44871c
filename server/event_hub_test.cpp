/*
 * Exercises the hub without a server: the limit on streams per session, the reload that replaces a
 * long queue, and publishing while another thread subscribes and unsubscribes. The wake callbacks
 * do nothing or count, and the tests call take() themselves, where an empty optional means the
 * stream has ended and an empty vector that nothing is waiting.
 */
#include "server/event_hub.h"

#include <gtest/gtest.h>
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
    // Another session's stream does not count towards the limit of session=a; the ninth stream of
    // session=a, made next, is what closes the first.
    auto other = hub.subscribe("session=b", [] {});
    auto newest = hub.subscribe("session=a", [] {});

    EXPECT_EQ(wakes, 1) << "the oldest stream is woken to end";
    EXPECT_FALSE(first.front()->take());
    for (std::size_t i = 1; i < first.size(); ++i)
        EXPECT_TRUE(first[i]->take()) << i;

    hub.publish({"change", "{}"});
    EXPECT_EQ(newest->take()->size(), 1u);
    EXPECT_EQ(other->take()->size(), 1u);
    EXPECT_FALSE(first.front()->take());
}

TEST(EventHub, AStreamFarBehindIsToldToReload) {
    EventHub hub;
    auto subscription = hub.subscribe("s", [] {});
    for (int i = 0; i < 1000; ++i)
        hub.publish({"change", std::to_string(i)});
    auto events = subscription->take();
    ASSERT_TRUE(events);
    ASSERT_FALSE(events->empty());
    // The queue was reset several times on the way to 1000, so it starts with a reload rather than
    // with event 0.
    EXPECT_EQ(events->front().name, "reload");
    hub.close();
    EXPECT_FALSE(subscription->take());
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
        // take() does not wait, so this loop polls; yielding lets the publisher and churn threads
        // run.
        std::this_thread::yield();
    }
    publisher.join();
    churn.join();
    for (int n = 0; n < published; ++n)
        EXPECT_EQ(seen[n], std::to_string(n));

    hub.close();
    EXPECT_FALSE(reader->take());
}

} // namespace brindle
