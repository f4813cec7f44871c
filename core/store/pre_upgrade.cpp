/*
 * Decides, before the store is opened for use, whether opening it will upgrade its schema, and if
 * so saves a JSON copy of its tables first. pre_upgrade_check drives the work: it reads the raw
 * version, has the snapshot taken, then writes a marker to the preferences that
 * take_upgrade_marker later hands out and removes. The snapshot is produced twice by the same
 * writer, once to count its bytes and once to fill a blob of exactly that size. The check has to
 * run before the store is opened, since the upgrade changes the version and the records it relies
 * on.
 */
#include "core/store/pre_upgrade.h"

#include "core/base/failure.h"
#include "core/base/log.h"
#include "core/store/data_directory.h"
#include "core/store/schema.h"
#include "core/store/sqlite.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace brindle {

namespace {

constexpr std::string_view snapshot_failed = "[pre-upgrade] Backup failed — proceeding with upgrade anyway: ";

// Where the records of the snapshot go: counted first, then written into the row's space.
using Sink = std::function<void(std::string_view)>;

// A whole version prints without a fraction: 4.0 gives "4", where dumping the double would give
// "4.0". A raw version of 45 gives 4.5 and takes the other path.
std::string number_text(double number) {
    if (number == static_cast<double>(static_cast<std::int64_t>(number)))
        return std::to_string(static_cast<std::int64_t>(number));
    return Json(number).dump();
}

// The snapshot record as JSON text, written piece by piece from the store's tables in store order.
void write_snapshot(sqlite::Database& store, const UpgradeCheck& check, Instant now, const Sink& sink) {
    sink("{\"fromVersion\":" + number_text(check.from_version) + ",\"rawIdbVersion\":" +
         std::to_string(check.raw_version) + ",\"toVersion\":" + std::to_string(current_schema_version) +
         ",\"timestamp\":\"" + iso_utc_text(now) + "\",\"tables\":[");
    bool first_table = true;
    for (const TableSchema& table : store_tables()) {
        // An older store lacks the tables added since. They are left out altogether, and
        // `first_table` is cleared only after this test so that a skipped table does not leave a
        // stray comma.
        if (!store.has_table(table.name))
            continue;
        sink(first_table ? "{\"name\":" : ",{\"name\":");
        first_table = false;
        sink(Json(table.name).dump());
        sink(",\"keyPath\":\"id\",\"records\":[");
        // The records whole: a receipt kept apart goes back in its place, as whole-record reads do. A
        // store from before the columns existed still holds its receipts in `doc`.
        bool kept_apart = !table.detached_member.empty() && has_column(store, table.name, detached_at_column);
        sqlite::Statement rows(store, "SELECT " + (kept_apart ? record_sql(table) : std::string("doc")) +
                                          " FROM \"" + std::string(table.name) + "\" ORDER BY id");
        bool first_row = true;
        while (rows.step()) {
            if (!first_row)
                sink(",");
            first_row = false;
            std::string_view doc = rows.column_text(0);
            if (table.name != "connections") {
                // The text goes out unparsed, so member order and number spelling stay as the
                // query gave them.
                sink(doc);
                continue;
            }
            // The tokens never leave the secret storage; a store from before it may still hold them.
            Json connection = Json::parse(doc, nullptr, false);
            // Erasing by key throws on a value that is not an object.
            if (connection.is_object()) {
                connection.erase("accessToken");
                connection.erase("refreshToken");
            }
            // With `replace`, invalid UTF-8 in a connection becomes the replacement character; the
            // default handler would throw and end the snapshot.
            sink(connection.dump(-1, ' ', false, Json::error_handler_t::replace));
        }
        sink("]}");
    }
    sink("]}");
}

// A new file has user version 0 and is stamped 10 once its table exists. A version above 10 is
// refused before anything is changed. AUTOINCREMENT keeps row ids from being reused, so a
// replacing snapshot gets a higher id than the one deleted.
void create_snapshot_store(sqlite::Database& db) {
    if (db.user_version() > 10)
        throw Failure("The snapshot store was written by a newer version of Brindle.");
    db.exec("CREATE TABLE IF NOT EXISTS snapshots (id INTEGER PRIMARY KEY AUTOINCREMENT, doc BLOB NOT NULL)");
    if (db.user_version() == 0)
        db.set_user_version(10);
}

} // namespace

