#include "core/store/data_directory.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace brindle {

std::filesystem::path default_data_directory() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "brindle";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "brindle";
}

std::optional<DataDirectoryLock> DataDirectoryLock::try_acquire(const std::filesystem::path& directory) {
    int descriptor = ::open((directory / "brindle.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return std::nullopt;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return std::nullopt;
    }
    return DataDirectoryLock(descriptor);
}

DataDirectoryLock::DataDirectoryLock(DataDirectoryLock&& other) noexcept : m_descriptor(other.m_descriptor) {
    other.m_descriptor = -1;
}

DataDirectoryLock::~DataDirectoryLock() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

} // namespace brindle
