#include "core/store/store.h"

#include "core/base/failure.h"
#include "core/store/client_upgrades.h"
#include "core/store/json_text.h"
#include "core/store/record_codec.h"
#include "core/store/record_members.h"
#include "core/store/schema.h"
#include "core/store/stored_row.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace brindle {

namespace {

std::string key_text(const Key& key) {
    return key.is_string() ? key.get<std::string>() : key.dump();
}

void bind_key(sqlite::Statement& statement, int position, const Key& key) {
    if (key.is_string()) {
        statement.bind(position, key.get_ref<const std::string&>());
        return;
    }
    if (key.is_number_integer()) {
        statement.bind(position, key.get<std::int64_t>());
        return;
    }
    throw Failure("A record has no valid id");
}

// The key in a result column.
Key key_at(sqlite::Statement& statement, int position) {
    if (statement.column_type(position) == SQLITE_INTEGER)
        return Key(statement.column_int(position));
    return Key(std::string(statement.column_text(position)));
}

const Key& key_of(const Json& record) {
    auto id = record.find("id");
    if (!record.is_object() || id == record.end() || !(id->is_string() || id->is_number_integer()))
        throw Failure("A record has no valid id");
    return *id;
}

std::string stored_text(const Json& record) {
    return encode_record(record).dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json read_record(std::string_view doc) {
    return decode_record(parse_json_text(doc));
}

// The record with only the named members (those it has), the others passed over rather than built.
Json read_record(std::string_view doc, const std::vector<std::string>& members) {
    if (members.empty())
        return read_record(doc);
    auto named = [&](std::string_view name) {
        for (const auto& member : members)
            if (member.size() == name.size() && std::memcmp(member.data(), name.data(), name.size()) == 0)
                return true;
        return false;
    };
    Json record = parse_json_members(
        doc, [&](std::string_view name) { return named(name) || name == "$" || name == "$types"; },
        [&](std::string_view path) { return named(first_member_of_key_path(path)); });
    if (!record.is_object() || record.contains("$")) {
        // A record with a member "$" of its own, or written wrapped: read whole, then keep the members.
        Json whole = read_record(doc);
        Json kept(Json::value_t::object);
        for (auto& [name, value] : whole.items())
            if (named(name))
                kept[name] = std::move(value);
        return kept;
    }
    return decode_record(std::move(record));
}

std::vector<Json> read_all(sqlite::Statement& statement, int doc_column = 1,
                           const std::vector<std::string>& members = {}) {
    std::vector<Json> records;
    while (statement.step())
        records.push_back(read_record(statement.column_text(doc_column), members));
    return records;
}

// A record's key as SQLite orders keys: whole numbers before text, text by its bytes.
struct KeyPlace {
    bool is_text = false;
    std::int64_t number = 0;
    std::string text;

    bool operator<(const KeyPlace& other) const {
        if (is_text != other.is_text)
            return other.is_text;
        return is_text ? text < other.text : number < other.number;
    }
};

// The records of `SELECT id, doc`, sorted by key.
std::vector<Json> read_all_in_key_order(sqlite::Statement& statement,
                                        const std::vector<std::string>& members) {
    std::vector<std::pair<KeyPlace, Json>> rows;
    while (statement.step()) {
        KeyPlace key;
        key.is_text = statement.column_type(0) != SQLITE_INTEGER;
        if (key.is_text)
            key.text = statement.column_text(0);
        else
            key.number = statement.column_int(0);
        rows.emplace_back(std::move(key), read_record(statement.column_text(1), members));
    }
    auto by_key = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(rows.begin(), rows.end(), by_key))
        std::sort(rows.begin(), rows.end(), by_key);
    std::vector<Json> records;
    records.reserve(rows.size());
    for (auto& row : rows)
        records.push_back(std::move(row.second));
    return records;
}

// The SQL of the records' text for a read of the named members (all when none are named): the text
// without the table's detached member when they do not name it.
std::string text_sql(std::string_view table, const std::vector<std::string>& only) {
    const TableSchema& schema = table_schema(table);
    if (!only.empty() && std::find(only.begin(), only.end(), schema.detached_member) == only.end())
        return "doc";
    return record_sql(schema);
}

void check_index(std::string_view table, std::string_view index) {
    for (auto member : table_schema(table).indexes)
        if (member == index)
            return;
    throw std::logic_error("table " + std::string(table) + " has no index " + std::string(index));
}

} // namespace