std::string iso_utc_text(Instant instant) {
    // Rounds down for instants before 1970 too, so the milliseconds stay within 0 to 999. For -1,
    // (-1 - 999) / 1000 gives second -1 and the remainder is -1 + 1000 = 999, which prints as
    // 23:59:59.999 on 31 December 1969.
    std::time_t seconds = static_cast<std::time_t>(instant >= 0 ? instant / 1000 : (instant - 999) / 1000);
    int milliseconds = static_cast<int>(instant - static_cast<Instant>(seconds) * 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, milliseconds);
    return text.data();
}

int read_raw_store_version(const std::filesystem::path& store_file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(store_file, error))
        return 0;
    // A store closed cleanly has folded its journal back, so the file's header holds the version. One
    // with a journal beside it is read through SQLite, read-only, which takes the journal into account.
    std::filesystem::path journal = store_file;
    journal += "-wal";
    // For a missing journal file_size returns the largest unsigned value, which is above 0, so it
    // is the error test that rules that case out.
    if (std::filesystem::file_size(journal, error) > 0 && !error) {
        try {
            auto db = sqlite::Database::open(store_file, sqlite::OpenMode::read_only);
            return db.user_version();
        } catch (const std::exception&) {
            return 0;
        }
    }
    std::ifstream in(store_file, std::ios::binary);
    std::array<unsigned char, 64> header{};
    // The version ends at byte 63, so a file shorter than 64 bytes, an empty one included, counts
    // as version 0.
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size()))
        return 0;
    // The signature is 16 bytes with its closing zero byte. The length is given explicitly because
    // a string_view made from the literal alone would stop before that zero.
    if (std::string_view(reinterpret_cast<const char*>(header.data()), 16) !=
        std::string_view("SQLite format 3\0", 16))
        return 0;
    // The user version: four bytes, big-endian, at offset 60.
    std::uint32_t version = (std::uint32_t(header[60]) << 24) | (std::uint32_t(header[61]) << 16) |
                            (std::uint32_t(header[62]) << 8) | std::uint32_t(header[63]);
    return static_cast<int>(version);
}

UpgradeCheck check_for_upgrade(const std::filesystem::path& store_file) {
    UpgradeCheck check;
    check.raw_version = read_raw_store_version(store_file);
    check.from_version = check.raw_version / double(raw_versions_per_schema_version);
    // With schema 9 current, raw version 80 is below 90 and upgrades, while 90 and above do not.
    // Zero stands for no readable store, so it must not count as an old one.
    check.upgrading =
        check.raw_version > 0 && check.raw_version < current_schema_version * raw_versions_per_schema_version;
    return check;
}

