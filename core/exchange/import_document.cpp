/*
 * Replaces the store's content with that of an export document, given either as a byte source or
 * as a Json value already in memory. A byte source is read twice: read_document_outline keeps the
 * header and the row counts, then feed_rows walks the text again and passes the rows on. Both ways
 * meet in replace_content, which needs one TableEntryOutline for each entry of the table data, in
 * document order. An entry's index in that list ties together its place in the document, its
 * columns in RowReader and its statement in RowWriter. Code behind check_entries relies on it
 * having passed: entry_name and imports_rows read a tableName that it has proved to be a string.
 */
#include "core/base/failure.h"
#include "core/base/hand_over.h"
#include "core/exchange/document_record.h"
#include "core/exchange/export_document.h"
#include "core/store/bulk_insert.h"
#include "core/store/client_upgrades.h"
#include "core/store/schema.h"

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace brindle {

namespace {

constexpr std::string_view format_name = "dexie";
// The highest version accepted, not the one required: the header check also lets lower versions
// and a missing formatVersion pass.
constexpr int format_version = 1;
constexpr std::string_view store_name = "brindle";
// This table belongs to the installation: replace_content does not clear it and imports_rows keeps
// a document's rows for it out. Both tests are needed, or the local row would be lost or joined by
// a foreign one.
constexpr std::string_view connections_table = "connections";
// Records here nest a few levels at most. The codec and the store walk records recursively, so a
// document from outside must not take them deep enough to exhaust the stack.
constexpr int deepest_record_nesting = 256;
// The document's own levels above its records (the document, data, the table data, an entry, its
// rows), with room for the header's values.
constexpr int deepest_document_nesting = deepest_record_nesting + 16;
// Limits values that are kept as part of the outline, such as the list of tables, and the values
// beside them that are skipped.
constexpr int deepest_header_value = 16;
constexpr std::string_view too_deep = "The export file is nested too deeply";

// A number as a person would write it: 10 rather than 10.0.
std::string number_text(const Json& value) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_float()) {
        double number = value.get<double>();
        // The bound is tested before the cast, which would be undefined for a double outside the
        // 64-bit range. 10.0 gives "10", while 2.5 and 1e15 fall through to dump().
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 1e15)
            return std::to_string(static_cast<std::int64_t>(number));
    }
    return value.dump();
}

bool is_text(const Json* value, std::string_view text) {
    return value && value->is_string() && value->get_ref<const std::string&>() == text;
}

