#pragma once

#include "core/store/sqlite.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace brindle::testing {

// Overwrites the first page of `table` in a closed store file with bytes that are no page at all, as a
// failing disk or a stray write leaves it.
inline void overwrite_table_page(const std::filesystem::path& file, std::string_view table) {
    std::int64_t page_size = 0;
    std::int64_t root = 0;
    {
        auto db = sqlite::Database::open(file, sqlite::OpenMode::read_only);
        sqlite::Statement size(db, "PRAGMA page_size");
        size.step();
        page_size = size.column_int(0);
        sqlite::Statement page(db, "SELECT rootpage FROM sqlite_schema WHERE name = ?");
        page.bind(1, table);
        page.step();
        root = page.column_int(0);
    }
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp((root - 1) * page_size);
    std::string junk(static_cast<std::size_t>(page_size), '\x5a');
    out.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

} // namespace brindle::testing
