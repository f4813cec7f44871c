#include "server/event_hub.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace brindle {

namespace {

using namespace std::chrono_literals;

// Everything already queued for the stream, without waiting.
std::vector<std::string> drain(EventHub::Subscription& subscription) {
    std::vector<std::string> names;
    while (auto event = subscription.next(0ms))
        names.push_back(event->name + ":" + event->data);
    return names;
}

EventHub::Event change(int n) {
    return {"change", std::to_string(n)};
}

} // namespace

// A stream that stops reading is sent one "reload" in place of the changes it missed, then the
// changes that follow; a stream that keeps up still gets every change.
TEST(EventHub, SlowStreamIsToldToReloadInsteadOfQueueingWithoutEnd) {
    EventHub hub;
    auto slow = hub.subscribe();
    auto prompt = hub.subscribe();

    std::vector<std::string> prompt_seen;
    for (int n = 0; n < 256; ++n) {
        hub.publish(change(n));
        for (auto& seen : drain(*prompt))
            prompt_seen.push_back(seen);
    }
    // A full queue is not yet an overflow: every change is still there, in order.
    auto queued = drain(*slow);
    ASSERT_EQ(queued.size(), 256u);
    EXPECT_EQ(queued.front(), "change:0");
    EXPECT_EQ(queued.back(), "change:255");

    for (int n = 0; n < 257; ++n) {
        hub.publish(change(1000 + n));
        for (auto& seen : drain(*prompt))
            prompt_seen.push_back(seen);
    }
    hub.publish(change(2000));
    EXPECT_EQ(drain(*slow), (std::vector<std::string>{"reload:{}", "change:2000"}));

    for (auto& seen : drain(*prompt))
        prompt_seen.push_back(seen);
    EXPECT_EQ(prompt_seen.size(), 256u + 257u + 1u);
    EXPECT_EQ(std::count(prompt_seen.begin(), prompt_seen.end(), "reload:{}"), 0);
}

// Publishing from one thread while streams read, subscribe and leave from others loses nothing for a
// stream that keeps up, and closing wakes a stream that is waiting.
TEST(EventHub, PublishersReadersAndCloseOnSeveralThreads) {
    EventHub hub;
    auto reader = hub.subscribe();
    constexpr int published = 200;

    std::thread publisher([&] {
        for (int n = 0; n < published; ++n)
            hub.publish(change(n));
    });
    std::thread churn([&] {
        for (int n = 0; n < 50; ++n)
            hub.unsubscribe(hub.subscribe());
    });
    int received = 0;
    int last = -1;
    bool in_order = true;
    while (received < published) {
        auto event = reader->next(5s);
        ASSERT_TRUE(event) << "after " << received << " events";
        int n = std::stoi(event->data);
        in_order = in_order && n == last + 1;
        last = n;
        ++received;
    }
    publisher.join();
    churn.join();
    EXPECT_TRUE(in_order);

    std::optional<EventHub::Event> woken;
    std::thread waiting([&] { woken = reader->next(30s); });
    std::this_thread::sleep_for(20ms);
    auto started = std::chrono::steady_clock::now();
    hub.close();
    waiting.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_FALSE(woken);
    EXPECT_TRUE(reader->closed());
}

// A stream sees the events queued before the hub closed, and only then reports closed; a stream
// opened after closing is closed at once.
TEST(EventHub, ClosingDeliversWhatWasQueued) {
    EventHub hub;
    auto stream = hub.subscribe();
    hub.publish(change(1));
    hub.close();
    EXPECT_FALSE(stream->closed());
    EXPECT_EQ(drain(*stream), (std::vector<std::string>{"change:1"}));
    EXPECT_TRUE(stream->closed());

    hub.publish(change(2));
    EXPECT_TRUE(drain(*stream).empty());
    EXPECT_TRUE(hub.subscribe()->closed());
}

} // namespace brindle