// --- Transaction ---

Transaction::Transaction(sqlite::Database& db, std::set<std::string> tables, Access access)
    : m_db(db), m_tables(std::move(tables)), m_access(access) {}

void Transaction::require(std::string_view table, Access access) const {
    if (!m_tables.contains(std::string(table)))
        throw std::logic_error("table " + std::string(table) + " is not part of this transaction");
    if (access == Access::read_write && m_access != Access::read_write)
        throw std::logic_error("write to " + std::string(table) + " in a read-only transaction");
}

std::optional<Json> Transaction::get(std::string_view table, const Key& key) {
    return get(table, key, {});
}

std::optional<Json> Transaction::get(std::string_view table, const Key& key,
                                     const std::vector<std::string>& only) {
    require(table, Access::read_only);
    sqlite::Statement statement(m_db, "SELECT " + text_sql(table, only) + " FROM " + quoted(table) +
                                          " WHERE id = ?");
    bind_key(statement, 1, key);
    if (!statement.step())
        return std::nullopt;
    return read_record(statement.column_text(0), only);
}

void Transaction::write_record(std::string_view table, const Json& record, bool replace) {
    require(table, Access::read_write);
    const Key& key = key_of(record);
    const TableSchema& schema = table_schema(table);
    const auto indexes = column_members(schema);
    sqlite::Statement statement(m_db, insert_row_sql(schema, replace));
    bind_key(statement, 1, key);
    std::string text = stored_text(record);
    StoredRow row(schema, text);
    row.bind(statement, 2);
    int position = 2 + StoredRow::columns(schema);
    for (auto member : indexes) {
        auto value = record.find(std::string(member));
        bool unset = value == record.end() || (is_reference_member(member) && !is_set(record, member));
        bind_member(statement, position++, unset ? Json(nullptr) : *value);
    }
    try {
        statement.step();
    } catch (const sqlite::Error& error) {
        if (error.code() == SQLITE_CONSTRAINT_PRIMARYKEY)
            throw Failure("A record with the key " + key_text(key) + " already exists in " +
                          std::string(table));
        throw;
    }
    m_written.emplace(table);
}

void Transaction::add(std::string_view table, const Json& record) {
    write_record(table, record, false);
}

void Transaction::add_many(std::string_view table, const std::vector<Json>& records) {
    for (const auto& record : records)
        write_record(table, record, false);
}

void Transaction::put(std::string_view table, const Json& record) {
    write_record(table, record, true);
}

bool Transaction::update(std::string_view table, const Key& key, const Json& changes) {
    require(table, Access::read_write);
    std::optional<Json> record = get(table, key);
    if (!record)
        return false;
    for (const auto& [name, value] : changes.items()) {
        if (name == "id")
            continue;
        if (is_undefined(value))
            record->erase(name);
        else
            (*record)[name] = value;
    }
    put(table, *record);
    return true;
}

void Transaction::remove(std::string_view table, const Key& key) {
    require(table, Access::read_write);
    sqlite::Statement statement(m_db, "DELETE FROM " + quoted(table) + " WHERE id = ?");
    bind_key(statement, 1, key);
    statement.step();
    if (sqlite3_changes(m_db.handle()) > 0)
        m_written.emplace(table);
}

void Transaction::clear(std::string_view table) {
    require(table, Access::read_write);
    m_db.exec("DELETE FROM " + quoted(table));
    m_written.emplace(table);
}

std::int64_t Transaction::count(std::string_view table) {
    require(table, Access::read_only);
    sqlite::Statement statement(m_db, "SELECT count(*) FROM " + quoted(table));
    statement.step();
    return statement.column_int(0);
}

std::vector<Json> Transaction::where(std::string_view table, std::string_view index, const Json& value) {
    require(table, Access::read_only);
    check_index(table, index);
    sqlite::Statement statement(m_db, "SELECT id, " + record_sql(table_schema(table)) + " FROM " +
                                          quoted(table) + " WHERE " + collated_member_sql(table, index) +
                                          " = ? ORDER BY id");
    bind_member(statement, 1, value);
    return read_all(statement);
}

std::int64_t Transaction::count_where(std::string_view table, std::string_view index, const Json& value) {
    require(table, Access::read_only);
    check_index(table, index);
    sqlite::Statement statement(m_db, "SELECT count(*) FROM " + quoted(table) + " WHERE " +
                                          collated_member_sql(table, index) + " = ?");
    bind_member(statement, 1, value);
    statement.step();
    return statement.column_int(0);
}

