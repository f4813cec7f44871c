#pragma once

#include "core/format/calendar.h"

#include <string>
#include <vector>

namespace brindle {

template <typename Item> struct DayGroup {
    std::string label;
    std::vector<Item> items;
};

// Walks items already sorted by day and starts a new group whenever the day label changes; equal
// labels that are not adjacent form separate groups.
template <typename Item, typename DateOf>
std::vector<DayGroup<Item>> group_by_day(const std::vector<Item>& items, DateOf date_of, Instant now) {
    std::vector<DayGroup<Item>> groups;
    for (const auto& item : items) {
        std::string label = day_label(date_of(item), now);
        if (groups.empty() || groups.back().label != label)
            groups.push_back(DayGroup<Item>{label, {}});
        groups.back().items.push_back(item);
    }
    return groups;
}

} // namespace brindle
