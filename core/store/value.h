#pragma once

#include "core/base/clock.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace brindle {

// Records are JSON objects that keep their member order and any members this version does not know.
using Json = nlohmann::ordered_json;

// Values JSON cannot carry directly. In memory an instant and "present without a value" are tagged
// binary values; NaN and the infinities are ordinary floating-point numbers. The record codec turns
// all four into their stored form.
Json instant_value(Instant ms);
Json invalid_instant_value();
Json undefined_value();

bool is_instant(const Json& value);
// The milliseconds of an instant value; nothing for an invalid date or a value of another kind.
std::optional<Instant> instant_of(const Json& value);
bool is_undefined(const Json& value);

// Sets `name` to the trimmed text, or removes the member when nothing is left: the rule for every
// optional text field.
void set_optional_text(Json& record, const std::string& name, std::string_view text);

} // namespace brindle
