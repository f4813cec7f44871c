#pragma once

#include "core/audit/audit_log.h"

#include <string_view>
#include <vector>

namespace brindle {

// The actions of the audit log, each with the label the screen shows and the tone of its dot.
namespace audit_action {
inline constexpr std::string_view backup_created = "backup.created";
inline constexpr std::string_view backup_deleted = "backup.deleted";
inline constexpr std::string_view backup_lock_toggled = "backup.lockToggled";
inline constexpr std::string_view restore_started = "restore.started";
inline constexpr std::string_view restore_completed = "restore.completed";
inline constexpr std::string_view sync_pushed = "sync.pushed";
inline constexpr std::string_view sync_pulled = "sync.pulled";
inline constexpr std::string_view sync_local_copy_kept = "sync.localCopyKept";
// Local copies that need no Google account.
inline constexpr std::string_view backup_saved_to_file = "backup.savedToFile";
inline constexpr std::string_view restore_from_file = "restore.fromFile";
inline constexpr std::string_view restore_from_kept_copy = "restore.fromKeptCopy";
inline constexpr std::string_view daily_copy_saved = "backup.dailyCopy";
inline constexpr std::string_view upgrade_snapshot = "upgrade.snapshot";
// A financial year closed or reopened, with the figures of its snapshot.
inline constexpr std::string_view year_closed = "year.closed";
inline constexpr std::string_view year_reopened = "year.reopened";
} // namespace audit_action

// How many events the screen reads at a time.
inline constexpr std::int64_t audit_page_size = 50;

// One page of the Audit Log screen, newest first: for each event its label, dot tone ("created",
// "deleted", "lock", "restore", "sync", "provenance" or "other"), actor, headline value, description,
// time ("d MMM yyyy, HH:mm:ss", local) and its detail sorted into the headline, summary and technical
// groups as [key, text] pairs (values absent, empty or false left out). `more` is whether another page
// may follow: exactly when this one is full.
Json audit_page_view(const std::vector<AuditEvent>& events);

} // namespace brindle
