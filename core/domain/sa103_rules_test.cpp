#include "core/domain/sa103_rules.h"

#include <gtest/gtest.h>

namespace brindle {

namespace {

TEST(SimplifiedMileage, FortyFivePenceToTenThousandMilesThenTwentyFive) {
    struct Case {
        std::int64_t miles;
        Money allowance;
    };
    const Case cases[] = {
        {0, 0},
        {1, 45},
        {9'999, 449'955},            // £4,499.55
        {10'000, 450'000},           // £4,500.00
        {10'001, 450'025},           // £4,500.25: the mile after the threshold is at 25p
        {25'000, 450'000 + 375'000}, // 15,000 miles at 25p: £8,250.00
        {-3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(simplified_mileage_allowance(c.miles), c.allowance) << c.miles << " miles";
}

} // namespace

} // namespace brindle
