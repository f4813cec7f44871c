#pragma once

#include "core/store/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindle {

class Store;

// The stored settings the Settings screen edits: {"mileageRateInPence", "detailedEntryStatus",
// "quarterlyPeriods"}; a store without the row reads as 45 pence, off and standard periods.
Json settings_view(Store& store);

// The mileage rate typed in "Rate per mile", read as the field does: blanks, then an optional sign and
// the leading digits ("40.9" reads as 40). Nothing when no digits lead, or for a value of 0 or less
// (nothing is saved then); values beyond the amount limit read as nothing too.
std::optional<std::int64_t> read_mileage_rate(std::string_view text);

// Writes Settings row 1's mileage rate (the row is added first when missing).
void save_mileage_rate(Store& store, std::int64_t pence);

// Makes the zone Settings row 1 names in `timeZone` (an IANA name such as "Europe/London") the
// business's time zone, in which every calendar day is read and written; Europe/London when the row
// names none, or one this computer's tz database does not know. The days already stored are local
// midnights of the zone they were written in, so the setting belongs to the data and travels with it.
// Answers the zone's name.
std::string follow_settings_time_zone(Store& store);

} // namespace brindle
