/*
 * Decides whether one dotted version is later than another: both texts become three optional
 * numbers, and the first pair that differs settles it.
 */
#include "core/base/version.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace brindle {

namespace {

// The first three parts; a part that is not a whole number is nothing.
struct Parts {
    // Starting at 0 makes a missing part count as zero, so "2" equals "2.0.0".
    std::optional<std::uint64_t> part[3] = {0, 0, 0};
};

Parts parts_of(std::string_view text) {
    Parts parts;
    for (int index = 0; index < 3; ++index) {
        if (text.empty())
            break;
        std::size_t dot = text.find('.');
        std::string_view part = text.substr(0, dot);
        std::uint64_t value = 0;
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // The number must fill the whole part: "0-beta" stops at the dash and becomes nothing, as
        // do an empty part and a value too large for 64 bits.
        if (part.empty() || error != std::errc() || end != part.data() + part.size())
            parts.part[index] = std::nullopt;
        else
            parts.part[index] = value;
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    return parts;
}

} // namespace

bool is_newer_version(std::string_view candidate, std::string_view current) {
    Parts newer = parts_of(candidate);
    Parts older = parts_of(current);
    for (int index = 0; index < 3; ++index) {
        if (!newer.part[index] || !older.part[index])
            continue; // compares neither way
        if (*newer.part[index] > *older.part[index])
            return true;
        if (*newer.part[index] < *older.part[index])
            return false;
    }
    return false;
}

} // namespace brindle
