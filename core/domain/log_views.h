#pragma once

#include "core/base/clock.h"
#include "core/store/value.h"

#include <cstdint>
#include <string>

namespace brindle {

class Store;

// What the Log tab shows: unbilled work grouped by day with its totals, work on open invoices when
// the detailed status is on, and the number of all entries.
Json log_home_view(Store& store, Instant now);

struct LogHistoryFilters {
    std::string client; // a client id, or empty for all
    std::string from;   // "yyyy-MM-dd" or empty
    std::string to;     // "yyyy-MM-dd" or empty
    std::string status = "all";
    std::string type = "all";
    std::int64_t limit = 25;
};

// Every entry ever logged, newest first, filtered, the first `limit` of them. Reads only the rows it
// shows (and counts the rest). Fails with a message for a date that is not "yyyy-MM-dd" or an
// unknown status or type.
Json log_history_view(Store& store, const LogHistoryFilters& filters);

} // namespace brindle