std::int64_t Transaction::remove_where(std::string_view table, std::string_view index, const Json& value) {
    require(table, Access::read_write);
    check_index(table, index);
    sqlite::Statement statement(m_db, "DELETE FROM " + quoted(table) + " WHERE " +
                                          collated_member_sql(table, index) + " = ?");
    bind_member(statement, 1, value);
    statement.step();
    std::int64_t removed = sqlite3_changes(m_db.handle());
    if (removed > 0)
        m_written.emplace(table);
    return removed;
}

std::vector<Json> Transaction::ordered(std::string_view table, std::string_view index, Order order,
                                       std::int64_t offset, std::int64_t limit) {
    require(table, Access::read_only);
    check_index(table, index);
    std::string expression = member_sql(table, index);
    std::string direction = order == Order::ascending ? " ASC" : " DESC";
    sqlite::Statement statement(m_db, "SELECT id, " + record_sql(table_schema(table)) + " FROM " +
                                          quoted(table) + " WHERE " + expression + " IS NOT NULL ORDER BY " +
                                          collated_member_sql(table, index) + direction + ", id" + direction +
                                          " LIMIT ? OFFSET ?");
    statement.bind(1, limit).bind(2, offset);
    return read_all(statement);
}

std::vector<Transaction::IndexedValue> Transaction::ordered_values(std::string_view table,
                                                                   std::string_view index, Order order) {
    require(table, Access::read_only);
    check_index(table, index);
    std::string column = member_sql(table, index);
    std::string direction = order == Order::ascending ? " ASC" : " DESC";
    sqlite::Statement statement(m_db, "SELECT id, " + column + " FROM " + quoted(table) + " WHERE " + column +
                                          " IS NOT NULL ORDER BY " + collated_member_sql(table, index) +
                                          direction + ", id" + direction);
    auto value_at = [&](int position) -> Json {
        switch (statement.column_type(position)) {
        case SQLITE_INTEGER:
            return statement.column_int(position);
        case SQLITE_FLOAT:
            return statement.column_double(position);
        default:
            return std::string(statement.column_text(position));
        }
    };
    std::vector<IndexedValue> values;
    while (statement.step())
        values.push_back({value_at(0), value_at(1)});
    return values;
}

void Transaction::require_query(std::string_view table, const Query& query) const {
    require(table, Access::read_only);
    for (const auto& condition : query.where)
        if (condition.kind == Condition::Kind::refers_to || condition.kind == Condition::Kind::refers_to_none)
            require(condition.table, Access::read_only);
}

std::vector<Json> Transaction::select(std::string_view table, const Query& query) {
    require_query(table, query);
    // Every record that meets the conditions, in key order: read in whichever order the plan finds
    // them and sorted here. Read through an index, SQLite would sort them by carrying each record's
    // whole text through a temporary tree.
    bool whole_in_key_order = query.order_by.empty() && query.offset == 0 && query.limit < 0;
    QuerySql sql = select_sql(table, query, whole_in_key_order ? KeyOrder::by_caller : KeyOrder::in_sql);
    sqlite::Statement statement(m_db, sql.text);
    bind_parameters(statement, sql.parameters);
    return whole_in_key_order ? read_all_in_key_order(statement, query.only)
                              : read_all(statement, 1, query.only);
}

std::int64_t Transaction::count(std::string_view table, const Query& query) {
    require_query(table, query);
    // Records that refer to none of a set are counted as all the others less those that refer to one
    // of it: two index counts instead of a test of every record.
    for (std::size_t i = 0; i < query.where.size(); ++i) {
        if (query.where[i].kind != Condition::Kind::refers_to_none)
            continue;
        Query others = query;
        others.where.erase(others.where.begin() + static_cast<std::ptrdiff_t>(i));
        Query referring = query;
        referring.where[i].kind = Condition::Kind::refers_to;
        return count(table, others) - count(table, referring);
    }
    QuerySql sql = count_sql(table, query);
    sqlite::Statement statement(m_db, sql.text);
    bind_parameters(statement, sql.parameters);
    statement.step();
    return statement.column_int(0);
}

