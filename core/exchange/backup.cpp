/*
 * Copies the store, checks copies for damage and brings them back. Restoring has one route:
 * preview_restore reads a document and fills its outline, then restore_from_document saves a
 * safety copy and replaces the data; a copy kept before a sync is first exported to a temporary
 * document and then takes that route. A streamed backup runs in a writer thread that passes pieces
 * through a bounded queue, guarded by one mutex, to the caller of next(). Daily copies are dated
 * database files that make_daily_copy adds and prunes, and store_damage_at_start looks for a good
 * one among them.
 */
#include "core/exchange/backup.h"

#include "core/base/failure.h"
#include "core/base/log.h"
#include "core/base/uuid.h"
#include "core/format/calendar.h"
#include "core/store/data_directory.h"
#include "core/store/sqlite.h"
#include "core/store/store_copy.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <ostream>
#include <sys/stat.h>
#include <vector>

namespace brindle {

namespace {

constexpr std::string_view daily_prefix = "brindle-";
constexpr std::string_view daily_suffix = ".db";

// Pruning deletes files by this test, so it must stay strict. The copies kept before a sync share
// the prefix and suffix and are told apart by their length: a daily name has 21 characters, theirs
// 45.
bool is_daily_copy_name(const std::string& name) {
    // brindle-yyyy-MM-dd.db
    return name.size() == daily_prefix.size() + 10 + daily_suffix.size() && name.starts_with(daily_prefix) &&
           name.ends_with(daily_suffix) &&
           parse_day(std::string_view(name).substr(daily_prefix.size(), 10)).has_value();
}

constexpr std::string_view kept_prefix = "brindle-before-sync-pull-";
constexpr std::string_view kept_suffix = ".db";
constexpr std::size_t kept_stamp_size = 17; // yyyy-MM-dd-HHmmss

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A private file in the data directory, removed when it goes.
class TemporaryDocument {
  public:
    // The file is made private while still empty, before any business data is written to it.
    explicit TemporaryDocument(const std::filesystem::path& directory)
        : m_path(directory / ("kept-copy-restore-" + random_hex(8) + ".json")) {
        std::error_code error;
        make_private_file(m_path, error);
        if (error)
            throw Failure("Could not make a temporary file in the data directory: " + error.message());
    }
    // Runs while a failed restore unwinds too, so it takes the error code form of remove, which
    // reports a failure without throwing.
    ~TemporaryDocument() {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    // A second owner would remove the file while the first still reads it.
    TemporaryDocument(const TemporaryDocument&) = delete;
    TemporaryDocument& operator=(const TemporaryDocument&) = delete;
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

} // namespace

// The length is tested first because the fixed positions read below rely on it.
// restore_from_kept_copy applies the same test before it joins a caller's name to the data
// directory.
bool is_kept_copy_name(std::string_view name) {
    if (name.size() != kept_prefix.size() + kept_stamp_size + kept_suffix.size() ||
        !name.starts_with(kept_prefix) || !name.ends_with(kept_suffix))
        return false;
    std::string_view stamp = name.substr(kept_prefix.size(), kept_stamp_size);
    if (stamp[10] != '-' || !all_digits(stamp.substr(11)) || !parse_day(stamp.substr(0, 10)))
        return false;
    // For the stamp 2025-04-06-235959 this gives 23, 59 and 59. A value such as 240000 is all
    // digits and fails at the hours.
    int hours = (stamp[11] - '0') * 10 + (stamp[12] - '0');
    int minutes = (stamp[13] - '0') * 10 + (stamp[14] - '0');
    int seconds = (stamp[15] - '0') * 10 + (stamp[16] - '0');
    return hours < 24 && minutes < 60 && seconds < 60;
}

std::vector<KeptCopy> list_kept_copies(const std::filesystem::path& data_directory) {
    std::vector<KeptCopy> copies;
    // With an error code, a directory that cannot be opened gives an empty list, not an exception.
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(data_directory, error)) {
        std::string name = item.path().filename().string();
        std::error_code ignored;
        // is_regular_file follows links, so links need their own test; restoring refuses them as
        // well.
        if (!is_kept_copy_name(name) || !item.is_regular_file(ignored) || item.is_symlink(ignored))
            continue;
        // A view into `name`, which must therefore be copied, not moved, into the result below.
        // The day can be dereferenced there unchecked because the name test has already parsed it.
        std::string_view stamp = std::string_view(name).substr(kept_prefix.size(), kept_stamp_size);
        KeptCopy copy;
        copy.name = name;
        // The time in the name is local; shown as written, whatever the clocks did since.
        copy.date = format_date(*parse_day(stamp.substr(0, 10)), "d MMM yyyy") + ", " +
                    std::string(stamp.substr(11, 2)) + ":" + std::string(stamp.substr(13, 2));
        copy.size = item.file_size(ignored);
        copies.push_back(std::move(copy));
    }
    // The names sort by the time they were kept.
    std::sort(copies.begin(), copies.end(),
              [](const KeptCopy& a, const KeptCopy& b) { return a.name > b.name; });
    return copies;
}

KeptCopyRestore restore_from_kept_copy(Store& store, const std::filesystem::path& data_directory,
                                       std::string_view name, Instant now, const KeptCopyProgress& progress) {
    if (!is_kept_copy_name(name))
        throw Failure("This is not a copy kept before a sync.", FailureKind::invalid);
    std::filesystem::path copy = data_directory / std::string(name);
    std::error_code error;
    // Asks about the entry itself, not what a link points to, and also catches a copy deleted
    // since it was listed.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(copy, error)))
        throw Failure("This copy is no longer in the data directory.", FailureKind::not_found);
    auto step = [&](std::string_view text) {
        if (progress.step)
            progress.step(text);
    };

    step("Reading the copy");
    // Declared before the source that reads it, so it is destroyed after it, and the file is
    // removed on each way out of the function.
    TemporaryDocument document(data_directory);
    {
        std::ofstream out(document.path(), std::ios::binary | std::ios::trunc);
        export_store_file(copy, out);
        // Closing writes out what is still buffered, so a full disk may show only now; testing the
        // stream before this would miss it.
        out.close();
        if (!out)
            throw Failure("Could not write a temporary file in the data directory.");
    }
    auto total = static_cast<std::uint64_t>(std::filesystem::file_size(document.path(), error));
    ReadProgress read;
    // Stays empty when the caller wants no byte counts. The same callback serves both the checking
    // and the replacing pass, each measured against the document's full size.
    if (progress.read)
        read = [&](std::uint64_t bytes) { progress.read(bytes, total); };

    step("Checking the copy");
    KeptCopyRestore restored;
    DocumentSource source = DocumentSource::file(document.path());
    DocumentOutline outline;
    // Fills `outline`, which the restore below needs, and throws for an unsuitable document before
    // the store is touched.
    restored.preview = preview_restore(source, outline, read);

    RestoreProgress restore_progress{progress.step, read};
    restored.outcome = restore_from_document(store, source, outline, data_directory, now, restore_progress);
    return restored;
}

// The state shared by the writer thread and the reader. The mutex guards every member, and the one
// condition serves both directions: the reader waits on it for a piece or the end, the writer for
// room or a stop.
struct BackupStream::Channel {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> pieces;
    bool finished = false;
    bool stopped = false; // the reader went away
    std::optional<std::string> failure;
    Json counts;
};

namespace {

constexpr std::size_t piece_bytes = 256 * 1024;
// Bounds the memory used when the reader is slow: four pieces of 256 KiB are at most 1 MiB queued,
// besides the piece being filled.
constexpr std::size_t waiting_pieces = 4;

// An output buffer that hands each full piece to the channel, waiting while the reader is behind.
class ChannelBuffer : public std::streambuf {
  public:
    explicit ChannelBuffer(BackupStream::Channel& channel) : m_channel(channel) { reset(); }

