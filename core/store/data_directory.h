#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

namespace brindle {

// $XDG_DATA_HOME/brindle, or ~/.local/share/brindle.
std::filesystem::path default_data_directory();

inline std::filesystem::path store_file(const std::filesystem::path& directory) {
    return directory / "brindle.db";
}
inline std::filesystem::path preferences_file(const std::filesystem::path& directory) {
    return directory / "prefs.json";
}

// Creates the data directory private to the user (0700), or makes an existing one private, together
// with the files already in it (0600): they hold the user's business.
void create_private_directory(const std::filesystem::path& directory, std::error_code& error);

// Creates `file` empty and readable by the user alone (0600), or makes an existing one so. Whatever is
// later written into it (SQLite also gives its journal files the mode of the database) stays private.
void make_private_file(const std::filesystem::path& file, std::error_code& error);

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
