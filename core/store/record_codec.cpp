#include "core/store/record_codec.h"

#include "core/base/failure.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace brindle {

namespace {

// A dot separates the segments of a path, so one inside a name has to be written differently, and
// so does the escape sign itself: "a.b~c" becomes "a~1b~0c".
std::string escape_segment(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '~')
            out += "~0";
        else if (c == '.')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string join(const std::string& path, const std::string& segment) {
    return path.empty() ? segment : path + "." + segment;
}

// Returns the plain form of the value and adds to `types`, which the whole walk shares. With an
// instant as the second element of a member "a.b", the entry is "a~1b.1": "date".
Json encode_value(const Json& value, const std::string& path, Json& types) {
    if (is_instant(value)) {
        types[path] = "date";
        // An invalid instant has no milliseconds and is written as the text "NaN". decode_value
        // turns anything but a number back into an invalid instant.
        if (auto ms = instant_of(value))
            return *ms;
        return "NaN";
    }
    if (is_undefined(value)) {
        types[path] = "undef";
        // The 0 only holds the place, since decode_value ignores what was written for this type.
        return 0;
    }
    if (value.is_number_float()) {
        // nlohmann's dump writes NaN and the infinities as null, which would lose them, so they
        // become text with a type. Finite numbers pass through unchanged.
        double number = value.get<double>();
        if (std::isnan(number)) {
            types[path] = "nan";
            return "NaN";
        }
        if (std::isinf(number)) {
            types[path] = number > 0 ? "infinity" : "negativeInfinity";
            return number > 0 ? "Infinity" : "-Infinity";
        }
        return value;
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [name, member] : value.items())
            out[name] = encode_value(member, join(path, escape_segment(name)), types);
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (std::size_t i = 0; i < value.size(); ++i)
            out.push_back(encode_value(value[i], join(path, std::to_string(i)), types));
        return out;
    }
    return value;
}

// A key path's member names write "~" as "~0" and "." as "~1".
std::string unescape_segment(std::string_view segment) {
    std::string out;
    for (std::size_t i = 0; i < segment.size(); ++i) {
        // One pass from left to right, skipping both characters of an escape, so "~01" gives "~1"
        // and is not unescaped again to a dot. A "~" before anything else stays as it is.
        if (segment[i] == '~' && i + 1 < segment.size() && (segment[i + 1] == '0' || segment[i + 1] == '1')) {
            out += segment[i + 1] == '0' ? '~' : '.';
            ++i;
            continue;
        }
        out += segment[i];
    }
    return out;
}

} // namespace

Json decode_value(const Json& written, std::string_view type) {
    if (type == "date") {
        // Dates reach 100,000,000 days either side of 1970; anything else is an invalid date.
        constexpr double latest = 8.64e15;
        // A value that is not a number becomes NaN and fails the test below. The range is checked
        // before the cast, because casting a double that does not fit an integer is undefined. A
        // fraction is cut off: 5.7 gives 5.
        double ms = written.is_number() ? written.get<double>() : std::nan("");
        if (!std::isfinite(ms) || ms > latest || ms < -latest)
            return invalid_instant_value();
        return instant_value(static_cast<Instant>(ms));
    }
    if (type == "undef")
        return undefined_value();
    if (type == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    if (type == "infinity")
        return std::numeric_limits<double>::infinity();
    if (type == "negativeInfinity")
        return -std::numeric_limits<double>::infinity();
    // is_value_type names the types above.
    throw Failure("Unsupported value type " + std::string(type) + " in export file");
}

// Keep this list in step with the branches of decode_value. A name accepted here without a branch
// there would end in its Failure.
bool is_value_type(std::string_view type) {
    return type == "date" || type == "undef" || type == "nan" || type == "infinity" ||
           type == "negativeInfinity";
}

// Cuts at the first dot and only then unescapes, so that a dot inside a name is not taken for a
// separator: "a~1b.0" gives "a.b". Without a dot the whole path is the name.
std::string first_member_of_key_path(std::string_view path) {
    return unescape_segment(path.substr(0, path.find('.')));
}

// Returns a pointer into the record itself, through which decode_record replaces the value, or
// null when the path leads nowhere. Changing the containers above the value can make the pointer
// invalid.
Json* locate_key_path(Json& record, std::string_view path) {
    Json* at = &record;
    while (true) {
        std::size_t dot = path.find('.');
        std::string_view segment = path.substr(0, dot);
        if (at->is_object()) {
            auto member = at->find(unescape_segment(segment));
            if (member == at->end())
                return nullptr;
            at = &*member;
        } else if (at->is_array()) {
            std::size_t index = 0;
            auto [end, error] = std::from_chars(segment.data(), segment.data() + segment.size(), index);
            // The whole segment must be a number within the array: "1x", "-1", an empty segment
            // and a number too large for the type are all refused.
            if (segment.empty() || error != std::errc() || end != segment.data() + segment.size() ||
                index >= at->size())
                return nullptr;
            at = &(*at)[index];
        } else {
            return nullptr;
        }
        if (dot == std::string_view::npos)
            return at;
        path.remove_prefix(dot + 1);
    }
}

Json encode_record(const Json& record) {
    Json types = Json::object();
    Json encoded = encode_value(record, "", types);
    bool own_types_member = record.is_object() && record.contains("$types");
    // A "$types" member in the record's own data would be mistaken for the marker, so the record
    // moves one level down. {"$types":"x"} becomes {"$":{"$types":"x"},"$types":true}. If it also
    // has types to note, the marker is {"$":{...}} instead of true, with paths that start inside
    // the inner record.
    if (own_types_member) {
        Json wrapped = Json::object();
        wrapped["$"] = std::move(encoded);
        if (types.empty())
            wrapped["$types"] = true;
        else
            wrapped["$types"] = Json{{"$", std::move(types)}};
        return wrapped;
    }
    if (!types.empty())
        encoded["$types"] = std::move(types);
    return encoded;
}

Json decode_record(const Json& encoded) {
    // Decodes a copy, since the other overload moves parts out of its argument.
    return decode_record(Json(encoded));
}

Json decode_record(Json&& encoded) {
    if (!encoded.is_object())
        throw Failure("A record in the export file is not an object");
    auto marker = encoded.find("$types");
    if (marker == encoded.end())
        return std::move(encoded);

    bool wrapped = encoded.size() == 2 && encoded.contains("$");
    // A marker of true or false carries no types, so the inner record is returned as it is, its
    // own "$types" included.
    if (wrapped && marker->is_boolean())
        return std::move(encoded["$"]);

    Json record;
    Json types;
    if (wrapped && marker->is_object() && marker->contains("$")) {
        types = std::move((*marker)["$"]);
        record = std::move(encoded["$"]);
    } else {
        // The types are taken out first, because the marker points into the object that is moved
        // on the next line. Erasing the emptied member keeps it out of the result.
        types = std::move(*marker);
        record = std::move(encoded);
        record.erase("$types");
    }
    if (!types.is_object())
        throw Failure("A record in the export file has broken value types");
    for (const auto& [path, type] : types.items()) {
        // Each path must lead to a value and name its type as text, or the whole record is
        // refused. An unknown type name fails in decode_value.
        Json* target = locate_key_path(record, path);
        if (!target || !type.is_string())
            throw Failure("A record in the export file has broken value types");
        *target = decode_value(*target, type.get_ref<const std::string&>());
    }
    return record;
}

} // namespace brindle