    // Called when the piece is full. Handing it over leaves an empty buffer, so there is room for
    // the character that did not fit; not_eof turns an end-of-file argument into a success value.
    int_type overflow(int_type character) override {
        hand_over();
        if (!traits_type::eq_int_type(character, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(character);
            pbump(1);
        }
        return traits_type::not_eof(character);
    }
    // Copies in runs, not character by character. 600 KiB written to an empty buffer sends two
    // pieces of 256 KiB and leaves 88 KiB waiting for more text or a flush.
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        std::streamsize written = 0;
        while (written < count) {
            if (pptr() == epptr())
                hand_over();
            std::streamsize room = std::min<std::streamsize>(epptr() - pptr(), count - written);
            std::memcpy(pptr(), text + written, static_cast<std::size_t>(room));
            pbump(static_cast<int>(room));
            written += room;
        }
        return written;
    }
    // Sends a piece before it is full. The tail of a document needs this flush, since destroying
    // the stream or the buffer hands nothing over.
    int sync() override {
        hand_over();
        return 0;
    }

  private:
    // The stream's write pointers point into m_piece, so they must be set again whenever the
    // string is replaced.
    void reset() {
        m_piece.resize(piece_bytes);
        setp(m_piece.data(), m_piece.data() + m_piece.size());
    }
    void hand_over() {
        std::size_t used = static_cast<std::size_t>(pptr() - pbase());
        // An empty piece would tell the reader nothing and take one of the few places in the
        // queue.
        if (used == 0)
            return;
        m_piece.resize(used);
        std::unique_lock lock(m_channel.mutex);
        // Holds the export back until the reader catches up. A stop has to end the wait too, or
        // the destructor would join a writer that never wakes.
        m_channel.changed.wait(lock,
                               [&] { return m_channel.stopped || m_channel.pieces.size() < waiting_pieces; });
        // The stream's exceptions are off, so the export sees a failed stream and stops.
        if (m_channel.stopped)
            throw Failure("The backup was stopped");
        m_channel.pieces.push_back(std::move(m_piece));
        m_channel.changed.notify_all();
        lock.unlock();
        m_piece = std::string();
        reset();
    }

