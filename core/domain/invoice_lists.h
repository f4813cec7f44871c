#pragma once

#include "core/store/value.h"

#include <cstdint>
#include <string>

namespace brindle {

class Store;

// The Invoices tab: the invoices in flight (draft, printed, sent) newest first with their count and
// the sum of their totals outstanding, and the number of all invoices.
Json invoice_list_view(Store& store);

struct InvoiceHistoryFilters {
    std::string client; // a client id, or empty for all
    std::string from;   // "yyyy-MM-dd" or empty
    std::string to;     // "yyyy-MM-dd" or empty
    std::string status = "all";
    std::int64_t limit = 25;
};

// Every invoice, newest issued first (one day in key order), filtered, the first `limit` of them.
// Reads only the invoices it shows (and counts the rest). Fails with a message for a date that is not
// "yyyy-MM-dd" or an unknown status.
Json invoice_history_view(Store& store, const InvoiceHistoryFilters& filters);

} // namespace brindle
