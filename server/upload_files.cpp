/*
 * Gives uploaded files a longer life or an end: moved to a kept name, swept up by pattern, read
 * whole, or deleted when a scope closes. keep_upload and remove_kept_uploads share one name
 * pattern, prefix, hyphen, random part and suffix, so a change to it must be made in both.
 * Failures reach the caller as Failure, except in removal, where error codes are dropped.
 */
#include "server/upload_files.h"

#include "core/base/failure.h"
#include "core/base/uuid.h"

#include <fstream>

namespace brindle {

std::filesystem::path keep_upload(const http::Request& request, std::string_view prefix,
                                  std::string_view suffix, const std::string& message) {
    auto kept =
        request.body_file.parent_path() / (std::string(prefix) + "-" + random_hex(16) + std::string(suffix));
    std::error_code error;
    std::filesystem::rename(request.body_file, kept, error);
    if (request.body_file.empty() || error)
        throw Failure(message);
    return kept;
}

void remove_kept_uploads(const std::filesystem::path& directory, std::string_view prefix,
                         std::string_view suffix) {
    std::string start = std::string(prefix) + "-";
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(directory, error)) {
        std::string name = item.path().filename().string();
        if (name.starts_with(start) && name.ends_with(suffix))
            std::filesystem::remove(item.path(), error);
    }
}

std::string file_bytes(const std::filesystem::path& file) {
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    // On error file_size answers the largest value of its type, which must not become a length.
    std::string bytes(error ? 0 : size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (error || !in)
        throw Failure("The file could not be read.");
    return bytes;
}

FileCleanup::~FileCleanup() {
    std::error_code ignored;
    if (!m_file.empty())
        std::filesystem::remove(m_file, ignored);
}

} // namespace brindle
