#pragma once

#include "core/base/clock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// The two files devices share in Drive's application data folder: the edit lease, which names the
// device that may change the data, and the sync file, a whole-store export document.
inline constexpr std::string_view sync_drive_space = "appDataFolder";
inline constexpr std::string_view lease_file_name = "brindle-lease.json";
inline constexpr std::string_view lease_file_content = "{}";
inline constexpr std::string_view lease_media_type = "application/json";
inline constexpr std::string_view sync_file_name = "brindle-sync.json";
inline constexpr std::string_view sync_media_type = "text/json";
// Drive refuses an app property whose key and value together exceed this many bytes of UTF-8.
inline constexpr std::size_t app_property_bytes = 124;
// The sync file goes up in a resumable upload of chunks of this size (a multiple of 256 KiB, as Drive
// asks): Drive takes a multipart upload of 5 MB at most, and a store with receipts is far larger.
inline constexpr std::int64_t sync_upload_chunk_bytes = 8 * 1024 * 1024;

using AppProperties = std::map<std::string, std::string>;

struct LeaseFile {
    std::string id;
    AppProperties app_properties; // empty when the file has none
};

struct SyncFileInfo {
    std::string id;
    std::string modified_time; // as Drive writes it (RFC 3339, UTC)
    Instant modified_at = 0;   // the same time
    AppProperties app_properties;
};

// Bytes moved so far and in all (0 while unknown). Answers false to stop the transfer, which then fails.
using TransferProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

// The Drive operations of sync, on the connected account. Every operation sends the account's access
// token and fails with not_connected_message when there is none; a request that gets no answer fails
// with kind `offline`, one Drive refuses with kind `refused_by_service` and the text given below plus
// Drive's status code ("Drive lease check failed: 403"). Called from several threads, one call at a
// time per file.
class SyncDrive {
  public:
    virtual ~SyncDrive() = default;

    // Every file named lease_file_name in the folder, in the order Drive lists them (the first is the
    // lease). "Drive lease check failed: ". With a limit, fails after it with "Request timed out after
    // 5s" (the limit in whole seconds).
    virtual std::vector<LeaseFile> find_lease_files(std::optional<std::chrono::milliseconds> limit) = 0;
    // Sets `properties` on lease file `id` (a PATCH of its app properties; "Drive lease write failed: ")
    // or, without an id, creates the lease file in the folder with lease_file_content and them ("Drive
    // lease create failed: "). Answers the file's id. The limit as for find_lease_files.
    virtual std::string write_lease(const std::optional<std::string>& id, const AppProperties& properties,
                                    std::optional<std::chrono::milliseconds> limit) = 0;
    // Deletes a file; one already gone is no failure.
    virtual void delete_file(const std::string& id) = 0;
    // The first file named sync_file_name in the folder, or nothing. "Drive list failed: ".
    virtual std::optional<SyncFileInfo> sync_file_info() = 0;
    // Uploads `content` as the sync file with media type sync_media_type and `properties`: the new
    // content of file `id`, or, without an id, a new file in the folder. Resumable, in chunks of
    // sync_upload_chunk_bytes, each retried from the offset Drive has when the connection drops.
    // Answers the file as Drive keeps it afterwards. "Drive sync push failed: ".
    virtual SyncFileInfo upload_sync_file(const std::optional<std::string>& id,
                                          const std::filesystem::path& content,
                                          const AppProperties& properties,
                                          const TransferProgress& progress) = 0;
    // Writes the content of file `id` into `into` (created or truncated). "Drive sync pull failed: ".
    virtual void download_sync_file(const std::string& id, const std::filesystem::path& into,
                                    const TransferProgress& progress) = 0;
};

} // namespace brindle