    // Only a reference: the shared pointer captured by the writer thread keeps the channel alive
    // for as long as the buffer exists.
    BackupStream::Channel& m_channel;
    std::string m_piece;
};

} // namespace

BackupStream::BackupStream(Store& store) : m_channel(std::make_shared<Channel>()) {
    // The writer reads its own snapshot of the store; the store outlives the stream.
    m_writer = std::thread([channel = m_channel, snapshot_store = &store] {
        // Kept locally while the export runs, then published under the lock together with
        // `finished`, so a reader that sees the end also sees the outcome. An exception leaving
        // the thread would end the program, so its text is carried over instead.
        std::optional<std::string> failure;
        Json counts;
        try {
            ChannelBuffer buffer(*channel);
            std::ostream out(&buffer);
            counts = export_store(*snapshot_store, out);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        std::lock_guard lock(channel->mutex);
        channel->finished = true;
        channel->failure = std::move(failure);
        channel->counts = std::move(counts);
        channel->changed.notify_all();
    });
}

// A reader may leave before the end. The stop wakes a writer waiting for room, and the lock is
// released before the join because the writer needs it to finish. After the join nothing of this
// stream uses the store.
BackupStream::~BackupStream() {
    {
        std::lock_guard lock(m_channel->mutex);
        m_channel->stopped = true;
        m_channel->changed.notify_all();
    }
    m_writer.join();
}

std::optional<std::string> BackupStream::next() {
    std::unique_lock lock(m_channel->mutex);
    m_channel->changed.wait(lock, [&] { return m_channel->finished || !m_channel->pieces.empty(); });
    // Queued pieces go out before the end or a failure is reported. A failed backup can thus
    // deliver text first and throw afterwards, so what was read is complete only once this answers
    // nothing.
    if (!m_channel->pieces.empty()) {
        std::string piece = std::move(m_channel->pieces.front());
        m_channel->pieces.pop_front();
        // Taking a piece frees a place, which the writer may be waiting for.
        m_channel->changed.notify_all();
        return piece;
    }
    if (m_channel->failure)
        throw Failure("Backup failed: " + *m_channel->failure);
    // Copied, not moved, so another call after the end gives the same answer and keeps the counts.
    m_counts = m_channel->counts;
    return std::nullopt;
}

std::string backup_file_name(Instant now) {
    return "brindle-backup-" + format_date(now, "yyyy-MM-dd") + ".json";
}

// Builds one phrase in fixed order, such as "1 client, 0 time entries, 2 mileage entries, 3
// invoices and 1 expense". A table missing from the counts reads as 0, and "and" stands before the
// last noun alone.
std::string counts_summary(const Json& counts) {
    struct Noun {
        const char* table;
        const char* one;
        const char* many;
    };
    constexpr Noun nouns[] = {{"clients", "client", "clients"},
                              {"timeEntries", "time entry", "time entries"},
                              {"mileageEntries", "mileage entry", "mileage entries"},
                              {"invoices", "invoice", "invoices"},
                              {"expenses", "expense", "expenses"}};
    std::string text;
    for (std::size_t i = 0; i < std::size(nouns); ++i) {
        std::int64_t count = counts.value(nouns[i].table, std::int64_t(0));
        if (i > 0)
            text += i + 1 == std::size(nouns) ? " and " : ", ";
        text += std::to_string(count) + " " + (count == 1 ? nouns[i].one : nouns[i].many);
    }
    return text;
}

RestorePreview preview_restore(const DocumentSource& source, DocumentOutline& outline,
                               const ReadProgress& progress) {
    outline = read_document_outline(source, progress);
    check_export_header(outline);
    check_restorable_version(outline.header);
    RestorePreview preview;
    // Starting the five tables at 0 shows those absent from the document as 0, and the lookup
    // below uses the same keys to pass over all other tables.
    for (std::string_view table : {"clients", "timeEntries", "mileageEntries", "invoices", "expenses"})
        preview.counts[std::string(table)] = 0;
    for (const auto& entry : outline.entries) {
        auto name = entry.members.find("tableName");
        if (name == entry.members.end() || !name->is_string())
            continue;
        if (preview.counts.contains(name->get<std::string>()))
            preview.counts[name->get<std::string>()] = entry.row_count;
    }
    preview.schema_version = outline.header["data"]["databaseVersion"];
    return preview;
}

RestoreOutcome restore_from_document(Store& store, const DocumentSource& source,
                                     const DocumentOutline& outline,
                                     const std::filesystem::path& data_directory, Instant now,
                                     const RestoreProgress& progress) {
    // Checked here as well, since the outline comes from the caller. Nothing is written until both
    // checks pass, and the data is replaced only after the safety copy is saved.
    check_export_header(outline);
    check_restorable_version(outline.header);
    auto step = [&](std::string_view text) {
        if (progress.step)
            progress.step(text);
    };
    step("Saving a safety copy");
    RestoreOutcome outcome;
    outcome.safety_copy =
        data_directory / ("brindle-before-restore-" + format_date(now, "yyyy-MM-dd-HHmmss") + ".db");
    try {
        copy_store_file(store.file(), outcome.safety_copy);
    } catch (const Failure& failure) {
        throw Failure("Could not save a safety copy of your data before restoring. Restore aborted — your "
                      "data is unchanged. (" +
                      std::string(failure.what()) + ")");
    }
    step("Replacing your data");
    import_store(store, source, outline, StoreUse::shared, progress.read);
    // Counted in the store after the import, so the outcome tells what is there now, not what the
    // document announced.
    outcome.counts = count_records(store);
    return outcome;
}

std::optional<std::string> store_file_damage(const std::filesystem::path& file) {
    std::string found;
    try {
        auto db = sqlite::Database::open(file, sqlite::OpenMode::read_only);
        // SQLite answers a single row "ok" for a sound file, otherwise a row for each problem,
        // here up to 20, which are joined with semicolons.
        sqlite::Statement check(db, "PRAGMA quick_check(20)");
        while (check.step()) {
            std::string_view line = check.column_text(0);
            if (line != "ok")
                found += (found.empty() ? "" : "; ") + std::string(line);
        }
    } catch (const sqlite::Error& error) {
        // A file that cannot be opened or read as a database counts as damaged too; the error's
        // text replaces any lines gathered before it.
        found = error.what();
    }
    if (found.empty())
        return std::nullopt;
    return found;
}

namespace {

// The daily copies, newest first.
std::vector<std::filesystem::path> daily_copies(const std::filesystem::path& copies_directory) {
    std::error_code error;
    std::vector<std::filesystem::path> copies;
    for (const auto& item : std::filesystem::directory_iterator(copies_directory, error))
        if (is_daily_copy_name(item.path().filename().string()))
            copies.push_back(item.path());
    // Sorting through reverse iterators leaves the largest name first. The paths share one
    // directory and the names hold year, month and day in that order, so the newest leads.
    std::sort(copies.rbegin(), copies.rend());
    return copies;
}

} // namespace

std::optional<std::string> store_damage_at_start(const std::filesystem::path& store_file,
                                                 const std::filesystem::path& copies_directory) {
    std::error_code error;
    // No file is a first start, not damage.
    if (!std::filesystem::is_regular_file(store_file, error))
        return std::nullopt;
    auto copies = daily_copies(copies_directory);
    std::uintmax_t size = std::filesystem::file_size(store_file, error);
    std::optional<std::string> damage;
    // SQLite takes a file of no bytes as a valid empty database, so its check would find nothing
    // wrong. Daily copies beside it show that there was data once, which makes the emptiness
    // damage.
    if (!error && size == 0) {
        if (copies.empty())
            return std::nullopt; // nothing was ever kept: a new store is made in it
        damage = "the store file is empty";
    } else {
        damage = store_file_damage(store_file);
        if (!damage)
            return std::nullopt;
    }
    log_line("The store " + store_file.string() + " is damaged: " + *damage);
    std::string message = "Brindle found its data damaged, so it has not opened it and writes nothing to it.";
    for (const auto& copy : copies) {
        // The size is tested first because an empty copy would pass the check. When the size
        // cannot be read, file_size answers a huge number, so the error is tested as well. The
        // first match is the newest good copy.
        if (std::filesystem::file_size(copy, error) > 0 && !error && !store_file_damage(copy)) {
            return message + " Your daily copies are kept in the backups folder; the newest good one is " +
                   copy.filename().string() + ". To restore it, quit Brindle and put that file in place of " +
                   store_file.filename().string() + " in " + store_file.parent_path().string() + ".";
        }
    }
    return message + " No good daily copy was found in the backups folder; restore a backup file if you "
                     "have one.";
}

std::optional<std::filesystem::path> make_daily_copy(const std::filesystem::path& store_file,
                                                     const std::filesystem::path& copies_directory,
                                                     Instant now) {
    std::error_code error;
    // An empty store would pass the check below and be copied, and day by day such copies would
    // push the good ones out through the pruning.
    if (std::filesystem::is_regular_file(store_file, error) &&
        std::filesystem::file_size(store_file, error) == 0)
        throw Failure("The store is empty; the daily copies are left as they are.");
    if (auto damage = store_file_damage(store_file))
        throw Failure("The store failed its check (" + *damage + "); the daily copies are left as they are.");
    if (!std::filesystem::is_directory(copies_directory, error)) {
        // The directory is made for its owner alone. One that appeared since the test above is
        // accepted.
        if (::mkdir(copies_directory.c_str(), 0700) != 0 && errno != EEXIST)
            throw Failure("Could not make " + copies_directory.string() + ": " +
                          std::error_code(errno, std::generic_category()).message());
    }
    std::filesystem::path today =
        copies_directory /
        (std::string(daily_prefix) + format_date(now, "yyyy-MM-dd") + std::string(daily_suffix));
    // Stays empty when today's copy already exists, so later calls on the same day only check the
    // store and prune.
    std::optional<std::filesystem::path> made;
    if (!std::filesystem::exists(today, error)) {
        copy_store_file(store_file, today);
        // Damage that came between the check and the copy (or in the copying) is no copy at all.
        if (auto damage = store_file_damage(today)) {
            // Left in place, the bad file would count as today's copy and keep a later call from
            // making a good one. The throw also skips the pruning, so the older copies stay.
            std::filesystem::remove(today, error);
            throw Failure("Today's copy failed its check (" + *damage + ") and was removed.");
        }
        made = today;
    }
    // The names sort by date; anything else in the folder is the user's and is left alone.
    auto copies = daily_copies(copies_directory);
    // The list is newest first, so the indexes from kept_daily_copies on are the oldest: with two
    // copies too many, the last two go.
    for (std::size_t i = kept_daily_copies; i < copies.size(); ++i)
        std::filesystem::remove(copies[i], error);
    return made;
}

} // namespace brindle
