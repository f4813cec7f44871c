#include "core/store/store_copy.h"

#include "core/base/failure.h"
#include "core/store/data_directory.h"
#include "core/store/sqlite.h"

#include <sqlite3.h>

namespace brindle {

void copy_store_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::path partial = to;
    partial += ".partial";
    // The copy is written with a rollback journal beside it; a copy cut short (a full disk) leaves both.
    std::filesystem::path journal = partial;
    journal += "-journal";
    auto remove_partial = [&] {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        std::filesystem::remove(journal, ignored);
    };
    remove_partial();
    try {
        if (!std::filesystem::exists(from))
            throw Failure("There is no store to copy at " + from.string());
        std::error_code error;
        make_private_file(partial, error);
        if (error)
            throw Failure("Could not write " + partial.string() + ": " + error.message());
        auto source = sqlite::Database::open(from, sqlite::OpenMode::read_only);
        {
            auto target = sqlite::Database::open(partial, sqlite::OpenMode::read_write_create);
            sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
            if (!backup)
                throw Failure("Could not copy the store: " + target.error_text());
            // All pages in one step: one read transaction, so one consistent state of the source.
            int rc = sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
            if (rc != SQLITE_DONE)
                throw Failure(std::string("Could not copy the store: ") + sqlite3_errstr(rc));
            // The copy stands alone: its pages are in the file, not in a journal beside it.
            target.exec("PRAGMA journal_mode = DELETE");
        }
        std::filesystem::rename(partial, to);
    } catch (const sqlite::Error& error) {
        remove_partial();
        throw Failure(std::string("Could not copy the store: ") + error.what());
    } catch (const std::filesystem::filesystem_error& error) {
        remove_partial();
        throw Failure(std::string("Could not copy the store: ") + error.what());
    } catch (...) {
        remove_partial();
        throw;
    }
}

} // namespace brindle
