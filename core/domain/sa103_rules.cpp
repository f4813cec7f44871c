/*
 * Works out figures for the tax return in integer pence: the two-rate mileage allowance, and a
 * year's figures moved to whole pounds box by box before they are totalled.
 */
#include "core/domain/sa103_rules.h"

#include <algorithm>

namespace brindle {

Money simplified_mileage_allowance(std::int64_t miles) {
    if (miles <= 0)
        return 0;
    std::int64_t first = std::min(miles, simplified_mileage_threshold);
    return first * simplified_mileage_first_rate + (miles - first) * simplified_mileage_later_rate;
}

Money income_in_whole_pounds(Money pence) {
    Money pounds = pence / 100;
    // Division cuts towards zero, so only a negative amount with odd pence needs the step down:
    // -150 divides to -1, then becomes -2 pounds.
    if (pence % 100 < 0)
        --pounds;
    return pounds * 100;
}

Money expense_in_whole_pounds(Money pence) {
    Money pounds = pence / 100;
    if (pence % 100 > 0)
        ++pounds;
    return pounds * 100;
}

YearSnapshot in_whole_pounds(const YearSnapshot& figures) {
    YearSnapshot whole;
    whole.turnover = income_in_whole_pounds(figures.turnover);
    for (const auto& [box, amount] : figures.expenses) {
        Money rounded = expense_in_whole_pounds(amount);
        whole.expenses[box] = rounded;
        whole.total_expenses += rounded;
    }
    whole.net_profit = whole.turnover - whole.total_expenses;
    return whole;
}

} // namespace brindle
