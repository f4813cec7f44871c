#pragma once

#include "core/domain/financial_year.h"
#include "core/format/money.h"

#include <cstdint>

namespace brindle {

// HMRC's simplified expenses for cars and goods vehicles: a flat rate for each business mile in place
// of the actual costs of buying and running the vehicle. Motorcycles (24p a mile) are not covered.
inline constexpr std::int64_t simplified_mileage_threshold = 10'000; // miles a year at the higher rate
inline constexpr Money simplified_mileage_first_rate = 45;           // pence a mile up to the threshold
inline constexpr Money simplified_mileage_later_rate = 25;           // pence a mile after it

// The allowance for a year's business miles: 45p for each of the first 10,000, 25p for each after.
// Nothing for no miles (or a negative count).
Money simplified_mileage_allowance(std::int64_t miles);

// The return takes whole pounds, and HMRC lets income be rounded down and expenses up. Both answer
// pence, a multiple of 100, rounding towards minus and plus infinity: -150 gives -200 and -100.
Money income_in_whole_pounds(Money pence);
Money expense_in_whole_pounds(Money pence);

// The figures as the form takes them: turnover rounded down, each of boxes 11..19 rounded up, box 20
// the sum of the rounded boxes and the net profit (box 21, or box 22 as a loss) the rounded turnover
// less that sum, so the rounded figures add up on the form even where the pence figures round
// otherwise.
YearSnapshot in_whole_pounds(const YearSnapshot& figures);

} // namespace brindle
