#pragma once

#include "core/google/backup_drive.h"
#include "core/google/google_config.h"
#include "core/google/http_transport.h"
#include "core/google/sync_drive.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace brindle {

// How hard a transfer tries before it fails.
struct DriveRetries {
    // Tries of one step of a transfer (a session to open, a chunk to send, a download to go on) while
    // no byte is gained: a dropped connection, 5xx or 429 is tried again after a wait that doubles.
    int attempts = 5;
    std::chrono::milliseconds first_wait{500};
    // New upload sessions after Drive has forgotten one (404 or 410).
    int new_sessions = 3;
    std::int64_t chunk_bytes = sync_upload_chunk_bytes; // a multiple of 256 KiB
};

// SyncDrive over Drive API v3 in the application data folder, at `config.api_base`. Each request
// asks `access_token` for the token it sends (so a long transfer picks up a refreshed one); that
// function fails as GoogleAccount::require_access_token does. Uploads are resumable and read the file
// a piece at a time; downloads stream into the file and go on with a Range from what has arrived.
class DriveClient final : public SyncDrive, public BackupDrive {
  public:
    using AccessToken = std::function<std::string()>;

    DriveClient(std::shared_ptr<HttpTransport> transport, GoogleConfig config, AccessToken access_token,
                DriveRetries retries = {});

    std::vector<LeaseFile> find_lease_files(std::optional<std::chrono::milliseconds> limit) override;
    std::string write_lease(const std::optional<std::string>& id, const AppProperties& properties,
                            std::optional<std::chrono::milliseconds> limit) override;
    void delete_file(const std::string& id) override;
    std::optional<SyncFileInfo> sync_file_info() override;
    SyncFileInfo upload_sync_file(const std::optional<std::string>& id, const std::filesystem::path& content,
                                  const AppProperties& properties, const TransferProgress& progress) override;
    void download_sync_file(const std::string& id, const std::filesystem::path& into,
                            const TransferProgress& progress) override;

    std::vector<SyncFileInfo> list_backup_files() override;
    void update_properties(const std::string& id, const AppProperties& properties) override;
    void delete_backup_file(const std::string& id) override;
    std::string upload_backup_file(const std::string& name, const std::filesystem::path& content,
                                   const AppProperties& properties,
                                   const TransferProgress& progress) override;
    void download_backup_file(const std::string& id, const std::filesystem::path& into,
                              const TransferProgress& progress) override;

  private:
    struct Upload; // one upload_sync_file, in the .cpp

    HttpRequest request(std::string method, std::string url);
    // Sends a request that must be answered within `limit`, when there is one.
    HttpResponse send_limited(HttpRequest& request, std::optional<std::chrono::milliseconds> limit);
    // One page of the folder's files matching `query`; the first without a token.
    HttpResponse list(const std::string& query, std::string_view order, std::string_view fields,
                      std::string_view operation, std::optional<std::chrono::milliseconds> limit,
                      const std::string& page_token = {});
    SyncFileInfo upload(const std::optional<std::string>& id, std::string_view name,
                        const std::filesystem::path& content, const AppProperties& properties,
                        const TransferProgress& progress, std::string_view operation);
    void download(const std::string& id, const std::filesystem::path& into, const TransferProgress& progress,
                  std::string_view operation);
    void remove_file(const std::string& id, std::string_view operation);
    std::string open_session(const Upload& upload);
    // Nothing when Drive has forgotten the session, with its answer in `forgotten`.
    std::optional<SyncFileInfo> send_content(const Upload& upload, const std::string& session,
                                             HttpResponse& forgotten);
    // Sends `length` bytes from `offset`, or with a length of 0 asks where the upload stands.
    HttpResponse put_chunk(const Upload& upload, const std::string& session, std::int64_t offset,
                           std::int64_t length);
    // Waits before the next try after `failures` failed ones, and fails when `progress` says stop.
    void wait_before_retry(int failures, const TransferProgress& progress, std::int64_t done,
                           std::int64_t total) const;

    std::shared_ptr<HttpTransport> m_transport;
    GoogleConfig m_config;
    AccessToken m_access_token;
    DriveRetries m_retries;
};

// Drive's RFC 3339 time ("2026-01-01T09:30:00.250Z", or with an offset) as an instant; nothing for
// text of another shape.
std::optional<Instant> parse_rfc3339(std::string_view text);

} // namespace brindle
