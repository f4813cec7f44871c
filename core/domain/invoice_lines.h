#pragma once

#include "core/store/value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brindle {

// The rate a time entry is billed at: its own `rateInPence`, else the client's first hourly rate,
// else 0.
std::int64_t time_entry_rate(const Json& entry, const std::optional<Json>& client);

// The line items of a new invoice, the invoice's own copy of the work. For each time entry in the
// given order a "time" line followed by one "expense" line per charge; then a "mileage" line for each
// mileage entry at `mileage_rate_in_pence`; all sorted by date, oldest first, stably (so on one date
// a time line keeps its charges after it and time stays before mileage). Each line gets an id from
// `new_id`. Lines of entries without a valid date have none and come first.
Json build_invoice_lines(const std::vector<Json>& time_entries, const std::vector<Json>& mileage_entries,
                         const std::optional<Json>& client, std::int64_t mileage_rate_in_pence,
                         const std::function<std::string()>& new_id);

} // namespace brindle
