#pragma once

#include "core/base/failure.h"
#include "core/google/sync_drive.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brindle::testing {

// Drive's application data folder in memory, shared by the devices of a test. Files are listed in the
// order they were made; each write stamps the file with Drive's own clock, which starts far from any
// device's and moves a second per write. Operations can be made to fail.
class FakeDrive final : public SyncDrive {
  public:
    enum class Operation { find_lease, write_lease, delete_file, sync_info, upload, download };

    struct File {
        std::string id;
        std::string name;
        AppProperties app_properties;
        std::string content;
        Instant modified_at = 0;
    };

    explicit FakeDrive(Instant drive_time = 1'900'000'000'000) : m_time(drive_time) {}

    std::vector<LeaseFile> find_lease_files(std::optional<std::chrono::milliseconds> limit) override;
    std::string write_lease(const std::optional<std::string>& id, const AppProperties& properties,
                            std::optional<std::chrono::milliseconds> limit) override;
    void delete_file(const std::string& id) override;
    std::optional<SyncFileInfo> sync_file_info() override;
    SyncFileInfo upload_sync_file(const std::optional<std::string>& id, const std::filesystem::path& content,
                                  const AppProperties& properties, const TransferProgress& progress) override;
    void download_sync_file(const std::string& id, const std::filesystem::path& into,
                            const TransferProgress& progress) override;

    // Until heal(): `operation` fails with `failure`.
    void fail(Operation operation, Failure failure);
    void heal(Operation operation);
    int calls(Operation operation) const;
    // The time limits the lease requests were made with, in order.
    std::vector<std::optional<std::chrono::milliseconds>> lease_limits() const;

    // What another device (or the test) puts in the folder directly; answers the file's id.
    std::string add_file(std::string name, AppProperties properties, std::string content = "{}");
    void set_properties(const std::string& id, const AppProperties& properties);
    std::vector<File> files(std::string_view name) const;
    std::optional<File> sync_file() const;

  private:
    void enter(Operation operation, std::optional<std::chrono::milliseconds> limit = std::nullopt);
    File* find(const std::string& id);
    Instant tick() { return m_time += 1000; }

    mutable std::mutex m_mutex;
    Instant m_time;
    int m_next_id = 1;
    std::vector<File> m_files;
    std::map<Operation, Failure> m_failures;
    std::map<Operation, int> m_calls;
    std::vector<std::optional<std::chrono::milliseconds>> m_lease_limits;
};

} // namespace brindle::testing
