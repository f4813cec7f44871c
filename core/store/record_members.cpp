/*
 * Reads members of JSON records that may lack them or hold another kind of value. Each lookup goes
 * through one helper that answers a pointer into the record or nullptr, and the reader then tests
 * the kind before it converts. Objects are handed out as pointers, not copies, so they last only
 * while the record lives unchanged.
 */
#include "core/store/record_members.h"

#include <cmath>

namespace brindle {

namespace {

// Just below 2^53 (9007199254740992), up to which a double holds every whole number.
constexpr double largest_whole_number = 9.0e15;

// A record that is no object has no members, so callers may pass any JSON value.
const Json* find(const Json& record, std::string_view name) {
    if (!record.is_object())
        return nullptr;
    auto member = record.find(name);
    return member == record.end() ? nullptr : &*member;
}

} // namespace

std::string text_member(const Json& record, std::string_view name) {
    const Json* member = find(record, name);
    if (!member || !member->is_string())
        return {};
    return member->get<std::string>();
}

std::optional<std::int64_t> optional_integer_member(const Json& record, std::string_view name) {
    const Json* member = find(record, name);
    if (!member || !member->is_number())
        return std::nullopt;
    double value = member->get<double>();
    // Must come before the cast: converting a double that std::int64_t cannot hold is undefined.
    if (!std::isfinite(value) || std::fabs(value) > largest_whole_number)
        return std::nullopt;
    if (member->is_number_integer())
        return member->get<std::int64_t>();
    // 2.9 gives 2 and -2.9 gives -2.
    return static_cast<std::int64_t>(value);
}

std::int64_t integer_member(const Json& record, std::string_view name, std::int64_t fallback) {
    return optional_integer_member(record, name).value_or(fallback);
}

bool boolean_member(const Json& record, std::string_view name, bool fallback) {
    const Json* member = find(record, name);
    if (!member || !member->is_boolean())
        return fallback;
    return member->get<bool>();
}

std::optional<Instant> instant_member(const Json& record, std::string_view name) {
    const Json* member = find(record, name);
    if (!member)
        return std::nullopt;
    return instant_of(*member);
}

const Json* object_member(const Json& record, std::string_view name) {
    const Json* member = find(record, name);
    return member && member->is_object() ? member : nullptr;
}

std::vector<const Json*> objects_in(const Json& record, std::string_view name) {
    std::vector<const Json*> objects;
    const Json* list = find(record, name);
    if (!list || !list->is_array())
        return objects;
    for (const auto& element : *list)
        if (element.is_object())
            objects.push_back(&element);
    return objects;
}

bool is_set(const Json& record, std::string_view name) {
    const Json* member = find(record, name);
    if (!member || member->is_null() || is_undefined(*member))
        return false;
    // 0, false and empty lists count as set; only the empty text does not.
    return !(member->is_string() && member->get_ref<const std::string&>().empty());
}

} // namespace brindle