std::int64_t Transaction::sum(std::string_view table, std::string_view member, const Query& query) {
    require_query(table, query);
    QuerySql sql = sum_sql(table, member, query);
    sqlite::Statement statement(m_db, sql.text);
    bind_parameters(statement, sql.parameters);
    statement.step();
    return statement.column_int(0);
}

std::vector<Json> Transaction::all(std::string_view table) {
    require(table, Access::read_only);
    sqlite::Statement statement(m_db, "SELECT id, " + record_sql(table_schema(table)) + " FROM " +
                                          quoted(table) + " ORDER BY id");
    return read_all(statement);
}

std::optional<Key> Transaction::each_stored(std::string_view table, const std::optional<Key>& after,
                                            std::int64_t limit,
                                            const std::function<void(std::string_view doc)>& visit,
                                            Detached detached) {
    require(table, Access::read_only);
    std::string text = detached == Detached::included ? record_sql(table_schema(table)) : "doc";
    std::string sql = "SELECT id, " + text + " FROM " + quoted(table) + (after ? " WHERE id > ?" : "") +
                      " ORDER BY id LIMIT ?";
    sqlite::Statement statement(m_db, sql);
    int position = 1;
    if (after)
        bind_key(statement, position++, *after);
    statement.bind(position, limit);
    std::optional<Key> last;
    while (statement.step()) {
        visit(statement.column_text(1));
        last = key_at(statement, 0);
    }
    return last;
}

// --- Store ---

