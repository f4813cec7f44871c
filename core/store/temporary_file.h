#pragma once

#include "core/base/failure.h"
#include "core/base/uuid.h"
#include "core/store/data_directory.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace brindle {

// A private file in the data directory for a document on its way to or from Drive ("<prefix><random
// hex>.json"), removed when it goes.
class TemporaryFile {
  public:
    TemporaryFile(const std::filesystem::path& directory, std::string_view prefix)
        : m_path(directory / (std::string(prefix) + random_hex(8) + ".json")) {
        std::error_code error;
        make_private_file(m_path, error);
        if (error)
            throw Failure("Could not make a temporary file in the data directory: " + error.message());
    }
    ~TemporaryFile() {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

} // namespace brindle
