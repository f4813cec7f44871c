#pragma once

#include "core/base/clock.h"
#include "core/store/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace brindle {

// The baseline record: which restore the current data descends from. It is kept as JSON text in the
// device preferences and travels with every push and pull as the sync file's "baseline" property, so
// every device shows the same provenance. Two kinds: {"type":"restore","backupNumber":7,"date":"…",
// "description":"…"} (written by a restore) and {"type":"sync-pull","time":"…"} (written by a pull of a
// file that carries none).

// The record of a pull whose file carries no baseline: {"type":"sync-pull","time":<now, ISO 8601 UTC>}.
std::string sync_pull_baseline(Instant now);

// describeBaseline: "backup #7 \"Before the move\" (15 Dec 2025, 14:30)" for a restore (the
// description and the date only when present), "sync pull (2025-12-15T14:30:00.000Z)" for a pull;
// nothing for an empty text, text that is not a JSON object, or a record of another kind.
std::optional<std::string> describe_baseline(std::string_view text);

// The record as the sync file's "baseline" property: unchanged when it fits Drive's limit on one
// property (its key and value, app_property_bytes of UTF-8), else with its description cut on a
// character boundary and ended with "…" so that it fits. A record that cannot be made to fit that way
// is left out (the empty text).
std::string baseline_property(std::string_view text);

// Adds the provenance members of a push's or pull's audit details when the two records describe
// different origins: provenanceChanged true, previousBaseline and incomingBaseline (each "unknown"
// when it describes none). Compared as properties, so a description shortened to fit is no change.
void add_provenance(Json& detail, std::string_view previous, std::string_view incoming);

} // namespace brindle
