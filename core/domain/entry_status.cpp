#include "core/domain/entry_status.h"

#include <cmath>

namespace brindle {

const std::vector<std::string>& in_flight_statuses() {
    static const std::vector<std::string> statuses = {"draft", "printed", "sent"};
    return statuses;
}

std::int64_t integer_member(const Json& record, const char* name, std::int64_t fallback) {
    auto member = record.find(name);
    if (member == record.end() || !member->is_number())
        return fallback;
    double value = member->get<double>();
    if (!std::isfinite(value))
        return fallback;
    return static_cast<std::int64_t>(value);
}

std::string text_member(const Json& record, const char* name) {
    auto member = record.find(name);
    if (member == record.end() || !member->is_string())
        return {};
    return member->get<std::string>();
}

EntryStatus entry_status(const Json& entry, const InvoiceLookup& invoices, bool detailed) {
    std::string invoice_id = text_member(entry, "invoiceId");
    if (!entry.contains("invoiceId") || is_undefined(entry["invoiceId"]))
        return "unbilled";
    if (!detailed)
        return "billed";
    auto invoice = invoices(invoice_id);
    if (!invoice)
        return "unbilled";
    std::string status = text_member(*invoice, "status");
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

Money time_value(std::int64_t minutes, std::int64_t rate_in_pence) {
    return static_cast<Money>(
        round_half_up(static_cast<double>(minutes) / 60 * static_cast<double>(rate_in_pence)));
}

Money work_item_value(WorkKind kind, const Json& entry, const std::optional<Json>& client,
                      std::int64_t mileage_rate_in_pence) {
    if (kind == WorkKind::mileage)
        return integer_member(entry, "miles") * mileage_rate_in_pence;
    std::int64_t rate = 0;
    if (entry.contains("rateInPence") && entry["rateInPence"].is_number()) {
        rate = integer_member(entry, "rateInPence");
    } else if (client) {
        auto rates = client->find("hourlyRates");
        if (rates != client->end() && rates->is_array() && !rates->empty() && (*rates)[0].is_object())
            rate = integer_member((*rates)[0], "rateInPence");
    }
    return time_value(integer_member(entry, "minutes"), rate);
}

SettingsView settings_view(const std::optional<Json>& settings) {
    SettingsView view;
    if (!settings)
        return view;
    view.mileage_rate_in_pence =
        integer_member(*settings, "mileageRateInPence", default_mileage_rate_in_pence);
    auto detailed = settings->find("detailedEntryStatus");
    view.detailed_entry_status =
        detailed != settings->end() && detailed->is_boolean() && detailed->get<bool>();
    return view;
}

} // namespace brindle
