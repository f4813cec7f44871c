#pragma once

#include "core/format/money.h"
#include "core/store/record_members.h"
#include "core/store/seeding.h"
#include "core/store/value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// Billing state of a time or mileage entry: "unbilled", "billed" (when the detailed setting is off),
// or the status of its invoice, "draft", "printed", "sent" or "paid".
using EntryStatus = std::string;

// The invoice statuses of work that is raised but not yet paid or voided.
const std::vector<std::string>& in_flight_statuses();

// Finds an invoice by id; nothing when there is none.
using InvoiceLookup = std::function<std::optional<Json>(const std::string& id)>;

// Unbilled without an invoice (no `invoiceId`, or null or ""); "billed" when `detailed` is off; otherwise the invoice's status, or
// "unbilled" again when the invoice is missing or void.
EntryStatus entry_status(const Json& entry, const InvoiceLookup& invoices, bool detailed);

// A status pill: its label, and the status whose theme colours the page draws it in ("unbilled" for
// any status without a pill of its own).
struct StatusBadge {
    std::string label;
    std::string status;
};
StatusBadge status_badge(std::string_view status);
Json badge_json(const StatusBadge& badge);

enum class WorkKind { time, mileage };
std::string_view kind_name(WorkKind kind);
std::string_view table_of(WorkKind kind);

// (minutes ÷ 60) × rate in double precision, rounded half up: 11 minutes at 330 pence give 60.
Money time_value(std::int64_t minutes, std::int64_t rate_in_pence);

// The money value of an entry on the log screens: time by its own rate, else its client's first
// rate, else 0 (charges not included); mileage at the current mileage rate.
Money work_item_value(WorkKind kind, const Json& entry, const std::optional<Json>& client,
                      std::int64_t mileage_rate_in_pence);

// Settings row 1 as readers see it: a missing row or member means the default mileage rate and the
// simple status.
struct SettingsView {
    std::int64_t mileage_rate_in_pence = default_mileage_rate_in_pence;
    bool detailed_entry_status = false;
};
SettingsView settings_view(const std::optional<Json>& settings);

} // namespace brindle
