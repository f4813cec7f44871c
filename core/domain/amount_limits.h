#pragma once

#include "core/format/money.h"

#include <cstdint>

namespace brindle {

// Bounds on what one rate, item or entry may hold: far beyond any real business, and small enough
// that no value or total of them comes near the limits of 64-bit pence.
inline constexpr Money largest_amount_in_pence = 1'000'000'000; // £10,000,000
inline constexpr std::int64_t largest_entry_hours = 10'000;
inline constexpr std::int64_t largest_entry_miles = 100'000;

inline bool is_within_amount_limit(Money pence) {
    return pence >= -largest_amount_in_pence && pence <= largest_amount_in_pence;
}

} // namespace brindle
