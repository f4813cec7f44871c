#include "core/domain/expense_categories.h"

#include <gtest/gtest.h>

namespace brindle {

namespace {

TEST(ExpenseCategories, LabelsFallBackToOtherInNoBox) {
    EXPECT_EQ(expense_category_label(12), "Car, van and travel expenses");
    EXPECT_EQ(expense_category_label(19), "Other allowable business expenses");
    for (int box : {0, 10, 20, -12})
        EXPECT_EQ(expense_category_label(box), "Other (not in any box)") << box;
}

TEST(ExpenseCategories, LookupByNumberLabelOrFirstWords) {
    struct Case {
        const char* text;
        std::optional<int> box;
    };
    const Case cases[] = {
        {"12", 12},
        {"19", 19},
        {"15 Repairs", 15},
        {" 11", 11},
        {"CAR, VAN AND TRAVEL EXPENSES", 12},
        {"Car, van and travel costs", 12},
        {"accountancy, legal and other", 16},
        {"phone, fax, stationery", 18},
        {"travel", std::nullopt},
        {"car van and", std::nullopt}, // the comma is part of the first word
        {"10", std::nullopt},
        {"20", std::nullopt},
        {"", std::nullopt},
        // "and" and "other" alone are in several labels; only all three first words decide.
        {"other", std::nullopt},
        // Box 14's first words ("rent, rates, power") precede box 19 in table order.
        {"rent, rates, power and other allowable business expenses", 14},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expense_category_named(c.text), c.box) << c.text;
}

} // namespace

} // namespace brindle
