#include "core/exchange/document_record.h"

#include "core/base/failure.h"
#include "core/store/record_codec.h"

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

std::string stored_text(const Json& encoded) {
    return encoded.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A key path's member names write "~" as "~0" and "." as "~1".
std::string unescape_segment(std::string_view segment) {
    std::string out;
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] == '~' && i + 1 < segment.size() && (segment[i + 1] == '0' || segment[i + 1] == '1')) {
            out += segment[i + 1] == '0' ? '~' : '.';
            ++i;
            continue;
        }
        out += segment[i];
    }
    return out;
}

Json* locate(Json& record, std::string_view path) {
    if (path.empty())
        return nullptr;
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
            Json* value = locate(encoded, path);
            if (!value || !value->is_array())
                broken_types();
        } else if (is_type(type, reference_type)) {
            Json* value = locate(encoded, path);
            if (!value || !value->is_string() || !value->get_ref<const std::string&>().starts_with("#"))
                broken_types();
            references.emplace_back(path, value->get_ref<const std::string&>().substr(1));
        } else {
            kept.get_ptr<Json::object_t*>()->emplace_back(path, std::move(type));
        }
    }
    if (kept.empty()) {
        if (wrapped)
            row["$types"] = true;
        else
            row.erase("$types");
    } else {
        types = std::move(kept);
    }
    Json record = decode_record(row);
    for (const auto& [path, target_path] : references) {
        const Json* target = locate(record, target_path);
        Json* value = locate(record, path);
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
        std::string stored = stored_text(encode_record(record));
        return {std::move(record), std::move(stored)};
    }
    std::string stored = written ? *written : stored_text(row);
    return {decode_record(std::move(row)), std::move(stored)};
}

} // namespace brindle
