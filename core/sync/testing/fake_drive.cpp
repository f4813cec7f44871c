/*
 * Plays the remote drive in memory: a list of files behind one mutex, which lease and sync
 * operations search, change and stamp from a simulated clock. Each overridden operation takes the
 * lock and then passes through one shared entry step, which counts the call and throws a failure
 * set up by the test. That step comes before the file list is touched, so an injected failure
 * leaves it unchanged. The test-side methods take the lock too but skip the entry step, so they
 * are neither counted nor made to fail.
 */
#include "core/sync/testing/fake_drive.h"

#include "core/store/pre_upgrade.h"

#include <fstream>
#include <sstream>

namespace brindle::testing {

void FakeDrive::enter(Operation operation, std::optional<std::chrono::milliseconds> limit) {
    // Counted before the throw below, so failed calls show up in calls() too. The caller must
    // already hold m_mutex.
    ++m_calls[operation];
    if (operation == Operation::find_lease || operation == Operation::write_lease)
        m_lease_limits.push_back(limit);
    if (auto failure = m_failures.find(operation); failure != m_failures.end())
        throw failure->second;
}

// The pointer goes into m_files, so it is good only while the lock is held and until a file is
// added or erased.
FakeDrive::File* FakeDrive::find(const std::string& id) {
    for (auto& file : m_files)
        if (file.id == id)
            return &file;
    return nullptr;
}

std::vector<LeaseFile> FakeDrive::find_lease_files(std::optional<std::chrono::milliseconds> limit) {
    std::lock_guard lock(m_mutex);
    enter(Operation::find_lease, limit);
    // Several lease files can exist at once, and all are returned, oldest first.
    std::vector<LeaseFile> leases;
    for (const auto& file : m_files)
        if (file.name == lease_file_name)
            leases.push_back({file.id, file.app_properties});
    return leases;
}

std::string FakeDrive::write_lease(const std::optional<std::string>& id, const AppProperties& properties,
                                   std::optional<std::chrono::milliseconds> limit) {
    std::lock_guard lock(m_mutex);
    enter(Operation::write_lease, limit);
    // No id means a new file even when a lease already exists, which is how two devices can end up
    // with rival leases.
    if (!id) {
        // The counter only goes up, so the id of a deleted file is not handed out again.
        std::string made = "file-" + std::to_string(m_next_id++);
        m_files.push_back(
            {made, std::string(lease_file_name), properties, std::string(lease_file_content), tick()});
        return made;
    }
    File* file = find(*id);
    if (!file)
        throw Failure("Drive lease write failed: 404", FailureKind::refused_by_service);
    // Drive merges the properties a PATCH names into those the file has.
    for (const auto& [key, value] : properties)
        file->app_properties[key] = value;
    // The default clock gives the first write 1'900'000'001'000, one second past its start.
    file->modified_at = tick();
    return file->id;
}

void FakeDrive::delete_file(const std::string& id) {
    std::lock_guard lock(m_mutex);
    enter(Operation::delete_file);
    // An unknown id erases nothing and is no error.
    std::erase_if(m_files, [&id](const File& file) { return file.id == id; });
}

std::optional<SyncFileInfo> FakeDrive::sync_file_info() {
    std::lock_guard lock(m_mutex);
    enter(Operation::sync_info);
    // With duplicates, the sync file made first wins.
    for (const auto& file : m_files)
        if (file.name == sync_file_name)
            return SyncFileInfo{file.id, iso_utc_text(file.modified_at), file.modified_at,
                                file.app_properties};
    return std::nullopt;
}

SyncFileInfo FakeDrive::upload_sync_file(const std::optional<std::string>& id,
                                         const std::filesystem::path& content,
                                         const AppProperties& properties, const TransferProgress& progress) {
    // The content is read before locking, so other devices' calls do not wait on the disk.
    std::ostringstream read;
    read << std::ifstream(content, std::ios::binary).rdbuf();
    std::string bytes = read.str();
    std::lock_guard lock(m_mutex);
    enter(Operation::upload);
    // Progress is reported once, as complete, and before anything is stored, so stopping here
    // leaves the folder as it was. The callback runs under the lock and must not call this object,
    // as the mutex is not recursive.
    if (!progress(static_cast<std::int64_t>(bytes.size()), static_cast<std::int64_t>(bytes.size())))
        throw Failure("Drive sync push failed: stopped", FailureKind::offline);
    // The limit applies to key and value together, in bytes. Checking every pair before a file is
    // made keeps a refused upload from leaving an empty one behind.
    for (const auto& [key, value] : properties)
        if (key.size() + value.size() > app_property_bytes)
            throw Failure("Drive sync push failed: 400", FailureKind::refused_by_service);
    File* file = nullptr;
    if (id) {
        file = find(*id);
        if (!file)
            throw Failure("Drive sync push failed: 404", FailureKind::refused_by_service);
    } else {
        m_files.push_back({"file-" + std::to_string(m_next_id++), std::string(sync_file_name), {}, {}, 0});
        file = &m_files.back();
    }
    // Properties merge as in write_lease: keys not named here keep their old values.
    for (const auto& [key, value] : properties)
        file->app_properties[key] = value;
    file->content = std::move(bytes);
    file->modified_at = tick();
    return SyncFileInfo{file->id, iso_utc_text(file->modified_at), file->modified_at, file->app_properties};
}

void FakeDrive::download_sync_file(const std::string& id, const std::filesystem::path& into,
                                   const TransferProgress& progress) {
    std::string content;
    {
        std::lock_guard lock(m_mutex);
        enter(Operation::download);
        File* file = find(id);
        if (!file)
            throw Failure("Drive sync pull failed: 404", FailureKind::refused_by_service);
        content = file->content;
    }
    std::ofstream out(into, std::ios::binary | std::ios::trunc);
    out << content;
    if (!progress(static_cast<std::int64_t>(content.size()), static_cast<std::int64_t>(content.size())))
        throw Failure("Drive sync pull failed: stopped", FailureKind::offline);
}

void FakeDrive::fail(Operation operation, Failure failure) {
    std::lock_guard lock(m_mutex);
    // A second failure for the same operation replaces the first.
    m_failures.insert_or_assign(operation, std::move(failure));
}

void FakeDrive::heal(Operation operation) {
    std::lock_guard lock(m_mutex);
    m_failures.erase(operation);
}

int FakeDrive::calls(Operation operation) const {
    std::lock_guard lock(m_mutex);
    auto found = m_calls.find(operation);
    return found == m_calls.end() ? 0 : found->second;
}

std::vector<std::optional<std::chrono::milliseconds>> FakeDrive::lease_limits() const {
    std::lock_guard lock(m_mutex);
    return m_lease_limits;
}

std::string FakeDrive::add_file(std::string name, AppProperties properties, std::string content) {
    std::lock_guard lock(m_mutex);
    std::string id = "file-" + std::to_string(m_next_id++);
    // Names are not checked for duplicates, so a test can plant a second lease or sync file.
    m_files.push_back({id, std::move(name), std::move(properties), std::move(content), tick()});
    return id;
}

void FakeDrive::set_properties(const std::string& id, const AppProperties& properties) {
    std::lock_guard lock(m_mutex);
    if (File* file = find(id)) {
        // Replaces the whole set, unlike the merging writes, and leaves modified_at alone. An
        // unknown id is ignored.
        file->app_properties = properties;
    }
}

std::vector<FakeDrive::File> FakeDrive::files(std::string_view name) const {
    std::lock_guard lock(m_mutex);
    std::vector<File> found;
    for (const auto& file : m_files)
        if (file.name == name)
            found.push_back(file);
    return found;
}

std::optional<FakeDrive::File> FakeDrive::sync_file() const {
    // files() takes the lock itself, so locking here as well would deadlock.
    auto found = files(sync_file_name);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

} // namespace brindle::testing
