/*
 * Runs hand_over() with small limits and with failures on either side, checking what the consumer
 * received and which exception reached the caller.
 */
#include "core/base/hand_over.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace brindle {
namespace {

TEST(HandOver, EveryItemArrivesInOrderWhateverTheLimits) {
    // Each item weighs 7 + 1 = 8. The default limits never fill a batch, so finish() sends all
    // 5000; {1, 1} sends every item alone; {100, 2} sends 13 at a time and leaves 8 for finish().
    for (HandOverLimits limits : {HandOverLimits{}, HandOverLimits{1, 1}, HandOverLimits{100, 2}}) {
        std::vector<int> received;
        hand_over<int>(
            [](auto give) {
                for (int i = 0; i < 5000; ++i)
                    give(i, 7);
            },
            [&](int item) { received.push_back(item); }, limits);
        ASSERT_EQ(received.size(), 5000u);
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ(received[static_cast<std::size_t>(i)], i);
    }
}

TEST(HandOver, AProducersFailureArrivesAfterWhatItGaveBeforeIt) {
    std::vector<std::string> received;
    try {
        hand_over<std::string>(
            [](auto give) {
                for (int i = 0; i < 1000; ++i)
                    give(std::to_string(i), 1);
                throw std::runtime_error("row 1000 is broken");
            },
            [&](const std::string& item) { received.push_back(item); }, HandOverLimits{10, 2});
        FAIL() << "the producer's failure was lost";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "row 1000 is broken");
    }
    ASSERT_EQ(received.size(), 1000u);
    EXPECT_EQ(received.back(), "999");
}

// The producer loops for ever, so the test ends only because stop() makes a later give() throw
// inside it.
TEST(HandOver, AConsumersFailureStopsAProducerThatWouldNotEnd) {
    int received = 0;
    EXPECT_THROW(hand_over<int>(
                     [](auto give) {
                         for (int i = 0;; ++i)
                             give(i, 1);
                     },
                     [&](int item) {
                         if (item == 500)
                             throw std::runtime_error("the key 500 exists");
                         ++received;
                     },
                     HandOverLimits{16, 2}),
                 std::runtime_error);
    // Items 0 to 499 were counted; item 500 threw before the increment.
    EXPECT_EQ(received, 500);
}

} // namespace
} // namespace brindle
