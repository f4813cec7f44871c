#pragma once

#include "core/store/value.h"

#include <string>
#include <string_view>

namespace brindle {

// The encoding shared by the store and the export document. Values JSON cannot carry are written in
// a replaced form (an instant as its milliseconds, "present without a value" as 0, NaN and the
// infinities as text) and listed by key path in a last member "$types". A record that has its own
// member "$types" is wrapped as {"$": record, "$types": …}.
Json encode_record(const Json& record);

// The value at a key path as "$types" names it ("emailLog.0.sentAt": member names with "~" written
// "~0" and "." written "~1", array elements by index), or nullptr when the record has none there.
Json* locate_key_path(Json& record, std::string_view path);

// The member of the record a key path of "$types" starts in ("emailLog.0.sentAt": "emailLog").
std::string first_member_of_key_path(std::string_view path);

// The value a member written as `written` holds when "$types" gives it the type `type`. Fails for a
// type the encoding does not have.
Json decode_value(const Json& written, std::string_view type);
// Whether the encoding has the value type `type`, so that decode_value decodes it.
bool is_value_type(std::string_view type);

// Reverses encode_record, accepting both wrapped forms. Fails when "$types" names an unknown type or
// a path that does not exist.
Json decode_record(const Json& encoded);
Json decode_record(Json&& encoded);

} // namespace brindle
