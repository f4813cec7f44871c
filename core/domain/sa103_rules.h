#pragma once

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

} // namespace brindle
