/*
 * Works out an entry's billing status, badge and money value. The status string from entry_status
 * goes to status_badge for its label, and badge_json writes that pair as JSON. Money is computed
 * in double precision and clamped before conversion, while invoices, client and settings come from
 * the caller.
 */
#include "core/domain/entry_status.h"

#include <algorithm>
#include <cmath>

namespace brindle {

const std::vector<std::string>& in_flight_statuses() {
    static const std::vector<std::string> statuses = {"draft", "printed", "sent"};
    return statuses;
}

EntryStatus entry_status(const Json& entry, const InvoiceLookup& invoices, bool detailed) {
    if (!is_set(entry, "invoiceId"))
        return "unbilled";
    // Returning before the lookup means an entry whose invoice is void or missing still reads
    // "billed" here.
    if (!detailed)
        return "billed";
    auto invoice = invoices(text_member(entry, "invoiceId"));
    if (!invoice)
        return "unbilled";
    std::string status = text_member(*invoice, "status");
    // An empty status counts as unbilled, so callers never receive an empty string.
    if (status == "void" || status.empty())
        return "unbilled";
    return status;
}

StatusBadge status_badge(std::string_view status) {
    if (status == "draft")
        return {"Draft", "draft"};
    if (status == "printed")
        return {"Printed", "printed"};
    if (status == "sent")
        return {"Sent", "sent"};
    if (status == "paid")
        return {"Paid", "paid"};
    if (status == "billed")
        return {"Billed", "billed"};
    return {"Unbilled", "unbilled"};
}

Json badge_json(const StatusBadge& badge) {
    return Json{{"label", badge.label}, {"status", badge.status}};
}

std::string_view kind_name(WorkKind kind) {
    return kind == WorkKind::time ? "time" : "mileage";
}

std::string_view table_of(WorkKind kind) {
    return kind == WorkKind::time ? "timeEntries" : "mileageEntries";
}

namespace {

// Pence from a product in double precision. Values from imported records can be anything a number
// member holds; beyond ±9×10^15 pence the product is held there rather than overflowing.
Money saturated_pence(double pence) {
    constexpr double limit = 9.0e15;
    // Clamp before the cast, because converting a double outside the integer's range is undefined
    // behaviour.
    return static_cast<Money>(std::clamp(pence, -limit, limit));
}

} // namespace

Money time_value(std::int64_t minutes, std::int64_t rate_in_pence) {
    // Dividing first affects the result: 11 / 60 × 330 lands just under 60.5 and rounds to 60,
    // whereas 11 × 330 / 60 is exactly 60.5 and would give 61.
    return saturated_pence(
        round_half_up(static_cast<double>(minutes) / 60 * static_cast<double>(rate_in_pence)));
}

Money work_item_value(WorkKind kind, const Json& entry, const std::optional<Json>& client,
                      std::int64_t mileage_rate_in_pence) {
    // Mileage ignores both the client and any rate stored on the entry.
    if (kind == WorkKind::mileage)
        return saturated_pence(static_cast<double>(integer_member(entry, "miles")) *
                               static_cast<double>(mileage_rate_in_pence));
    std::int64_t rate = 0;
    // Presence decides, not size: an own rate of 0 still keeps the client's rate out.
    if (auto own = optional_integer_member(entry, "rateInPence")) {
        rate = *own;
    } else if (client) {
        auto rates = objects_in(*client, "hourlyRates");
        if (!rates.empty())
            rate = integer_member(*rates.front(), "rateInPence");
    }
    return time_value(integer_member(entry, "minutes"), rate);
}

SettingsView settings_view(const std::optional<Json>& settings) {
    SettingsView view;
    if (!settings)
        return view;
    view.mileage_rate_in_pence =
        integer_member(*settings, "mileageRateInPence", default_mileage_rate_in_pence);
    view.detailed_entry_status = boolean_member(*settings, "detailedEntryStatus");
    return view;
}

} // namespace brindle
