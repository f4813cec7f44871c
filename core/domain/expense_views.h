#pragma once

#include "core/base/clock.h"
#include "core/store/value.h"

#include <cstdint>
#include <string>

namespace brindle {

class Store;

// What the expenses home shows: the 50 most recent expenses grouped by day, with their total. Rows
// never carry the receipt image.
Json expenses_home_view(Store& store, Instant now);

struct ExpenseHistoryFilters {
    std::string from;     // "yyyy-MM-dd" or empty
    std::string to;       // "yyyy-MM-dd" or empty
    std::string category; // a box number, or empty for all
    std::int64_t limit = 50;
};

// Every expense, newest first, filtered, the first `limit` of them, with the count and the total of
// all that match. Fails with a message for a date that is not "yyyy-MM-dd" or a category that is not
// a whole number.
Json expense_history_view(Store& store, const ExpenseHistoryFilters& filters);

} // namespace brindle
