#pragma once

#include "core/base/clock.h"
#include "core/store/preferences.h"
#include "core/store/value.h"

#include <filesystem>
#include <optional>

namespace brindle {

inline std::filesystem::path pre_upgrade_store_file(const std::filesystem::path& data_directory) {
    return data_directory / "brindle-pre-upgrade.db";
}

// The device-local key of the marker a schema upgrade leaves for the first screen.
inline constexpr const char* upgrade_marker_key = "brindle.upgrade.completed";

// The raw version (ten times the schema version) of the store file, read without opening the store for
// use and without creating or changing it: 0 when there is no file or it cannot be read.
int read_raw_store_version(const std::filesystem::path& store_file);

struct UpgradeCheck {
    bool upgrading = false;
    int raw_version = 0;
    double from_version = 0; // the raw version divided by ten
    bool snapshot_taken = false;
};

// Whether opening the store will upgrade it: an existing store below schema 9 (a first launch or a
// current or newer store is not).
UpgradeCheck check_for_upgrade(const std::filesystem::path& store_file);

// Copies every table of the store as it is into the snapshot store "brindle-pre-upgrade", as its only
// row (the connection without its tokens), streaming: memory does not grow with the store. Fails with
// a message; the store is only read, at exactly the version `check` found.
void take_pre_upgrade_snapshot(const std::filesystem::path& store_file,
                               const std::filesystem::path& snapshot_file, const UpgradeCheck& check,
                               Instant now);

// preUpgradeCheck: before the store opens. On an upgrade takes the snapshot (a failure is a
// "[pre-upgrade]" diagnostic line and start-up goes on), then writes the upgrade marker whether or not
// the snapshot was taken. Never fails.
UpgradeCheck pre_upgrade_check(const std::filesystem::path& data_directory, Preferences& preferences,
                               const Clock& clock);

// takeUpgradeMarker: the marker, removed; nothing when there is none or it is not JSON (it is removed
// all the same).
std::optional<Json> take_upgrade_marker(Preferences& preferences);

// An instant as ISO 8601 UTC text with milliseconds, such as 2025-03-05T09:07:04.123Z.
std::string iso_utc_text(Instant instant);

} // namespace brindle