// A member that is null counts as absent, and so does any member of a value that is not an object,
// so callers can chain lookups without testing types first. The pointer leads into `object` and is
// good only as long as that value lives unchanged.
const Json* member(const Json& object, std::string_view name) {
    if (!object.is_object())
        return nullptr;
    auto found = object.find(name);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

// The order decides which message a faulty document gets: that it is no export at all comes first,
// and that it belongs to another database comes only after its required members were found. The
// import functions rely on this check when they reach for data, tables and the table data with
// at().
void check_header_members(const Json& document) {
    const Json* name = member(document, "formatName");
    if (!is_text(name, format_name))
        throw Failure("Given file is not a dexie export");
    if (const Json* version = member(document, "formatVersion")) {
        // Compared as a double, so that 1.5 is refused too rather than being cut down to 1. A
        // version that is not a number is refused with its own text in the message.
        if (!version->is_number() || version->get<double>() > format_version)
            throw Failure("Format version " + number_text(*version) + " not supported");
    }
    const Json* data = member(document, "data");
    if (!data || !data->is_object())
        throw Failure("No data in export file");
    const Json* database_name = member(*data, "databaseName");
    if (!database_name || !database_name->is_string() || database_name->get_ref<const std::string&>().empty())
        throw Failure("Missing databaseName in export file");
    const Json* database_version = member(*data, "databaseVersion");
    // Zero is treated like a missing version, as is null.
    if (!database_version || !database_version->is_number() || database_version->get<double>() == 0)
        throw Failure("Missing databaseVersion in export file");
    const Json* tables = member(*data, "tables");
    if (!tables)
        throw Failure("Missing tables in export file");
    if (!is_text(database_name, store_name))
        throw Failure("Name differs. Current database name is " + std::string(store_name) +
                      " but export is " + database_name->get<std::string>());
    if (!tables->is_array())
        throw Failure("Invalid tables in export file");
    const Json* entries = member(*data, "data");
    if (!entries)
        throw Failure("Missing table data in export file");
    if (!entries->is_array())
        throw Failure("Invalid table data in export file");
}

std::string primary_key_declaration(std::string_view text) {
    // The key is what stands before the first comma: "id,name" gives "id". Without a comma, find
    // answers npos and substr takes the whole text.
    return std::string(text.substr(0, text.find(',')));
}

// Compares the key declaration alone, so a document whose other indexes differ from this program's
// schema still imports. The table must be one of the store's, since its schema is looked up by
// name; check_entries tests that first.
void check_primary_key(const Json& tables, const std::string& name) {
    const Json* schema = nullptr;
    for (const Json& table : tables) {
        const Json* table_name = member(table, "name");
        if (is_text(table_name, name)) {
            schema = member(table, "schema");
            break;
        }
    }
    if (!schema || !schema->is_string())
        throw Failure("Missing schema for table " + name + " in export file");
    if (primary_key_declaration(schema->get_ref<const std::string&>()) !=
        primary_key_declaration(schema_declaration(table_schema(name))))
        throw Failure("Primary key differs for table " + name + ". ");
}

const std::string& entry_name(const TableEntryOutline& entry) {
    return entry.members.at("tableName").get_ref<const std::string&>();
}

// Decides in one place which entries are written. RowReader, RowWriter and both ways of feeding
// rows ask it, and they must agree: RowWriter has no statement for an entry that is refused here.
// The row count is tested first, so the name of an empty entry is not needed.
bool imports_rows(const TableEntryOutline& entry) {
    return entry.row_count > 0 && entry_name(entry) != connections_table;
}

// The checks of the table data that need no record, made before anything is written.
void check_entries(const Json& tables, const std::vector<TableEntryOutline>& entries) {
    std::set<std::string> seen;
    for (const auto& entry : entries) {
        if (!entry.is_object)
            throw Failure("Invalid table data in export file");
        const Json* name_member = member(entry.members, "tableName");
        if (!name_member || !name_member->is_string())
            throw Failure("A table in the export file has no name");
        const std::string& name = name_member->get_ref<const std::string&>();
        if (entry.rows == TableEntryOutline::Rows::absent)
            throw Failure("Missing rows for table " + name + " in export file");
        if (entry.rows == TableEntryOutline::Rows::other)
            throw Failure("Invalid rows for table " + name + " in export file");
        // Names must be unique here because check_row_counts looks entries up by name and would
        // see just the last of two.
        if (!seen.insert(name).second)
            throw Failure("Table " + name + " occurs twice in the table data of the export file");
        // An entry that writes nothing may name a table this store does not have, so an empty
        // table from another schema does not stop the import.
        if (!imports_rows(entry))
            continue;
        if (!is_store_table(name))
            throw Failure("Exported table " + name + " is missing in installed database");
        check_primary_key(tables, name);
        const Json* inbound = member(entry.members, "inbound");
        // An absent or null inbound passes; when written, it has to be exactly true.
        if (inbound && *inbound != true)
            throw Failure("Records of table " + name + " in the export file do not carry their own keys");
    }
}

// Every table of the header is well formed and declares the rows its entry holds, and every entry
// with rows has its table in the header.
void check_row_counts(const Json& tables, const std::vector<TableEntryOutline>& entries) {
    std::set<std::string> declared;
    for (const Json& table : tables) {
        const Json* name_member = member(table, "name");
        if (!name_member || !name_member->is_string())
            throw Failure("Invalid tables in export file");
        const std::string& name = name_member->get_ref<const std::string&>();
        if (!declared.insert(name).second)
            throw Failure("Table " + name + " occurs twice in the tables of the export file");
        const Json* row_count = member(table, "rowCount");
        if (!row_count)
            throw Failure("Missing rowCount for table " + name + " in export file");
        // An integer is required, so 12.0 is refused although 12 is accepted. An unsigned value
        // beyond the signed 64-bit range turns negative in the conversion and is refused by the
        // second test.
        if (!row_count->is_number_integer() || row_count->get<std::int64_t>() < 0)
            throw Failure("Invalid rowCount for table " + name + " in export file");
        // A declared table without an entry holds 0 rows, so it passes only when it declares 0.
        // With 11 rows in the entry and a rowCount of 12, the import fails and the message gives
        // both numbers. The connections table is compared like the others, although its rows are
        // not imported.
        std::int64_t held = 0;
        for (const auto& entry : entries)
            if (entry_name(entry) == name)
                held = entry.row_count;
        if (held != row_count->get<std::int64_t>())
            throw Failure("Table " + name + " in export file holds " + std::to_string(held) +
                          " rows, but the header declares " + std::to_string(row_count->get<std::int64_t>()));
    }
    // The opposite direction: rows whose table the header does not list. An entry without rows may
    // go undeclared.
    for (const auto& entry : entries)
        if (entry.row_count > 0 && !declared.contains(entry_name(entry)))
            throw Failure("Missing rowCount for table " + entry_name(entry) + " in export file");
}

std::string record_too_deep(const std::string& table) {
    return "A record of table " + table + " in the export file is nested too deeply";
}

// Without recursion, so that the check itself cannot exhaust the stack.
bool nested_deeper_than(const Json& value, int limit) {
    std::vector<std::pair<const Json*, int>> pending{{&value, 0}};
    while (!pending.empty()) {
        // Copied out before pop_back, which destroys the element; a reference would dangle while
        // the children are added.
        auto [at, depth] = pending.back();
        pending.pop_back();
        if (!at->is_structured())
            continue;
        if (depth >= limit)
            return true;
        for (const Json& child : *at)
            pending.emplace_back(&child, depth + 1);
    }
    return false;
}

// A row of the table data, checked and ready to write, with the index of its entry.
struct ReadRow {
    std::size_t entry;
    EncodedRow row;
};

// Reads the rows of the table data into the rows to write. A row given in the stored form is checked
// without being built, and only its key and the table's column members are decoded; any other row is
// built and decoded whole. A document is mostly written one way throughout, so after a row that
// needed the whole reading, the next ones are read whole straight away rather than checked first.
class RowReader {
  public:
    explicit RowReader(const std::vector<TableEntryOutline>& entries) : m_entries(entries) {
        // One list is added for each entry, even an empty one, so that m_columns can be indexed
        // like the entries. The schema is looked up only for entries that import, whose tables
        // check_entries has found in the store.
        for (const auto& entry : entries)
            m_columns.push_back(imports_rows(entry) ? column_members(table_schema(entry_name(entry)))
                                                    : std::vector<std::string_view>{});
    }

    // The row `reader` is at, of the entry `entry`.
    ReadRow read(std::size_t entry, JsonReader& reader, std::string_view message) {
        reader.begin_capture(m_written);
        JsonReader::Token token = reader.next();
        // A row that is not an object takes this way too, so that read_whole can refuse it by the
        // name of its table.
        if (token != JsonReader::Token::begin_object || m_whole_rows > 0) {
            // Counts down the rows that skip the check, and stays at 0 when a row that is no
            // object came here by itself. After a miss the next 64 rows are read whole and the
            // 65th is tried in the stored form again.
            m_whole_rows -= m_whole_rows > 0 ? 1 : 0;
            Json row = reader.read_value(token, deepest_record_nesting, message);
            bool as_stored = reader.end_capture();
            return read_whole(entry, std::move(row), as_stored ? &m_written : nullptr);
        }
        reader.check_value(token, deepest_record_nesting, message);
        bool as_stored = reader.end_capture();
        if (as_stored) {
            // The text may be in the stored form and still not decode here; it then goes on to the
            // whole reading below like any other miss.
            if (auto row = m_stored.decode(m_written, m_columns[entry]))
                return checked(entry, std::move(*row));
        }
        m_whole_rows = whole_rows_after_miss;
        // The main reader has already moved past this row and cannot go back, so the row is parsed
        // a second time from its captured text. This double work is what the count set above
        // spares the following rows.
        auto text = DocumentSource::text(m_written).open();
        JsonReader row_reader(*text, deepest_record_nesting + 1, m_written.size());
        Json row = row_reader.read_value(row_reader.next(), deepest_record_nesting, message);
        return read_whole(entry, std::move(row), as_stored ? &m_written : nullptr);
    }

    // `written`, when given, is the row's text in the stored form (JsonReader::end_capture).
    ReadRow read_whole(std::size_t entry, Json row, const std::string* written = nullptr) {
        if (!row.is_object())
            throw Failure("A record of table " + entry_name(m_entries[entry]) +
                          " in the export file is not an object");
        DocumentRecord read = read_document_record(std::move(row), written);
        return checked(entry, encoded_row(m_columns[entry], read.record, std::move(read.stored)));
    }

  private:
    static constexpr int whole_rows_after_miss = 64;

    ReadRow checked(std::size_t entry, EncodedRow row) const {
        // Every row passes this test before it is written, whichever way it was decoded. A key
        // such as 1.5, or none at all, is refused.
        if (!(row.key.is_string() || row.key.is_number_integer()))
            throw Failure("A record of table " + entry_name(m_entries[entry]) +
                          " in the export file has no valid id");
        return {entry, std::move(row)};
    }

    const std::vector<TableEntryOutline>& m_entries;
    std::vector<std::vector<std::string_view>> m_columns; // each entry's column members, if it imports
    StoredRowDecoder m_stored;
    std::string m_written; // the text of the row being read
    int m_whole_rows = 0;  // rows still to read whole
};

// Writes the rows of the checked entries into the transaction, one prepared statement per table.
class RowWriter {
  public:
    RowWriter(Transaction& transaction, const std::vector<TableEntryOutline>& entries) {
        // Entries that import nothing get a null in their place, which keeps the indexes aligned.
        // write() does not test for it, so whoever feeds rows must leave out the entries that
        // imports_rows refuses.
        for (const auto& entry : entries)
            m_inserts.push_back(
                imports_rows(entry) ? std::make_unique<BulkInsert>(transaction, entry_name(entry)) : nullptr);
    }

    void write(const ReadRow& read) { m_inserts.at(read.entry)->add_row(read.row); }

  private:
    std::vector<std::unique_ptr<BulkInsert>> m_inserts;
};

// Empties every table but the connections, writes the rows `feed` hands over, checks the row counts
// and repairs the clients, all in one transaction.
template <typename Feed>
void replace_content(Store& store, const Json& tables, const std::vector<TableEntryOutline>& entries,
                     StoreUse use, Feed&& feed) {
    // Done before replace_all, so that a document with a malformed entry is refused without a
    // transaction.
    check_entries(tables, entries);
    store.replace_all(
        [&](Transaction& transaction) {
            for (const auto& table : store_tables()) {
                if (table.name != connections_table)
                    transaction.clear(table.name);
            }
            BulkLoad load(transaction);
            RowWriter writer(transaction, entries);
            feed(writer);
            load.finish();
            // Still inside the transaction, so a mismatch thrown here undoes the rows just
            // written. Coming after the feed, it lets a faulty record be reported ahead of a wrong
            // count.
            check_row_counts(tables, entries);
            repair_clients(transaction);
        },
        use);
}

// Stands in for a value that was skipped, keeping its kind so that the header checks answer as
// they would for the value itself. Table data written as a number becomes 0 and is reported as
// invalid; written as null it stays null and is reported as missing.
Json placeholder(JsonReader::Token token) {
    switch (token) {
    case JsonReader::Token::begin_object:
        return Json::object();
    case JsonReader::Token::begin_array:
        return Json::array();
    case JsonReader::Token::string:
        return "";
    case JsonReader::Token::number:
        return 0;
    case JsonReader::Token::literal_true:
        return true;
    case JsonReader::Token::literal_false:
        return false;
    case JsonReader::Token::literal_null:
        break;
    }
    return nullptr;
}

// Repeats must be refused in the first pass because feed_rows acts on each member as it meets it:
// a second "data" array would start again at index 0 and be matched with the outlines of the
// first.
void refuse_repeated(std::set<std::string>& names, const std::string& name) {
    if (!names.insert(name).second)
        throw Failure("The export file is not valid: an object holds the member \"" + name + "\" twice");
}

TableEntryOutline read_entry_outline(JsonReader& reader) {
    TableEntryOutline entry;
    JsonReader::Token first = reader.next();
    if (first != JsonReader::Token::begin_object) {
        reader.skip_value(first, deepest_record_nesting, too_deep);
        // An entry that is no object still yields an outline, so that the entries after it keep
        // their index; check_entries refuses it later.
        return entry;
    }
    entry.is_object = true;
    std::set<std::string> names;
    std::string name;
    while (reader.next_member(name)) {
        refuse_repeated(names, name);
        JsonReader::Token token = reader.next();
        if (name == "rows") {
            // Null counts as absent, as it does in member(). The token was the whole value, so
            // there is nothing left to skip.
            if (token == JsonReader::Token::literal_null)
                continue;
            if (token != JsonReader::Token::begin_array) {
                entry.rows = TableEntryOutline::Rows::other;
                reader.skip_value(token, deepest_header_value, too_deep);
                continue;
            }
            entry.rows = TableEntryOutline::Rows::array;
            // The table can be named in the message only if tableName was written before the rows;
            // members are seen in document order.
            const Json* table = entry.members.contains("tableName") ? &entry.members["tableName"] : nullptr;
            std::string message = table && table->is_string()
                                      ? record_too_deep(table->get<std::string>())
                                      : "A record in the export file is nested too deeply";
            while (reader.next_element()) {
                // Rows are checked for form and depth and counted, but not kept, which is why the
                // outline stays small for a large document.
                reader.skip_value(reader.next(), deepest_record_nesting, message);
                ++entry.row_count;
            }
        } else if (name == "tableName" || name == "inbound") {
            entry.members[name] = reader.read_value(token, deepest_header_value, too_deep);
        } else {
            reader.skip_value(token, deepest_header_value, too_deep);
        }
    }
    return entry;
}

Json read_data_outline(JsonReader& reader, std::vector<TableEntryOutline>& entries) {
    Json data = Json::object();
    std::set<std::string> names;
    std::string name;
    while (reader.next_member(name)) {
        refuse_repeated(names, name);
        JsonReader::Token token = reader.next();
        if (name == "data" && token == JsonReader::Token::begin_array) {
            while (reader.next_element())
                entries.push_back(read_entry_outline(reader));
            // An empty array is enough for the header checks, which ask only whether the table
            // data is an array; the entries themselves are in `entries`.
            data[name] = Json::array();
        } else if (name == "data") {
            reader.skip_value(token, deepest_header_value, too_deep);
            data[name] = placeholder(token);
        } else if (name == "databaseName" || name == "databaseVersion" || name == "tables") {
            data[name] = reader.read_value(token, deepest_header_value, too_deep);
        } else {
            reader.skip_value(token, deepest_header_value, too_deep);
        }
    }
    return data;
}

// Walks a document checked by read_document_outline again, handing each row of the table data of
// the entries that import rows to `take(index of the entry, reader, the row's too-deep message)`,
// which reads the row.
template <typename Take>
void feed_rows(JsonReader& reader, const std::vector<TableEntryOutline>& entries, Take&& take) {
    auto skip = [&](JsonReader::Token token) {
        reader.skip_value(token, deepest_document_nesting, too_deep);
    };
    // One string serves all levels of the walk. That works because each loop has finished with the
    // name before an inner loop overwrites it, and next_member fills it anew.
    std::string name;
    reader.next(); // the document's object
    while (reader.next_member(name)) {
        JsonReader::Token token = reader.next();
        if (name != "data" || token != JsonReader::Token::begin_object) {
            skip(token);
            continue;
        }
        while (reader.next_member(name)) {
            token = reader.next();
            if (name != "data" || token != JsonReader::Token::begin_array) {
                skip(token);
                continue;
            }
            // The index moves on for skipped entries as well, in step with the list built by the
            // first pass.
            for (std::size_t index = 0; reader.next_element(); ++index) {
                token = reader.next();
                if (token != JsonReader::Token::begin_object || !imports_rows(entries.at(index))) {
                    skip(token);
                    continue;
                }
                std::string message = record_too_deep(entry_name(entries[index]));
                while (reader.next_member(name)) {
                    token = reader.next();
                    if (name != "rows") {
                        skip(token);
                        continue;
                    }
                    // The array's opening was already read as `token`. That it is an array needs
                    // no test here: an entry has a row count above 0 only if the first pass found
                    // one.
                    while (reader.next_element())
                        take(index, reader, message);
                }
            }
        }
    }
}

// Reports the bytes read through it, when asked to.
class CountingReader : public ByteReader {
  public:
    // Keeps a reference to `progress`, which must therefore outlive the reader.
    CountingReader(std::unique_ptr<ByteReader> input, const ReadProgress& progress)
        : m_input(std::move(input)), m_progress(progress) {}

    std::size_t read(char* into, std::size_t size) override {
        std::size_t count = m_input->read(into, size);
        // The callback gets the running total of this pass, not the size of the last read. A
        // second pass uses a new CountingReader and counts from 0 again.
        m_read += count;
        if (m_progress)
            m_progress(m_read);
        return count;
    }

  private:
    std::unique_ptr<ByteReader> m_input;
    const ReadProgress& m_progress;
    std::uint64_t m_read = 0;
};

} // namespace

