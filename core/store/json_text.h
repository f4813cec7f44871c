#pragma once

#include "core/store/value.h"

#include <functional>
#include <stdexcept>
#include <string_view>

namespace brindle {

// A text that is not one strict JSON value, or nests deeper than a record can.
class JsonTextError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Parses one JSON text into the value nlohmann's parser would build from it: members in their written
// order (a repeated name keeps its first place and its last value), whole numbers without a sign as
// unsigned and with one as signed, any other number or one beyond 64 bits as a double. It is the
// reader of stored records, so it builds each object at its final size instead of growing it member
// by member (which copies every member already read) and reads plain text without a copy per byte.
// Strict: UTF-8 only, no NUL byte, nothing but white space after the value, no infinite number.
Json parse_json_text(std::string_view text);

// Parses a JSON text whose value is an object, building only the members whose names `wanted`
// accepts; the others are passed over, their structure checked but not the text of their strings.
// A member "$types" whose value is an object keeps only the members `wanted_type` accepts. Any other
// value is parsed whole.
Json parse_json_members(std::string_view text, const std::function<bool(std::string_view)>& wanted,
                        const std::function<bool(std::string_view)>& wanted_type);

} // namespace brindle
