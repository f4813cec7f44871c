/*
 * Builds the one-line sync status from the baseline record, the pushing device and the last sync
 * time. The line builder asks for the restore label first, then picks a wording by which inputs
 * are present. The current time is an argument and no state is kept, so equal inputs read alike.
 */
#include "core/sync/sync_line.h"

#include "core/format/calendar.h"
#include "core/store/value.h"
#include "core/sync/baseline.h"

namespace brindle {

std::optional<std::string> provenance_label(std::string_view baseline) {
    Json record = Json::parse(baseline.begin(), baseline.end(), nullptr, false);
    // Parsing without exceptions turns bad text into a discarded value, which is no object.
    if (!record.is_object() || record.value("type", Json()) != "restore")
        return std::nullopt;
    // The audit's description of a restore, "backup #7 …", as the start of a line.
    auto described = describe_baseline(baseline);
    if (!described)
        return std::nullopt;
    described->front() = 'B';
    return described;
}

std::string sync_line(std::string_view baseline, const std::optional<std::string>& pushed_by,
                      std::optional<Instant> last_synced_at, Instant now) {
    auto label = provenance_label(baseline);
    if (!last_synced_at)
        return label ? "Based on " + *label + " · not yet synced" : "Local data, never synced";
    std::string line = "Last synced " + time_ago(*last_synced_at, now);
    if (pushed_by)
        line += " · from " + *pushed_by;
    if (label)
        line += " · based on " + *label;
    return line;
}

} // namespace brindle
