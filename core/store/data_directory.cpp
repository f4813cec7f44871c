/*
 * Finds the data directory, closes it to other users and marks it as in use. The lock file is
 * created inside the directory, so the directory has to exist before try_acquire can succeed.
 */
#include "core/store/data_directory.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

std::filesystem::path default_data_directory() {
    // A variable that is set but empty counts as unset.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "brindle";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "brindle";
}

void create_private_directory(const std::filesystem::path& directory, std::error_code& error) {
    namespace fs = std::filesystem;
    error.clear();
    if (!fs::exists(directory, error)) {
        if (error)
            return;
        fs::create_directories(directory.parent_path().empty() ? fs::path(".") : directory.parent_path(),
                               error);
        if (error)
            return;
        // Created with its final mode, so it is at no moment open to others. EEXIST is accepted
        // because another process may have made it since the check above.
        if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
            error = std::error_code(errno, std::generic_category());
            return;
        }
    }
    fs::permissions(directory, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error)
        return;
    for (const auto& item : fs::directory_iterator(directory, error)) {
        // A file whose mode cannot be changed does not stop the others or fail the call.
        std::error_code ignored;
        if (item.is_regular_file(ignored))
            fs::permissions(item.path(), fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::replace, ignored);
    }
}

void make_private_file(const std::filesystem::path& file, std::error_code& error) {
    error.clear();
    int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        error = std::error_code(errno, std::generic_category());
        return;
    }
    // The mode given to open applies only to a file it creates; this also covers an existing one,
    // whose content stays, as O_TRUNC is absent.
    if (::fchmod(descriptor, 0600) != 0)
        error = std::error_code(errno, std::generic_category());
    ::close(descriptor);
}

std::optional<DataDirectoryLock> DataDirectoryLock::try_acquire(const std::filesystem::path& directory) {
    int descriptor = ::open((directory / "brindle.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return std::nullopt;
    // LOCK_NB answers at once instead of waiting for the holder.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return std::nullopt;
    }
    return DataDirectoryLock(descriptor);
}

DataDirectoryLock::DataDirectoryLock(DataDirectoryLock&& other) noexcept : m_descriptor(other.m_descriptor) {
    // Otherwise the destructor of the moved-from object would close the descriptor and drop the
    // lock.
    other.m_descriptor = -1;
}

DataDirectoryLock::~DataDirectoryLock() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

} // namespace brindle
