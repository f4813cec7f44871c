#pragma once

#include <filesystem>

namespace brindle {

// Writes a consistent copy of the SQLite file `from` to `to` with SQLite's online backup, reading one
// state of it without holding up its writers. The copy is made beside `to` under a temporary name, made
// private to the user, and renamed into place only when complete, so a failed copy leaves no file that
// looks whole. Fails with a Failure whose message says why.
void copy_store_file(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace brindle
