#pragma once

#include "server/http/http_server.h"

#include <filesystem>
#include <string>
#include <string_view>

// What routes do with the files uploads arrive in (http::Request::body_file), which the HTTP layer
// removes once the route has answered.
namespace brindle {

// Moves an upload's file to a name of its own in the same directory, "PREFIX-RANDOM.SUFFIX", for work
// that outlives the request (a job); answers the new path. Fails with `message` when it cannot.
std::filesystem::path keep_upload(const http::Request& request, std::string_view prefix,
                                  std::string_view suffix, const std::string& message);

// Removes the files keep_upload made with `prefix` and `suffix` in `directory`, which a process that
// ended part-way left behind.
void remove_kept_uploads(const std::filesystem::path& directory, std::string_view prefix,
                         std::string_view suffix);

// The whole content of a file, for work that needs it at once. Fails when it cannot be read.
std::string file_bytes(const std::filesystem::path& file);

// Removes a file when it goes, unless told to keep it.
class FileCleanup {
  public:
    explicit FileCleanup(std::filesystem::path file) : m_file(std::move(file)) {}
    ~FileCleanup();
    FileCleanup(const FileCleanup&) = delete;
    FileCleanup& operator=(const FileCleanup&) = delete;
    void keep() { m_file.clear(); }

  private:
    std::filesystem::path m_file;
};

} // namespace brindle
