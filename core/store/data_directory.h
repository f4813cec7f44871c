#pragma once

#include <filesystem>
#include <optional>

namespace brindle {

// $XDG_DATA_HOME/brindle, or ~/.local/share/brindle.
std::filesystem::path default_data_directory();

inline std::filesystem::path store_file(const std::filesystem::path& directory) {
    return directory / "brindle.db";
}
inline std::filesystem::path preferences_file(const std::filesystem::path& directory) {
    return directory / "prefs.json";
}

// Marks a data directory as in use by a running Brindle for as long as the object lives. The mark is
// an advisory lock the operating system drops when the process ends, however it ends.
class DataDirectoryLock {
  public:
    // Nothing when another process holds the directory.
    static std::optional<DataDirectoryLock> try_acquire(const std::filesystem::path& directory);

    DataDirectoryLock(DataDirectoryLock&& other) noexcept;
    DataDirectoryLock& operator=(DataDirectoryLock&&) = delete;
    ~DataDirectoryLock();

  private:
    explicit DataDirectoryLock(int descriptor) : m_descriptor(descriptor) {}
    int m_descriptor;
};

} // namespace brindle
