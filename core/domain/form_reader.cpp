/*
 * Reads typed members out of a JSON form state. Each lookup first settles the missing or null
 * member, then the wrong kind, then the value. Failures all go through fail(), which throws a
 * Failure with the message given to the constructor.
 */
#include "core/domain/form_reader.h"

#include "core/base/failure.h"

#include <climits>

namespace brindle {

void FormReader::fail() const {
    throw Failure(m_unreadable);
}

std::string FormReader::text(const Json& object, const char* name) const {
    auto member = object.find(name);
    if (member == object.end() || member->is_null())
        return {};
    if (!member->is_string())
        fail();
    return member->get<std::string>();
}

// A number becomes its JSON text, so 12.5 reads as "12.5"; anything else follows the rules of
// text().
std::string FormReader::number_text(const Json& object, const char* name) const {
    auto member = object.find(name);
    if (member != object.end() && member->is_number())
        return member->dump();
    return text(object, name);
}

int FormReader::integer(const Json& object, const char* name, int fallback) const {
    auto member = object.find(name);
    if (member == object.end() || member->is_null())
        return fallback;
    if (!member->is_number())
        fail();
    double value = member->get<double>();
    // The range is tested first because casting a double outside int's range is undefined; the
    // negated form also catches NaN. 3.0 reads as 3, while 3.5 fails.
    if (!(value >= INT_MIN && value <= INT_MAX) || value != static_cast<double>(static_cast<int>(value)))
        fail();
    return static_cast<int>(value);
}

const Json& FormReader::object(const Json& object, const char* name) const {
    // Static, so the returned reference outlives the call. A member that is found is returned by
    // reference into the caller's object, which must stay alive as long as the result is used.
    static const Json empty = Json::object();
    auto member = object.find(name);
    if (member == object.end() || member->is_null())
        return empty;
    return require_object(*member);
}

const Json& FormReader::array(const Json& object, const char* name) const {
    static const Json empty = Json::array();
    auto member = object.find(name);
    if (member == object.end() || member->is_null())
        return empty;
    if (!member->is_array())
        fail();
    return *member;
}

const Json& FormReader::require_object(const Json& value) const {
    if (!value.is_object())
        fail();
    return value;
}

} // namespace brindle
