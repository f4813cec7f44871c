/*
 * Represents values that JSON lacks as binary values whose subtype tells the kinds apart. The
 * makers write the tag and the tests read it back, so binary data with another subtype, or none,
 * matches neither kind. An instant with a time carries its bytes as payload, while an invalid one
 * has the same tag and no bytes.
 */
#include "core/store/value.h"

#include "core/base/text.h"

#include <cstring>

namespace brindle {

namespace {

enum class Tag : std::uint8_t { instant = 1, undefined = 2 };

bool has_tag(const Json& value, Tag tag) {
    return value.is_binary() && value.get_binary().has_subtype() &&
           value.get_binary().subtype() == static_cast<std::uint8_t>(tag);
}

} // namespace

Json instant_value(Instant ms) {
    std::vector<std::uint8_t> bytes(sizeof ms);
    // The bytes keep the machine's own order, and instant_of copies them back the same way.
    std::memcpy(bytes.data(), &ms, sizeof ms);
    return Json::binary(std::move(bytes), static_cast<std::uint8_t>(Tag::instant));
}

Json invalid_instant_value() {
    return Json::binary({}, static_cast<std::uint8_t>(Tag::instant));
}

Json undefined_value() {
    return Json::binary({}, static_cast<std::uint8_t>(Tag::undefined));
}

bool is_instant(const Json& value) {
    return has_tag(value, Tag::instant);
}

std::optional<Instant> instant_of(const Json& value) {
    // The size check has to come before the copy: an invalid instant passes the tag test but has
    // no bytes to read.
    if (!is_instant(value) || value.get_binary().size() != sizeof(Instant))
        return std::nullopt;
    Instant ms;
    std::memcpy(&ms, value.get_binary().data(), sizeof ms);
    return ms;
}

bool is_undefined(const Json& value) {
    return has_tag(value, Tag::undefined);
}

void set_optional_text(Json& record, const std::string& name, std::string_view text) {
    if (auto value = optional_text(text)) {
        record[name] = *value;
        return;
    }
    record.erase(name);
}

} // namespace brindle