DocumentOutline read_document_outline(const DocumentSource& source, const ReadProgress& progress) {
    CountingReader input(source.open(), progress);
    JsonReader reader(input, deepest_document_nesting);
    DocumentOutline outline;
    JsonReader::Token first = reader.next();
    if (first != JsonReader::Token::begin_object) {
        reader.skip_value(first, deepest_document_nesting, too_deep);
        // A document that is valid JSON but no object gets an empty array as its header. member()
        // finds nothing in it, so check_export_header says that the file is no export, while text
        // that is broken still fails in the reader.
        outline.header = Json::array();
        reader.finish();
        return outline;
    }
    outline.header = Json::object();
    std::set<std::string> names;
    std::string name;
    while (reader.next_member(name)) {
        refuse_repeated(names, name);
        JsonReader::Token token = reader.next();
        if (name == "data" && token == JsonReader::Token::begin_object) {
            outline.header[name] = read_data_outline(reader, outline.entries);
        } else if (name == "data") {
            reader.skip_value(token, deepest_document_nesting, too_deep);
            outline.header[name] = placeholder(token);
        } else if (name == "formatName" || name == "formatVersion") {
            outline.header[name] = reader.read_value(token, deepest_header_value, too_deep);
        } else {
            reader.skip_value(token, deepest_document_nesting, too_deep);
        }
    }
    reader.finish();
    return outline;
}

