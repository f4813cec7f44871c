#include "core/domain/sa103_rules.h"

#include <gtest/gtest.h>
#include <map>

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

TEST(WholePounds, IncomeRoundsDownAndExpensesUp) {
    struct Case {
        Money pence, income, expense;
    };
    const Case cases[] = {
        {0, 0, 0},          {1, 0, 100},        {99, 0, 100}, {100, 100, 100}, {12345, 12300, 12400},
        {-150, -200, -100}, {-100, -100, -100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(income_in_whole_pounds(c.pence), c.income) << c.pence;
        EXPECT_EQ(expense_in_whole_pounds(c.pence), c.expense) << c.pence;
    }
}

// Each box is rounded on its own and boxes 20 and 21/22 come from the rounded boxes, not from rounding
// the exact totals.
TEST(WholePounds, TotalAndNetFromTheRoundedBoxes) {
    struct Case {
        const char* name;
        Money turnover;
        std::map<int, Money> expenses;
        std::map<int, Money> rounded;
        Money total, net;
    };
    std::map<int, Money> pennies;
    std::map<int, Money> pounds;
    for (int box = 11; box <= 19; ++box) {
        pennies[box] = 1;
        pounds[box] = 100;
    }
    const Case cases[] = {
        // Nine pennies are £9 on the form (not the £1 of their 9p total); £1,000.99 is £1,000.
        {"a penny in every box", 100'099, pennies, pounds, 900, 100'000 - 900},
        // A profit of 49p becomes a loss of £1: £10 turnover less £11 in box 19.
        {"profit turns to loss", 1'050, {{19, 1'001}}, {{19, 1'100}}, 1'100, -100},
        {"whole pounds stay",
         500'000,
         {{12, 22'000}, {18, 4'500}},
         {{12, 22'000}, {18, 4'500}},
         26'500,
         473'500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        YearSnapshot exact{c.turnover, c.expenses, 0, 0};
        for (const auto& [box, amount] : c.expenses)
            exact.total_expenses += amount;
        exact.net_profit = exact.turnover - exact.total_expenses;
        YearSnapshot whole = in_whole_pounds(exact);
        EXPECT_EQ(whole.turnover, income_in_whole_pounds(c.turnover));
        EXPECT_EQ(whole.expenses, c.rounded);
        EXPECT_EQ(whole.total_expenses, c.total);
        EXPECT_EQ(whole.net_profit, c.net);
    }
    EXPECT_EQ(format_whole_pounds(123'400), "£1,234");
    EXPECT_EQ(format_whole_pounds(-500), "-£5");
}

} // namespace

} // namespace brindle
