/*
 * Reads and writes the settings kept in row 1 of the settings table and puts the stored time zone
 * into force. A typed rate goes through read_mileage_rate first, since save_mileage_rate stores
 * the number it is given without checking it.
 */
#include "core/domain/settings_view.h"

#include "core/base/log.h"
#include "core/domain/amount_limits.h"
#include "core/domain/quarterly_updates.h"
#include "core/format/time_zone.h"
#include "core/store/record_members.h"
#include "core/store/seeding.h"
#include "core/store/store.h"

#include <charconv>

namespace brindle {

Json settings_view(Store& store) {
    auto settings = store.get("settings", 1);
    Json view = Json::object();
    view["mileageRateInPence"] =
        settings ? integer_member(*settings, "mileageRateInPence", default_mileage_rate_in_pence)
                 : default_mileage_rate_in_pence;
    view["detailedEntryStatus"] = settings ? boolean_member(*settings, "detailedEntryStatus") : false;
    view["quarterlyPeriods"] = quarter_periods_settings_json(quarter_periods_setting(store));
    return view;
}

std::optional<std::int64_t> read_mileage_rate(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
        ++at;
    bool negative = false;
    // The index moves past either sign, but only a minus sets the flag. The flag alone refuses the
    // text below, so "-0" fails before any value is read.
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    std::size_t digits = at;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == at || negative)
        return std::nullopt;
    std::int64_t value = 0;
    // The range holds nothing but digits, so the error left to catch is overflow: twenty nines do
    // not fit 64 bits and read as nothing.
    auto [end, error] = std::from_chars(text.data() + at, text.data() + digits, value);
    if (error != std::errc() || value <= 0 || value > largest_amount_in_pence)
        return std::nullopt;
    return value;
}

void save_mileage_rate(Store& store, std::int64_t pence) {
    ensure_settings(store);
    store.update("settings", 1, Json{{"mileageRateInPence", pence}});
}

std::string follow_settings_time_zone(Store& store) {
    auto settings = store.get("settings", 1);
    std::string named = settings ? text_member(*settings, "timeZone") : "";
    if (named.empty())
        named = std::string(default_business_time_zone);
    // An unknown zone is replaced for this run only. The row keeps its name, so the line is logged
    // again at the next call.
    if (!use_business_time_zone(named)) {
        log_line("The settings name the time zone \"" + named +
                 "\", which this computer does not know; using " + std::string(default_business_time_zone) +
                 ".");
        use_business_time_zone(default_business_time_zone);
    }
    return business_time_zone().name();
}

} // namespace brindle
