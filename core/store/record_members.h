#pragma once

#include "core/base/clock.h"
#include "core/store/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// Typed readers of the members of a stored record (or of an object inside one). Records come from
// imports and older versions as well as from this program, so a member that is missing or of another
// kind reads as nothing (or the fallback) rather than failing.

// The text of a text member; empty otherwise.
std::string text_member(const Json& record, std::string_view name);

// A number member as a whole number (a fraction cut off towards zero); nothing for a member that is
// missing, not a number, not finite or beyond ±9×10^15 (past what a double counts exactly).
std::optional<std::int64_t> optional_integer_member(const Json& record, std::string_view name);
std::int64_t integer_member(const Json& record, std::string_view name, std::int64_t fallback = 0);

bool boolean_member(const Json& record, std::string_view name, bool fallback = false);

// The instant of a date member; nothing when it is missing, an invalid date or not a date.
std::optional<Instant> instant_member(const Json& record, std::string_view name);

// The object of an object member; nullptr otherwise.
const Json* object_member(const Json& record, std::string_view name);

// The objects of a list member in their order, skipping other elements; none when it is no list.
std::vector<const Json*> objects_in(const Json& record, std::string_view name);

// Whether the member is set: present and neither null, undefined nor "". The one rule for every
// optional reference, "invoiceId" above all: absent, null and "" all mean not on an invoice.
bool is_set(const Json& record, std::string_view name);

} // namespace brindle