void check_export_header(const DocumentOutline& outline) {
    check_header_members(outline.header);
}

void check_export_header(const Json& document) {
    check_header_members(document);
}

void import_store(Store& store, const DocumentSource& source, const DocumentOutline& outline, StoreUse use,
                  const ReadProgress& progress) {
    // Repeated here even if the caller has checked the outline, because the at() calls below would
    // otherwise fail with the library's exception instead of a Failure.
    check_header_members(outline.header);
    const Json& tables = outline.header.at("data").at("tables");
    const auto& entries = outline.entries;
    replace_content(store, tables, entries, use, [&](RowWriter& writer) {
        // The document is read and its rows decoded on a second thread while this one writes them.
        hand_over<ReadRow>(
            [&](auto give) {
                // The source is opened a second time, within the transaction. The readers are
                // created inside this function, so their buffers and the count of whole rows are
                // used by the reading thread alone; `progress` is called on that thread too.
                CountingReader input(source.open(), progress);
                JsonReader reader(input, deepest_document_nesting);
                RowReader rows(entries);
                feed_rows(reader, entries, [&](std::size_t entry, JsonReader& at, std::string_view message) {
                    ReadRow read = rows.read(entry, at, message);
                    // Taken before the row is moved away, after which its size could no longer be
                    // relied on. Large rows thus weigh more than small ones in the hand-over.
                    std::size_t weight = read.row.stored.size();
                    give(std::move(read), weight);
                });
            },
            [&](const ReadRow& row) { writer.write(row); });
    });
}

