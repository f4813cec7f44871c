#include "core/domain/sa103_rules.h"

#include <algorithm>

namespace brindle {

Money simplified_mileage_allowance(std::int64_t miles) {
    if (miles <= 0)
        return 0;
    std::int64_t first = std::min(miles, simplified_mileage_threshold);
    return first * simplified_mileage_first_rate + (miles - first) * simplified_mileage_later_rate;
}

} // namespace brindle