void take_pre_upgrade_snapshot(const std::filesystem::path& store_file,
                               const std::filesystem::path& snapshot_file, const UpgradeCheck& check,
                               Instant now) {
    try {
        auto store = sqlite::Database::open(store_file, sqlite::OpenMode::read_only);
        // One read transaction over both passes, so the size counted is the size written.
        store.exec("BEGIN");
        // Checked inside the transaction: if the store has changed version since `check` was made,
        // the snapshot would carry the wrong `fromVersion`, so it is abandoned.
        if (store.user_version() != check.raw_version)
            throw Failure("Unexpected upgrade triggered during snapshot");
        // The first pass only adds up lengths. The size must be known beforehand because
        // incremental blob writes cannot make a blob longer.
        std::int64_t size = 0;
        write_snapshot(store, check, now,
                       [&](std::string_view piece) { size += std::int64_t(piece.size()); });

        std::error_code error;
        make_private_file(snapshot_file, error);
        // An error here ends the snapshot before SQLite touches the path.
        if (error)
            throw Failure("Could not write " + snapshot_file.string() + ": " + error.message());
        auto snapshots = sqlite::Database::open(snapshot_file, sqlite::OpenMode::read_write_create);
        // Makes SQLite sync at commit, so the copy is on disk before the caller goes on to the
        // upgrade.
        snapshots.exec("PRAGMA synchronous = FULL");
        create_snapshot_store(snapshots);
        // Only the most recent snapshot is kept.
        snapshots.exec("DELETE FROM snapshots");
        snapshots.exec("BEGIN IMMEDIATE");
        try {
            sqlite::Statement insert(snapshots,
                                     "INSERT INTO snapshots (doc) VALUES (zeroblob(?)) RETURNING id");
            insert.bind(1, size);
            insert.step();
            std::int64_t id = insert.column_int(0);
            // The first step returned the row with the id. Stepping to the end completes the
            // INSERT, since COMMIT fails while a write statement is still in progress.
            while (insert.step()) {
            }
            sqlite3_blob* blob = nullptr;
            if (sqlite3_blob_open(snapshots.handle(), "main", "snapshots", "doc", id, 1, &blob) != SQLITE_OK)
                throw Failure("Could not write the snapshot: " + snapshots.error_text());
            // Closes the handle on every way out. When something below throws, unwinding closes it
            // and finalizes `insert` before the handler runs ROLLBACK.
            std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> owner(blob, sqlite3_blob_close);
            std::string buffer;
            int offset = 0;
            // Writes the buffer at `offset` and moves on by its length. A write reaching past the
            // counted size is an error in SQLite, so a second pass longer than the first fails
            // instead of being cut off.
            auto flush = [&] {
                if (buffer.empty())
                    return;
                if (sqlite3_blob_write(blob, buffer.data(), static_cast<int>(buffer.size()), offset) !=
                    SQLITE_OK)
                    throw Failure("Could not write the snapshot: " + snapshots.error_text());
                offset += static_cast<int>(buffer.size());
                buffer.clear();
            };
            write_snapshot(store, check, now, [&](std::string_view piece) {
                buffer.append(piece);
                // Pieces are appended whole, so the buffer holds less than 1 MiB plus one piece.
                // Memory therefore follows the largest record, not the whole store.
                if (buffer.size() >= (1 << 20))
                    flush();
            });
            // What is left after the last full buffer.
            flush();
            // An open writable blob handle counts as an unfinished write, so it has to be closed
            // before COMMIT.
            owner.reset();
            snapshots.exec("COMMIT");
        } catch (...) {
            // Called directly with its result ignored, so that a failed rollback cannot replace
            // the exception being rethrown.
            sqlite3_exec(snapshots.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        store.exec("COMMIT");
    } catch (const sqlite::Error& error) {
        // Turned into a Failure, the type the other errors here are thrown as.
        throw Failure(error.what());
    }
}

UpgradeCheck pre_upgrade_check(const std::filesystem::path& data_directory, Preferences& preferences,
                               const Clock& clock) {
    // Declared outside the try so that whatever was found is still returned after an error. If the
    // check itself throws, the defaults say that there is no upgrade.
    UpgradeCheck check;
    try {
        check = check_for_upgrade(store_file(data_directory));
        if (!check.upgrading)
            return check;
        // Has its own handler so that a failed snapshot does not skip the marker below.
        try {
            take_pre_upgrade_snapshot(store_file(data_directory), pre_upgrade_store_file(data_directory),
                                      check, clock.now());
            check.snapshot_taken = true;
        } catch (const std::exception& error) {
            log_line(std::string(snapshot_failed) + error.what());
        }
        // A whole version is stored as an integer, 8 and not 8.0. The clock is read again here, so
        // the marker's time may be later than the snapshot's.
        Json marker{{"fromVersion", check.from_version == static_cast<int>(check.from_version)
                                        ? Json(static_cast<int>(check.from_version))
                                        : Json(check.from_version)},
                    {"toVersion", current_schema_version},
                    {"timestamp", iso_utc_text(clock.now())}};
        preferences.set(upgrade_marker_key, marker.dump());
    } catch (const std::exception& error) {
        log_line(std::string("[pre-upgrade] ") + error.what());
    }
    return check;
}

std::optional<Json> take_upgrade_marker(Preferences& preferences) {
    auto text = preferences.get(upgrade_marker_key);
    if (!text)
        return std::nullopt;
    // Removed before it is parsed, so a broken marker does not come back at the next launch.
    preferences.remove(upgrade_marker_key);
    Json marker = Json::parse(*text, nullptr, false);
    if (marker.is_discarded())
        return std::nullopt;
    return marker;
}

} // namespace brindle