// Turns the library's exception into a Failure, so that callers have one type of error to handle.
Json parse_export_document(std::string_view text) {
    try {
        return Json::parse(text);
    } catch (const Json::exception& error) {
        // Keep the parser's own words, without the library's error code in front of them.
        std::string message = error.what();
        if (message.starts_with("[json.exception.")) {
            if (auto end = message.find("] "); end != std::string::npos)
                message.erase(0, end + 2);
        }
        throw Failure(message);
    }
}

void check_restorable_version(const Json& document) {
    const Json* data = member(document, "data");
    const Json* version_member = data ? member(*data, "databaseVersion") : nullptr;
    // A version that is missing, null or not a number is judged as 0, and the message then says
    // v0.
    Json version = version_member && version_member->is_number() ? *version_member : Json(0);
    double number = version.get<double>();
    // Both limits are themselves accepted. The comparison is made on the double, so a fraction
    // above the current version counts as newer instead of being cut off.
    if (number < minimum_restorable_schema_version)
        throw Failure("This backup uses schema v" + number_text(version) +
                      ", which is too old to restore safely. Minimum supported version is v" +
                      std::to_string(minimum_restorable_schema_version) + ".");
    if (number > current_schema_version)
        throw Failure("This backup uses schema v" + number_text(version) +
                      ", which is newer than this version of Brindle (v" +
                      std::to_string(current_schema_version) + "). Please update the app before restoring.");
}

