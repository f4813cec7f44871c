/*
 * Writes, reads, shortens and compares the JSON texts that say where the data came from. Reading
 * starts in parse_record, which turns bad input into "nothing" rather than an exception, so
 * describe_baseline and baseline_property accept any text. add_provenance passes both texts
 * through baseline_property before describing them, so they are compared in the form that travels.
 * No state is kept between calls.
 */
#include "core/sync/baseline.h"

#include "core/google/sync_drive.h"
#include "core/store/pre_upgrade.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace brindle {

namespace {

constexpr std::string_view property_key = "baseline";
constexpr std::string_view ellipsis = "…";

std::optional<Json> parse_record(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    // With exceptions switched off, a syntax error comes back as a discarded value, which the next
    // check catches.
    Json record = Json::parse(text, nullptr, false);
    if (record.is_discarded() || !record.is_object())
        return std::nullopt;
    return record;
}

// A member that is a text with something in it.
std::optional<std::string> text_member(const Json& record, const char* name) {
    auto found = record.find(name);
    if (found == record.end() || !found->is_string() || found->get_ref<const std::string&>().empty())
        return std::nullopt;
    return found->get<std::string>();
}

std::string number_text(const Json& number) {
    if (number.is_number_integer())
        return std::to_string(number.get<std::int64_t>());
    if (number.is_number_unsigned())
        return std::to_string(number.get<std::uint64_t>());
    double value = number.get<double>();
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        return std::to_string(static_cast<std::int64_t>(value));
    char buffer[32];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

std::string dump(const Json& record) {
    return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The key counts too: "baseline" takes 8 bytes, so a limit of 124 leaves 116 for the value.
bool fits(std::string_view value) {
    return property_key.size() + value.size() <= app_property_bytes;
}

} // namespace

std::string sync_pull_baseline(Instant now) {
    return dump(Json{{"type", "sync-pull"}, {"time", iso_utc_text(now)}});
}

std::optional<std::string> describe_baseline(std::string_view text) {
    auto record = parse_record(text);
    if (!record)
        return std::nullopt;
    auto type = text_member(*record, "type");
    // A missing type is an empty optional, which equals neither literal and so falls through to
    // the final "nothing".
    if (type == "restore") {
        auto number = record->find("backupNumber");
        if (number == record->end() || !number->is_number())
            return std::nullopt;
        std::string description = "backup #" + number_text(*number);
        if (auto quoted = text_member(*record, "description"))
            description += " \"" + *quoted + "\"";
        if (auto date = text_member(*record, "date"))
            description += " (" + *date + ")";
        return description;
    }
    if (type == "sync-pull") {
        if (auto time = text_member(*record, "time"))
            return "sync pull (" + *time + ")";
    }
    return std::nullopt;
}

std::string baseline_property(std::string_view text) {
    if (fits(text))
        return std::string(text);
    auto record = parse_record(text);
    if (!record || !text_member(*record, "description"))
        return {};
    const std::string description = (*record)["description"].get<std::string>();
    // The longest start of the description, cut where a character begins, that fits with "…" after it.
    std::vector<std::size_t> cuts{0};
    // Bytes of the form 10xxxxxx continue a character, so no cut goes before them: "Café" can be
    // cut at 0, 1, 2 and 3, but not at 4, inside the é.
    for (std::size_t at = 1; at < description.size(); ++at)
        if ((static_cast<unsigned char>(description[at]) & 0xC0) != 0x80)
            cuts.push_back(at);
    // Each try is measured as a whole dumped record, because escaping makes the stored text longer
    // than the description: a quote mark takes two bytes.
    auto shortened = [&](std::size_t cut) {
        Json copy = *record;
        copy["description"] = description.substr(0, cut) + std::string(ellipsis);
        return dump(copy);
    };
    if (!fits(shortened(0)))
        return {};
    // Throughout the search cuts[fitting] fits, which the check above proved for the first cut,
    // and too_long is a cut that does not fit or the end of the list.
    std::size_t fitting = 0, too_long = cuts.size(); // indexes into cuts; cuts[0] is 0
    while (too_long - fitting > 1) {
        std::size_t middle = (fitting + too_long) / 2;
        if (fits(shortened(cuts[middle])))
            fitting = middle;
        else
            too_long = middle;
    }
    return shortened(cuts[fitting]);
}

void add_provenance(Json& detail, std::string_view previous, std::string_view incoming) {
    if (describe_baseline(baseline_property(previous)) == describe_baseline(baseline_property(incoming)))
        return;
    detail["provenanceChanged"] = true;
    // The audit entry describes the full texts, not the shortened ones used for the comparison.
    detail["previousBaseline"] = describe_baseline(previous).value_or("unknown");
    detail["incomingBaseline"] = describe_baseline(incoming).value_or("unknown");
}

} // namespace brindle