namespace {

bool has_user_tables(sqlite::Database& db) {
    sqlite::Statement statement(
        db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    return statement.step();
}

// Moves the detached member of each record written before its table had the columns for it.
void detach_members(sqlite::Database& db, const TableSchema& table) {
    std::vector<Key> keys;
    sqlite::Statement holding(db, "SELECT id FROM " + quoted(table.name) + " WHERE instr(doc, ?) > 0");
    holding.bind(1, "\"" + std::string(table.detached_member) + "\"");
    while (holding.step())
        keys.push_back(key_at(holding, 0));
    sqlite::Statement read(db, "SELECT doc FROM " + quoted(table.name) + " WHERE id = ?");
    sqlite::Statement update(db, "UPDATE " + quoted(table.name) + " SET doc = ?, \"" +
                                     std::string(detached_at_column) + "\" = ?, \"" +
                                     std::string(detached_column) + "\" = ? WHERE id = ?");
    for (const Key& key : keys) {
        bind_key(read, 1, key);
        if (read.step()) {
            std::string text(read.column_text(0));
            StoredRow row(table, text);
            if (row.detaches()) {
                row.bind(update, 1);
                bind_key(update, 4, key);
                update.step();
                update.reset();
            }
        }
        read.reset();
    }
}

// Copies each record's member into an index column that was just added to its table.
void fill_index_columns(sqlite::Database& db, const std::vector<IndexedMember>& added) {
    for (const IndexedMember& column : added) {
        if (column.detached) {
            detach_members(db, table_schema(column.table));
            continue;
        }
        std::vector<std::pair<Key, Json>> values;
        sqlite::Statement rows(db, "SELECT doc FROM " + quoted(column.table));
        while (rows.step()) {
            Json record = read_record(rows.column_text(0));
            auto value = record.find(std::string(column.member));
            bool unset = value == record.end() ||
                         (is_reference_member(column.member) && !is_set(record, column.member));
            if (!unset)
                values.emplace_back(key_of(record), *value);
        }
        sqlite::Statement update(db, "UPDATE " + quoted(column.table) + " SET " + quoted(column.member) +
                                         " = ? WHERE id = ?");
        for (const auto& [key, value] : values) {
            bind_member(update, 1, value);
            bind_key(update, 2, key);
            update.step();
            update.reset();
        }
    }
}

// Refuses a file this program must not touch: one from a newer Brindle or one that is not a store.
void refuse_unusable(sqlite::Database& db) {
    int raw_version = db.user_version();
    int version = raw_version / raw_versions_per_schema_version;
    // An unmarked file is a store made before the mark only when it holds a store's tables.
    StoreMark mark = store_mark(db);
    bool unmarked_store =
        raw_version == 0
            ? !has_user_tables(db)
            : has_store_tables(db, version < current_schema_version ? version : current_schema_version);
    if (mark == StoreMark::other || (mark == StoreMark::none && !unmarked_store))
        throw Failure("This file is not a Brindle data store.");
    if (version > current_schema_version)
        throw Failure("This data was saved by a newer version of Brindle (schema v" +
                      std::to_string(version) + "). Please update Brindle to open it.");
}

// Brings the file to the current schema in one transaction; on any failure the file stays as it was.
void prepare_schema(sqlite::Database& db) {
    int raw_version = db.user_version();
    int version = raw_version / raw_versions_per_schema_version;
    if (version == current_schema_version) {
        // Indexes added since the store was made are created on the way in.
        db.exec("BEGIN IMMEDIATE");
        fill_index_columns(db, create_tables(db, current_schema_version));
        if (store_mark(db) != StoreMark::brindle)
            mark_as_store(db);
        db.exec("COMMIT");
        return;
    }

    db.exec("BEGIN IMMEDIATE");
    try {
        fill_index_columns(db, create_tables(db, current_schema_version));
        if (raw_version != 0) {
            Transaction transaction(db, {"clients"}, Access::read_write);
            upgrade_clients(transaction, version);
        }
        mark_as_store(db);
        db.set_user_version(current_schema_version * raw_versions_per_schema_version);
        db.exec("COMMIT");
    } catch (const std::exception& error) {
        db.exec("ROLLBACK");
        throw Failure("Brindle could not upgrade your data from schema v" + std::to_string(version) + " (" +
                      error.what() + "). Your data was left as it was.");
    }
}

// SQLite would create a new store with the process's default mode, readable by other users, and gives
// its journal files the mode of the store: making the file (and a missing directory) private before
// SQLite opens it keeps them all private, whichever program opens the store first.
void create_private_store_file(const std::filesystem::path& file) {
    std::filesystem::path directory = file.parent_path();
    std::error_code error;
    if (!directory.empty() && !std::filesystem::exists(directory, error)) {
        if (directory.has_parent_path())
            std::filesystem::create_directories(directory.parent_path(), error);
        if (!error && ::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
            error = std::error_code(errno, std::generic_category());
        if (error)
            throw Failure("Brindle could not create its data directory " + directory.string() + ": " +
                          error.message());
    }
    int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0)
        ::close(descriptor);
}

constexpr std::size_t kept_readers = 4;

// A connection for the read transactions of screens. Pages are read straight from a shared mapping of
// the file rather than copied in by a system call each, as views read thousands of records from a
// store that sits in the page cache. The mapping is bounded so that a store of receipt photos does
// not map gigabytes; whole-store copies (snapshots) read without one, so their resident memory stays
// independent of the store's size.
sqlite::Database open_view_connection(const std::filesystem::path& file) {
    auto db = sqlite::Database::open(file, sqlite::OpenMode::read_only);
    db.exec("PRAGMA mmap_size = 268435456");
    return db;
}

} // namespace

std::unique_ptr<Store> Store::open(const std::filesystem::path& file, const Clock& clock) {
    try {
        create_private_store_file(file);
        auto db = sqlite::Database::open(file, sqlite::OpenMode::read_write_create);
        // Refuse before anything, even the journal mode, changes the file.
        refuse_unusable(db);
        db.exec("PRAGMA journal_mode = WAL");
        db.exec("PRAGMA synchronous = FULL");
        prepare_schema(db);
        // Statistics let the planner tell a handful of open invoices from thousands of paid ones. They
        // are gathered once here and kept fresh by PRAGMA optimize when the store closes.
        db.exec("PRAGMA analysis_limit = 1000");
        if (!sqlite::Statement(db, "SELECT 1 FROM sqlite_schema WHERE name = 'sqlite_stat1'").step())
            db.exec("ANALYZE");
        return std::unique_ptr<Store>(new Store(std::move(db), file, clock));
    } catch (const sqlite::Error& error) {
        throw Failure("Brindle could not open its data file " + file.string() + ": " + error.what());
    }
}

Store::Store(sqlite::Database db, std::filesystem::path file, const Clock& clock)
    : m_db(std::move(db)), m_file(std::move(file)), m_clock(clock) {}

Store::~Store() {
    // Analyses again the tables used since opening whose statistics are missing or far out of date.
    sqlite3_exec(m_db.handle(), "PRAGMA optimize", nullptr, nullptr, nullptr);
}

void Store::begin(Access access) {
    m_db.exec(access == Access::read_write ? "BEGIN IMMEDIATE" : "BEGIN");
}

void Store::commit() {
    m_db.exec("COMMIT");
}

void Store::rollback() {
    if (!sqlite3_get_autocommit(m_db.handle()))
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Store::announce(const std::set<std::string>& tables) {
    if (tables.empty())
        return;
    m_changes.publish(Change{tables, false});
}

namespace {

// Sets the journal mode unless another connection has the store open, without waiting for one;
// answers whether the mode is now `mode`.
bool switch_journal(sqlite::Database& db, std::string_view mode) {
    sqlite3_busy_timeout(db.handle(), 0);
    bool switched = false;
    try {
        sqlite::Statement statement(db, "PRAGMA journal_mode = " + std::string(mode));
        switched = statement.step() && statement.column_text(0) == mode;
    } catch (const sqlite::Error&) {
        // Another connection holds the store: the mode stays as it was.
    }
    sqlite3_busy_timeout(db.handle(), sqlite::busy_timeout_ms);
    return switched;
}

} // namespace

void Store::replace_all(const std::function<void(Transaction&)>& function, StoreUse use) {
    std::set<std::string> names;
    for (const auto& table : store_tables())
        names.emplace(table.name);
    {
        std::unique_lock lock(m_mutex);
        auto replace = [&] {
            begin(Access::read_write);
            Transaction transaction(m_db, names, Access::read_write);
            try {
                function(transaction);
                commit();
            } catch (...) {
                rollback();
                throw;
            }
        };
        if (use == StoreUse::sole && switch_journal(m_db, "delete")) {
            // Back to the write-ahead log however the replacement ends (the next open sets it too).
            try {
                replace();
            } catch (...) {
                switch_journal(m_db, "wal");
                throw;
            }
            switch_journal(m_db, "wal");
        } else {
            replace();
        }
    }
    m_changes.publish(Change{names, true});
}

Store::Reader::Reader(Store& store) : m_store(store) {
    {
        std::lock_guard lock(store.m_readers_mutex);
        if (!store.m_readers.empty()) {
            m_db.emplace(std::move(store.m_readers.back()));
            store.m_readers.pop_back();
        }
    }
    if (!m_db)
        m_db.emplace(open_view_connection(store.m_file));
    // Deferred: the first read fixes the state the whole transaction sees.
    m_db->exec("BEGIN");
}

Store::Reader::~Reader() {
    // A connection whose transaction does not end cleanly is closed rather than reused.
    sqlite3_exec(m_db->handle(), "COMMIT", nullptr, nullptr, nullptr);
    if (!sqlite3_get_autocommit(m_db->handle()))
        return;
    std::lock_guard lock(m_store.m_readers_mutex);
    if (m_store.m_readers.size() < kept_readers)
        m_store.m_readers.push_back(std::move(*m_db));
}

Store::Snapshot::Snapshot(sqlite::Database db) : m_db(std::move(db)) {}

Store::Snapshot::~Snapshot() {
    m_transaction.reset();
    sqlite3_exec(m_db.handle(), "COMMIT", nullptr, nullptr, nullptr);
}

std::unique_ptr<Store::Snapshot> Store::snapshot() {
    auto db = sqlite::Database::open(m_file, sqlite::OpenMode::read_only);
    std::unique_ptr<Snapshot> snapshot(new Snapshot(std::move(db)));
    // The first read fixes the state the whole snapshot sees.
    snapshot->m_db.exec("BEGIN");
    snapshot->m_db.exec("SELECT count(*) FROM settings");
    std::set<std::string> names;
    for (const auto& table : store_tables())
        names.emplace(table.name);
    snapshot->m_transaction = std::make_unique<Transaction>(snapshot->m_db, names, Access::read_only);
    return snapshot;
}

std::optional<Json> Store::get(std::string_view table, const Key& key) {
    return read({table}, [&](Transaction& transaction) { return transaction.get(table, key); });
}

void Store::add(std::string_view table, const Json& record) {
    write({table}, [&](Transaction& transaction) { transaction.add(table, record); });
}

void Store::put(std::string_view table, const Json& record) {
    write({table}, [&](Transaction& transaction) { transaction.put(table, record); });
}

bool Store::update(std::string_view table, const Key& key, const Json& changes) {
    return write({table}, [&](Transaction& transaction) { return transaction.update(table, key, changes); });
}

bool Store::integrity_ok() {
    std::lock_guard lock(m_mutex);
    sqlite::Statement statement(m_db, "PRAGMA integrity_check");
    return statement.step() && statement.column_text(0) == "ok";
}

} // namespace brindle