// Builds from the value in memory the same outlines that the streaming pass produces, so that the
// checks and the transaction are shared. Rows are then taken straight from `document`, on the
// calling thread.
void import_store(Store& store, const Json& document) {
    check_header_members(document);
    const Json& data = document.at("data");
    const Json& tables = data.at("tables");
    std::vector<TableEntryOutline> entries;
    for (const Json& entry : data.at("data")) {
        TableEntryOutline outline;
        outline.is_object = entry.is_object();
        if (outline.is_object) {
            for (const char* name : {"tableName", "inbound"})
                if (auto found = entry.find(name); found != entry.end())
                    outline.members[name] = *found;
            if (const Json* rows = member(entry, "rows")) {
                outline.rows =
                    rows->is_array() ? TableEntryOutline::Rows::array : TableEntryOutline::Rows::other;
                outline.row_count = rows->is_array() ? static_cast<std::int64_t>(rows->size()) : 0;
            }
        }
        // Added for entries that are no objects too, so that `entries` and the document's table
        // data can be walked with one index below.
        entries.push_back(std::move(outline));
    }
    replace_content(store, tables, entries, StoreUse::shared, [&](RowWriter& writer) {
        const Json& data_entries = data.at("data");
        RowReader rows(entries);
        for (std::size_t index = 0; index < entries.size(); ++index) {
            if (!imports_rows(entries[index]))
                continue;
            const std::string& table = entry_name(entries[index]);
            for (const Json& row : data_entries[index].at("rows")) {
                // Must come before read_whole: passing the row copies it, and that copy already
                // recurses through its levels. A row that is no object is left to read_whole,
                // which has its own message for it.
                if (row.is_object() && nested_deeper_than(row, deepest_record_nesting))
                    throw Failure(record_too_deep(table));
                writer.write(rows.read_whole(index, row));
            }
        }
    });
}

} // namespace brindle
