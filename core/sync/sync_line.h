#pragma once

#include "core/base/clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace brindle {

// The provenance label of a baseline record: "Backup #7 \"Before the move\" (15 Dec 2025)" for a restore
// with a backup number (the description and the date only when present); nothing for any other record
// or text that is not JSON.
std::optional<std::string> provenance_label(std::string_view baseline);

// The Connections screen's sync line: "Last synced 5 minutes ago · from Desktop · based on Backup #7",
// "Based on Backup #7 · not yet synced", "Last synced 5 minutes ago · from Desktop" or "Local data, never
// synced", from the baseline record, the device whose push is the local state and the last sync.
std::string sync_line(std::string_view baseline, const std::optional<std::string>& pushed_by,
                      std::optional<Instant> last_synced_at, Instant now);

} // namespace brindle
