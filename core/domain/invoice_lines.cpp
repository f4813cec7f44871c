/*
 * Turns time entries, their charges and mileage entries into the lines of an invoice, working on
 * JSON values alone without a store. Lines are built in the order given and sorted by date only at
 * the end. Rates are settled here and written into each line, so a later change to the entry or
 * the client does not reach it.
 */
#include "core/domain/invoice_lines.h"

#include "core/store/record_members.h"

#include <algorithm>
#include <limits>

namespace brindle {

std::int64_t time_entry_rate(const Json& entry, const std::optional<Json>& client) {
    // The presence of the member is tested, not its value, so an entry with its own rate of 0 does
    // not fall back to the client's.
    if (auto own = optional_integer_member(entry, "rateInPence"))
        return *own;
    if (!client)
        return 0;
    auto rates = objects_in(*client, "hourlyRates");
    return rates.empty() ? 0 : integer_member(*rates.front(), "rateInPence");
}

namespace {

Json line(const std::string& id, const char* type, const Json& entry, const std::string& description,
          std::int64_t quantity, std::int64_t rate, const std::string& entry_id) {
    Json line = Json::object();
    line["id"] = id;
    line["type"] = type;
    if (auto date = instant_member(entry, "date"))
        line["date"] = instant_value(*date);
    line["description"] = description;
    line["quantity"] = quantity;
    line["unitRateInPence"] = rate;
    line["entryIds"] = Json::array({entry_id});
    return line;
}

Instant date_of(const Json& line) {
    return instant_member(line, "date").value_or(std::numeric_limits<Instant>::min());
}

} // namespace

Json build_invoice_lines(const std::vector<Json>& time_entries, const std::vector<Json>& mileage_entries,
                         const std::optional<Json>& client, std::int64_t mileage_rate_in_pence,
                         const std::function<std::string()>& new_id) {
    std::vector<Json> lines;
    for (const Json& entry : time_entries) {
        const std::string entry_id = text_member(entry, "id");
        lines.push_back(line(new_id(), "time", entry, text_member(entry, "description"),
                             integer_member(entry, "minutes"), time_entry_rate(entry, client), entry_id));
        // A charge is one unit at its full amount. It carries its time entry's id, so several
        // lines can name one entry.
        for (const Json* charge : objects_in(entry, "expenses"))
            lines.push_back(line(new_id(), "expense", entry, text_member(*charge, "description"), 1,
                                 integer_member(*charge, "amountInPence"), entry_id));
    }
    for (const Json& entry : mileage_entries)
        lines.push_back(line(new_id(), "mileage", entry, text_member(entry, "description"),
                             integer_member(entry, "miles"), mileage_rate_in_pence,
                             text_member(entry, "id")));
    // Work on 2 December with a charge, then work on 1 December, comes out as 1st, 2nd, charge; an
    // unstable sort could part the charge from its work.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Json& a, const Json& b) { return date_of(a) < date_of(b); });
    Json list = Json::array();
    for (auto& item : lines)
        list.push_back(std::move(item));
    return list;
}

} // namespace brindle
