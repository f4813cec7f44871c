#pragma once

#include "core/store/value.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// A member of an object's JSON text: its name (written without escapes) and its value's text.
struct JsonTextMember {
    std::string_view name;
    std::string_view value;
};

// The top-level members of an object's JSON text in written order, found without building their
// values: only what finds each value's end is looked at, and long strings (a receipt's data URL) are
// passed over a block at a time, so the text must be JSON a program wrote. False when it is not an
// object shaped as expected, or a name is written with an escape.
bool read_top_level_members(std::string_view text, std::vector<JsonTextMember>& members);

// The text of a JSON string given with its quotes: escapes replaced, a lone surrogate as U+FFFD.
std::string unquote_json_string(std::string_view quoted);

} // namespace brindle
