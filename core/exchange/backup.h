#pragma once

#include "core/exchange/export_document.h"
#include "core/store/store.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace brindle {

// Whole-store copies kept on this machine, needing no Google account: a file the user saves and
// restores, and the rolling daily copies in the data directory.

// The name "Back up to file" saves under: "brindle-backup-2026-12-15.json", by the local date of `now`.
std::string backup_file_name(Instant now);

// The export document of the store, written on a thread of its own from one consistent state and read
// here a piece at a time, for an answer that pulls its body. At most a few pieces wait at once, so
// memory stays flat whatever the store's size; destroying the stream stops the writer.
class BackupStream {
  public:
    explicit BackupStream(Store& store);
    ~BackupStream();
    BackupStream(const BackupStream&) = delete;
    BackupStream& operator=(const BackupStream&) = delete;

    // The next piece of the document; nothing once it is complete. Fails when the export failed.
    std::optional<std::string> next();
    // The record counts of the state written; set once next() has answered nothing.
    const Json& counts() const { return m_counts; }

    struct Channel;

  private:
    std::shared_ptr<Channel> m_channel;
    std::thread m_writer;
    Json m_counts;
};

// What a backup file holds, as the restore shows it before asking to go on.
struct RestorePreview {
    Json counts = Json::object(); // clients, timeEntries, mileageEntries, invoices, expenses
    Json schema_version;          // the document's data.databaseVersion
};

// The counts as a restore shows them: "3 clients, 40 time entries, 2 mileage entries, 5 invoices and
// 1 expense".
std::string counts_summary(const Json& counts);

// Reads the document once (memory bounded whatever its size) and applies the header checks, then the
// schema version gate, failing with their messages. Nothing is written.
RestorePreview preview_restore(const DocumentSource& source, DocumentOutline& outline,
                               const ReadProgress& progress = {});

struct RestoreOutcome {
    std::filesystem::path safety_copy;
    Json counts = Json::object(); // after the restore
};

// What a restore tells as it goes: each step as it begins ("Saving a safety copy", then "Replacing
// your data"), and while replacing, the bytes of the document read (ReadProgress).
struct RestoreProgress {
    std::function<void(std::string_view step)> step;
    ReadProgress read;
};

// Restores the store from a document checked by preview_restore: first a safety copy of the current
// store into `data_directory`, then the store's content replaced in one transaction with the clients
// repaired (the connection row stays as it is). A document refused part-way (a record that breaks a
// table's keys), or a progress report that throws, leaves the store as it was.
RestoreOutcome restore_from_document(Store& store, const DocumentSource& source,
                                     const DocumentOutline& outline,
                                     const std::filesystem::path& data_directory, Instant now,
                                     const RestoreProgress& progress = {});

// The copies a sync pull keeps of a store holding changes not yet pushed before replacing it:
// "brindle-before-sync-pull-2026-12-15-140312.db" in the data directory, a SQLite copy of the store.
bool is_kept_copy_name(std::string_view name);

struct KeptCopy {
    std::string name;
    std::string date; // when it was kept, as the screens show it: "15 Dec 2026, 14:03"
    std::uintmax_t size = 0;
};

// The kept copies in the data directory, newest first.
std::vector<KeptCopy> list_kept_copies(const std::filesystem::path& data_directory);

// What a restore from a kept copy tells as it goes: each step as it begins ("Reading the copy",
// "Checking the copy", then those of restore_from_document), and the bytes of the document read while
// checking and replacing, out of its whole size.
struct KeptCopyProgress {
    std::function<void(std::string_view step)> step;
    std::function<void(std::uint64_t bytes_read, std::uint64_t total)> read;
};

struct KeptCopyRestore {
    RestorePreview preview; // what the copy held
    RestoreOutcome outcome;
};

// Restores the store from the kept copy `name`, a plain file name: the copy, opened read-only and never
// changed, is written as an export document to a private temporary file in the data directory, which
// is then checked (preview_restore) and restored (restore_from_document) as a backup file is, and
// removed. A name that is not a kept copy's, or names no file in the data directory, is refused before
// anything is written; a copy that cannot be read whole leaves the store as it was.
KeptCopyRestore restore_from_kept_copy(Store& store, const std::filesystem::path& data_directory,
                                       std::string_view name, Instant now,
                                       const KeptCopyProgress& progress = {});

// The rolling daily copies: backups/ in the data directory, at most one a day, the newest 14 kept.
inline std::filesystem::path daily_copies_directory(const std::filesystem::path& data_directory) {
    return data_directory / "backups";
}
inline constexpr std::size_t kept_daily_copies = 14;

// What SQLite's quick check finds wrong with a store file (pages that cannot be read, b-trees out of
// shape), or nothing when it passes. Only reads the file.
std::optional<std::string> store_file_damage(const std::filesystem::path& file);

// Why the store must not be opened for use, as the words the page shows: it fails the quick check, or
// it is empty (0 bytes) while daily copies exist, as a store is after a disk or a program cut it off.
// Names the newest daily copy that passes the check. Nothing when the store may be opened (also when
// there is no store yet).
std::optional<std::string> store_damage_at_start(const std::filesystem::path& store_file,
                                                 const std::filesystem::path& copies_directory);

// Writes today's copy of the store (SQLite's online backup: one consistent state, writers go on)
// unless one exists, then removes the oldest copies beyond the newest 14. Answers the copy made, or
// nothing when today's was already there. Fails with a message. A store that is empty or fails the
// quick check is not copied, and a copy that fails it is removed, so that damage never rotates a
// good copy out; nothing is rotated then.
std::optional<std::filesystem::path> make_daily_copy(const std::filesystem::path& store_file,
                                                     const std::filesystem::path& copies_directory,
                                                     Instant now);

} // namespace brindle
