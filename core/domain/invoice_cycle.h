#pragma once

#include "core/base/clock.h"
#include "core/format/money.h"
#include "core/store/value.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// The rhythm on which the user means to invoice a client. All dates are local midnights and all
// arithmetic runs on local calendar days, so a clock change never shifts a cycle date.
enum class CycleFrequency { weekly, fortnightly, monthly, quarterly };

struct InvoiceCycle {
    CycleFrequency frequency = CycleFrequency::monthly;
    int anchor_day = 1;              // weekday 0 Monday .. 6 Sunday, or day of month (28 at most counts)
    std::optional<int> anchor_month; // quarterly: the first month of the quarter pattern, 1..12
};

std::optional<CycleFrequency> cycle_frequency(std::string_view text);

// A client's `invoiceCycle`, or nothing when it has none or its frequency is not one of the four.
std::optional<InvoiceCycle> invoice_cycle_of(const Json& client);

// Up to four coming invoice dates of a cycle, as the client form previews them (local midnights later
// than `now`); none without a frequency. The form always has an anchor month, January by default.
std::vector<Instant> upcoming_invoice_dates(std::string_view frequency, int anchor_day, int anchor_month,
                                            Instant now);

// The cycle date on or before today (today = the local day of `now`). A fortnight has no stored phase:
// it is measured from today, so the previous date is 0 to 13 days ago.
Instant previous_cycle_date(const InvoiceCycle& cycle, Instant now);
// The cycle date after today.
Instant next_cycle_date(const InvoiceCycle& cycle, Instant now);
// Both of a client's; nothing when the client has no cycle.
std::optional<Instant> previous_cycle_date(const Json& client, Instant now);
std::optional<Instant> next_cycle_date(const Json& client, Instant now);

struct DueForInvoicingItem {
    std::string client_id;
    std::string client_name;
    int days_overdue = 0; // positive overdue, 0 due today, negative due in that many days
    Instant next_due = 0; // the cycle date concerned
    Money unbilled_pence = 0;

    bool operator==(const DueForInvoicingItem&) const = default;
};

// The clients (in the given order) with a cycle and unbilled work above zero that are overdue (no
// invoice other than a void one issued on or after the previous cycle date) or coming due within
// `window_days`; most overdue first, ties in client order. `invoices` needs `clientId`, `status` and
// `issuedAt` only, and may leave out invoices issued before every client's previous cycle date.
std::vector<DueForInvoicingItem> due_for_invoicing(const std::vector<Json>& clients,
                                                   const std::vector<Json>& invoices,
                                                   const std::map<std::string, Money>& unbilled_pence,
                                                   Instant now, int window_days = 7);

// The calendar reminder's RRULE text ("RRULE:FREQ=WEEKLY;BYDAY=MO", …); empty without a cycle.
std::string cycle_recurrence_rule(const Json& client);
// The first reminder's local day as "yyyy-MM-dd": the first cycle date later than `now`; empty without
// a cycle.
std::string first_reminder_date(const Json& client, Instant now);

} // namespace brindle
