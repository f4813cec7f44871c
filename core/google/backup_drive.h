#pragma once

#include "core/google/sync_drive.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// Whole-store backups in Drive's application data folder: files named "brindle-backup-….json", each an
// export document with its app properties (locked, dbVersion, backupNumber, description, autoSnapshot).
inline constexpr std::string_view backup_file_prefix = "brindle-backup";

// The Drive operations of backups, on the connected account, failing as SyncDrive's do with the texts
// given below plus Drive's status code.
class BackupDrive {
  public:
    virtual ~BackupDrive() = default;

    // Every backup file, newest modification first, following Drive's pages to the end (a single page
    // holds at most a hundred). "Drive list failed: ".
    virtual std::vector<SyncFileInfo> list_backup_files() = 0;
    // Merges `properties` into the file's app properties. "Drive update failed: ".
    virtual void update_properties(const std::string& id, const AppProperties& properties) = 0;
    // "Drive delete failed: "; a file already gone is no failure.
    virtual void delete_backup_file(const std::string& id) = 0;
    // A new file `name` in the folder with `content` (media type sync_media_type) and `properties`, sent
    // as the sync file is (resumable, in chunks, resumed after a drop). Answers its id.
    // "Drive upload failed: ".
    virtual std::string upload_backup_file(const std::string& name, const std::filesystem::path& content,
                                           const AppProperties& properties,
                                           const TransferProgress& progress) = 0;
    // Writes the file's content into `into`. "Drive download failed: ".
    virtual void download_backup_file(const std::string& id, const std::filesystem::path& into,
                                      const TransferProgress& progress) = 0;
};

} // namespace brindle
