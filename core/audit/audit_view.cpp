/*
 * Turns a page of audit events into the JSON that the screen shows. Each event is converted by
 * itself, in the order given: its action is looked up in a fixed table for label and tone, a few
 * details go onto the row, and the rest are sorted by key into three groups. One function decides
 * both how a value reads and whether it appears at all, so row and groups agree.
 */
#include "core/audit/audit_view.h"

#include "core/format/calendar.h"

#include <array>
#include <charconv>
#include <cmath>

namespace brindle {

namespace {

struct ActionLook {
    std::string_view action;
    std::string_view label;
    std::string_view tone;
};

// An action without an entry here is still shown, with its raw name as label and the tone "other".
// The match is exact.
constexpr std::array action_looks{
    ActionLook{audit_action::backup_created, "Backup created", "created"},
    ActionLook{audit_action::backup_deleted, "Backup deleted", "deleted"},
    ActionLook{audit_action::backup_lock_toggled, "Backup lock changed", "lock"},
    ActionLook{audit_action::restore_started, "Restore started", "restore"},
    ActionLook{audit_action::restore_completed, "Restore completed", "restore"},
    ActionLook{audit_action::sync_pushed, "Sync pushed", "sync"},
    ActionLook{audit_action::sync_pulled, "Sync pulled", "sync"},
    ActionLook{audit_action::sync_local_copy_kept, "Unsynced changes kept", "created"},
    ActionLook{audit_action::backup_saved_to_file, "Backed up to file", "created"},
    ActionLook{audit_action::restore_from_file, "Restored from file", "restore"},
    ActionLook{audit_action::restore_from_kept_copy, "Restored the copy kept before a sync", "restore"},
    ActionLook{audit_action::daily_copy_saved, "Daily copy saved", "created"},
    ActionLook{audit_action::upgrade_snapshot, "Pre-upgrade snapshot", "created"},
    ActionLook{audit_action::year_closed, "Year closed", "lock"},
    ActionLook{audit_action::year_reopened, "Year reopened", "lock"},
};

// These lists choose the group of a key, not its place there. The sizes are written out: one
// larger than its list would leave an empty entry that matches an empty key.
constexpr std::array<std::string_view, 6> summary_keys{"schemaVersion",  "clients",  "timeEntries",
                                                       "mileageEntries", "invoices", "expenses"};
constexpr std::array<std::string_view, 9> technical_keys{"backupId",     "snapshotId", "fileId",
                                                         "backupNumber", "backupDate", "snapshotNumber",
                                                         "autoSnapshot", "locked",     "version"};
// Shown on the row itself rather than in a group.
constexpr std::array<std::string_view, 2> row_keys{"description", "provenanceChanged"};

template <std::size_t N> bool is_one_of(const std::array<std::string_view, N>& keys, std::string_view key) {
    for (auto candidate : keys)
        if (candidate == key)
            return true;
    return false;
}

std::string number_text(double number) {
    // Whole numbers are written without an exponent, so 1000000.0 gives "1000000" and not "1e+06".
    // The bound also keeps the cast within the range of int64.
    if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 1e15)
        return std::to_string(static_cast<std::int64_t>(number));
    char buffer[32];
    // Writes the shortest text that reads back as the same double, 2.5 as "2.5", without a
    // terminating zero; hence the end pointer below.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, result.ptr);
}

// The plain text of a stored value; nothing for a value the groups leave out (absent, empty or false).
std::optional<std::string> shown_text(const Json& value) {
    if (value.is_null() || (value.is_boolean() && !value.get<bool>()))
        return std::nullopt;
    if (value.is_string()) {
        if (value.get_ref<const std::string&>().empty())
            return std::nullopt;
        return value.get<std::string>();
    }
    if (value.is_boolean())
        return "true";
    // Must come before is_number, which is true of integers too: going through double would lose
    // digits beyond 2^53.
    if (value.is_number_integer())
        return std::to_string(value.get<std::int64_t>());
    if (value.is_number())
        return number_text(value.get<double>());
    // Arrays and objects appear as compact JSON, even when empty.
    return value.dump();
}

Json event_view(const AuditEvent& event) {
    Json view = Json::object();
    view["id"] = event.id;
    std::string_view label = event.action;
    std::string_view tone = "other";
    for (const auto& look : action_looks) {
        if (look.action == event.action) {
            label = look.label;
            tone = look.tone;
        }
    }
    bool provenance_changed = false;
    // Only a boolean true counts. The type is tested first because get<bool> throws on a string or
    // a number.
    if (auto found = event.detail.find("provenanceChanged"); found != event.detail.end())
        provenance_changed = found->is_boolean() && found->get<bool>();
    view["label"] = label;
    view["tone"] = provenance_changed ? "provenance" : tone;
    view["actor"] = event.actor;
    view["provenanceChanged"] = provenance_changed;
    // `backup` is not a row key, so it also appears in the headline group; `description` appears
    // on the row only.
    if (auto found = event.detail.find("backup"); found != event.detail.end())
        if (auto text = shown_text(*found))
            view["backup"] = *text;
    if (auto found = event.detail.find("description"); found != event.detail.end())
        if (auto text = shown_text(*found))
            view["description"] = *text;
    view["time"] = format_date(event.timestamp, "d MMM yyyy, HH:mm:ss");

    // Starting as arrays makes a group without pairs [] rather than null.
    Json headline = Json::array();
    Json summary = Json::array();
    Json technical = Json::array();
    for (const auto& [key, value] : event.detail.items()) {
        if (is_one_of(row_keys, key))
            continue;
        auto text = shown_text(value);
        if (!text)
            continue;
        Json pair = Json::array({key, *text});
        // A key in neither list falls through to the headline, so a new detail shows up without a
        // change here.
        if (is_one_of(summary_keys, key))
            summary.push_back(std::move(pair));
        else if (is_one_of(technical_keys, key))
            technical.push_back(std::move(pair));
        else
            headline.push_back(std::move(pair));
    }
    view["headline"] = std::move(headline);
    view["summary"] = std::move(summary);
    view["technical"] = std::move(technical);
    return view;
}

} // namespace

Json audit_page_view(const std::vector<AuditEvent>& events) {
    Json list = Json::array();
    for (const auto& event : events)
        list.push_back(event_view(event));
    // A full page of 50 answers true even if nothing follows, and the next read is then empty.
    // This holds only for pages read with audit_page_size as the limit.
    return Json{{"events", std::move(list)},
                {"more", static_cast<std::int64_t>(events.size()) == audit_page_size}};
}

} // namespace brindle
