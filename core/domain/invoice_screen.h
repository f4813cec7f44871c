#pragma once

#include "core/base/clock.h"
#include "core/store/value.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brindle {

class Store;
class Transaction;

// The lines of an invoice in the order every view of it shows them: by the line's `date`, or else the
// date of the entry named by its first `entryIds` element (looked up in `entry_dates`), oldest first;
// a line with no date at all comes first. The sort is stable.
struct DatedLine {
    const Json* line;
    std::optional<Instant> own_date;   // the line's `date`
    std::optional<Instant> shown_date; // the line's date or its first entry's
};
std::vector<DatedLine> ordered_invoice_lines(const Json& invoice,
                                             const std::map<std::string, Instant>& entry_dates);

// The dates of the time and mileage entries that carry `invoice_id`, by entry id. The transaction must
// cover `timeEntries` and `mileageEntries`.
std::map<std::string, Instant> billed_entry_dates(Transaction& transaction, const std::string& invoice_id);

// The address lines of a client or the company, each only when not empty; the country only when asked.
enum class Country { include, leave_out };
Json address_lines(const Json& owner, Country country);

// What the invoice screen shows: the header (number, badge with its overdue form, help text), "Bill
// to", "Dates", "Email history", "Items" with the total, "Notes", the overdue strip, the actions of its
// status, the texts of its sheets and the client contacts the e-mail sheet offers. Nothing when there
// is no such invoice.
std::optional<Json> invoice_screen_view(Store& store, const std::string& id);

} // namespace brindle
