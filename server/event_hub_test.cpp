#include "server/event_hub.h"

#include <gtest/gtest.h>

namespace brindle {

TEST(EventHub, KeepsAFewStreamsPerSessionClosingTheOldest) {
    EventHub hub;
    int wakes = 0;
    std::vector<std::shared_ptr<EventHub::Subscription>> first;
    for (std::size_t i = 0; i < EventHub::most_streams_per_session; ++i)
        first.push_back(hub.subscribe("session=a", [&wakes] { ++wakes; }));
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
    EXPECT_EQ(events->front().name, "reload");
    hub.close();
    EXPECT_FALSE(subscription->take());
}

} // namespace brindle
