/*
 * Turns a row of an export document into a decoded record and its stored text.
 * read_document_record takes a parsed row: one that uses a library type goes through
 * decode_with_library_types and is encoded again, while the rest keep their text and go straight
 * to decode_record. StoredRowDecoder works from the text alone, picking out the key and the column
 * values, and answers nothing when the row needs that fuller route. Its two member lists are
 * scratch space carried between calls, so one decoder can serve only one call at a time.
 */
#include "core/exchange/document_record.h"

#include "core/base/failure.h"
#include "core/store/json_text.h"
#include "core/store/record_codec.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>
#include <vector>

namespace brindle {

namespace {

constexpr std::string_view reference_type = "#";
constexpr std::string_view plain_array_type = "arrayNonindexKeys";

[[noreturn]] void broken_types() {
    throw Failure("A record in the export file has broken value types");
}

// Bytes that are not valid UTF-8 become the replacement character instead of making dump throw.
std::string stored_text(const Json& encoded) {
    return encoded.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool is_type(const Json& type, std::string_view name) {
    return type.is_string() && type.get_ref<const std::string&>() == name;
}

bool uses_library_types(const Json& types) {
    if (!types.is_object())
        return false;
    for (const auto& [path, type] : types.items())
        if (is_type(type, reference_type) || is_type(type, plain_array_type))
            return true;
    return false;
}

// The row with the library's types taken out of its type map and the references they leave to copy.
Json decode_with_library_types(Json row, bool wrapped) {
    Json& types = wrapped ? row["$types"]["$"] : row["$types"];
    Json& encoded = wrapped ? row["$"] : row;
    std::vector<std::pair<std::string, std::string>> references; // (path, path of the value it equals)
    Json kept = Json::object();
    for (auto& [path, type] : types.items()) {
        if (is_type(type, plain_array_type)) {
            Json* value = locate_key_path(encoded, path);
            if (!value || !value->is_array())
                broken_types();
        } else if (is_type(type, reference_type)) {
            Json* value = locate_key_path(encoded, path);
            if (!value || !value->is_string() || !value->get_ref<const std::string&>().starts_with("#"))
                broken_types();
            // For {"a":5,"b":"#a"} with b typed "#" this keeps (b, a). The text "#a" stays in the
            // row until the record is decoded.
            references.emplace_back(path, value->get_ref<const std::string&>().substr(1));
        } else {
            kept.get_ptr<Json::object_t*>()->emplace_back(path, std::move(type));
        }
    }
    // With nothing kept, the map that `types` refers to is destroyed here, so the reference must
    // not be used below. A wrapped row gets a bare true instead, which still marks it as wrapped.
    if (kept.empty()) {
        if (wrapped)
            row["$types"] = true;
        else
            row.erase("$types");
    } else {
        types = std::move(kept);
    }
    Json record = decode_record(row);
    // Copying after decoding gives the decoded value, so a reference to a date becomes an instant,
    // not its number. The type map's order matters: with b as "#a" and then c as "#b", b is filled
    // before c copies it.
    for (const auto& [path, target_path] : references) {
        const Json* target = locate_key_path(record, target_path);
        Json* value = locate_key_path(record, path);
        if (!target || !value)
            broken_types();
        Json copy = *target;
        *value = std::move(copy);
    }
    return record;
}

} // namespace

DocumentRecord read_document_record(Json row, const std::string* written) {
    auto marker = row.find("$types");
    if (marker == row.end()) {
        std::string stored = written ? *written : stored_text(row);
        return {std::move(row), std::move(stored)};
    }
    bool wrapped = row.size() == 2 && row.contains("$") && marker->is_object() && marker->contains("$");
    if (uses_library_types(wrapped ? (*marker)["$"] : *marker)) {
        Json record = decode_with_library_types(std::move(row), wrapped);
        // The row's text still names the library's types, so `written` cannot be kept here.
        std::string stored = stored_text(encode_record(record));
        return {std::move(record), std::move(stored)};
    }
    // Must come before the row is moved into decode_record.
    std::string stored = written ? *written : stored_text(row);
    return {decode_record(std::move(row)), std::move(stored)};
}

std::optional<EncodedRow> StoredRowDecoder::decode(const std::string& text,
                                                   const std::vector<std::string_view>& columns) {
    // A row without "$types" never fills this list, so types left from the previous row would be
    // applied to it.
    m_types.clear();
    if (!read_top_level_members(text, m_members))
        return std::nullopt;
    for (const auto& member : m_members) {
        if (member.name == "$")
            return std::nullopt;
        if (member.name == "$types" && !read_top_level_members(member.value, m_types))
            return std::nullopt;
    }
    // Each type names a member at the top level and is one of the encoding's own, written as a plain
    // string: its name between quotes.
    auto type_name = [](std::string_view written) { return written.substr(1, written.size() - 2); };
    for (const auto& type : m_types) {
        // A dot or tilde means a nested path or an escaped name, as odd~1name~0 stands for the
        // member odd.name~.
        bool top_level = type.name.find_first_of(".~") == std::string_view::npos && type.name != "$types" &&
                         std::any_of(m_members.begin(), m_members.end(),
                                     [&](const JsonTextMember& member) { return member.name == type.name; });
        bool known = type.value.size() >= 2 && type.value.front() == '"' &&
                     type.value.find('\\') == std::string_view::npos && is_value_type(type_name(type.value));
        if (!top_level || !known)
            return std::nullopt;
    }
    auto decoded = [&](const JsonTextMember& member) {
        Json value = parse_json_text(member.value);
        for (const auto& type : m_types)
            if (type.name == member.name)
                return decode_value(value, type_name(type.value));
        return value;
    };
    try {
        EncodedRow row;
        row.columns.resize(columns.size());
        for (const auto& member : m_members) {
            if (member.name == "id") {
                row.key = decoded(member);
                continue;
            }
            auto column = std::find(columns.begin(), columns.end(), member.name);
            // Members that are neither the id nor a wanted column are not parsed. A column the row
            // lacks keeps its default-built value.
            if (column != columns.end())
                row.columns[static_cast<std::size_t>(column - columns.begin())] = decoded(member);
        }
        row.stored = text;
        return row;
    } catch (const JsonTextError&) {
        // Nested deeper than the stored form's reader goes: the whole decoder reads it.
        return std::nullopt;
    }
}

} // namespace brindle
