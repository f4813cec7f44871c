/*
 * Writes the whole store as one JSON document to a stream: first the list of tables with their row
 * counts, then the rows of each table. write_document does this inside a transaction its caller
 * provides, so the counts and rows show one state; export_store takes it from a snapshot and
 * export_store_file from a database file opened read-only. Rows pass through as stored, a page at
 * a time, except connections, which are decoded to drop two token members. The result is the
 * counts of the tables in counted_tables.
 */
#include "core/exchange/export_document.h"

#include "core/base/failure.h"
#include "core/store/record_codec.h"
#include "core/store/schema.h"

#include <cmath>
#include <ostream>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace brindle {

namespace {

constexpr std::string_view format_name = "dexie";
constexpr int format_version = 1;
constexpr std::string_view store_name = "brindle";
constexpr std::string_view connections_table = "connections";
constexpr std::int64_t page_size = 2000;
constexpr std::string_view counted_tables[] = {"clients", "timeEntries", "mileageEntries", "invoices",
                                               "expenses"};

std::string json_text(std::string_view text) {
    return Json(std::string(text)).dump();
}

// --- export ---

void write_connection_row(std::ostream& out, std::string_view doc) {
    Json connection = decode_record(Json::parse(doc));
    // Erasing by name throws on a value that is not an object; on an object without the member it
    // does nothing.
    if (connection.is_object()) {
        connection.erase("accessToken");
        connection.erase("refreshToken");
    }
    // With replace, bytes that are not valid UTF-8 become U+FFFD; the default would throw and end
    // the export in the middle.
    out << encode_record(connection).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Appends the table's stored rows in key order, a page at a time, each page after the last key of
// the previous one.
void write_rows(Transaction& transaction, std::string_view table, std::ostream& out) {
    bool is_connections = table == connections_table;
    // Kept across pages, so a comma also joins the last row of one page to the first of the next.
    bool first = true;
    std::optional<Key> after;
    while (true) {
        std::int64_t visited = 0;
        after = transaction.each_stored(table, after, page_size, [&](std::string_view doc) {
            if (!first)
                out << ',';
            first = false;
            ++visited;
            if (is_connections)
                write_connection_row(out, doc);
            else
                out << doc;
        });
        if (!out)
            throw Failure("The export could not be written");
        // A short page is the last: 4500 rows come as 2000, 2000 and 500, and the third ends the
        // loop.
        if (!after || visited < page_size)
            return;
    }
}

Json write_document(Transaction& transaction, std::ostream& out) {
    Json counts = Json::object();

    out << R"({"formatName":)" << json_text(format_name) << R"(,"formatVersion":)"
        << std::to_string(format_version) << R"(,"data":{"databaseName":)" << json_text(store_name)
        << R"(,"databaseVersion":)" << std::to_string(current_schema_version) << R"(,"tables":[)";
    bool first = true;
    for (const auto& table : store_tables()) {
        std::int64_t rows = transaction.count(table.name);
        for (auto counted : counted_tables)
            if (counted == table.name)
                counts[std::string(counted)] = rows;
        out << (first ? "" : ",") << R"({"name":)" << json_text(table.name) << R"(,"schema":)"
            << json_text(schema_declaration(table)) << R"(,"rowCount":)" << std::to_string(rows) << "}";
        first = false;
    }
    out << R"(],"data":[)";
    first = true;
    for (const auto& table : store_tables()) {
        out << (first ? "" : ",") << R"({"tableName":)" << json_text(table.name)
            << R"(,"inbound":true,"rows":[)";
        write_rows(transaction, table.name, out);
        out << "]}";
        first = false;
    }
    out << "]}}";
    // Flushing first brings out a write failure that the buffer still hid, so the check below sees
    // it before any counts are returned.
    out.flush();
    if (!out)
        throw Failure("The export could not be written");
    Json ordered = Json::object();
    for (auto counted : counted_tables)
        ordered[std::string(counted)] = counts[std::string(counted)];
    return ordered;
}

} // namespace

Json export_store(Store& store, std::ostream& out) {
    // The transaction is reached through the snapshot, which is held here until the document is
    // written.
    auto snapshot = store.snapshot();
    return write_document(snapshot->transaction(), out);
}

Json export_store_file(const std::filesystem::path& store_file, std::ostream& out) {
    try {
        auto db = sqlite::Database::open(store_file, sqlite::OpenMode::read_only);
        // One read transaction: one state of the file, whoever else has it open.
        db.exec("BEGIN");
        int raw_version = db.user_version();
        // The division drops the remainder, so all raw versions of the current schema version are
        // accepted, and others are refused before anything is written to out.
        if (raw_version / raw_versions_per_schema_version != current_schema_version)
            throw Failure("This copy was saved by another version of Brindle and cannot be read here.");
        std::set<std::string> names;
        for (const auto& table : store_tables())
            names.emplace(table.name);
        Json counts;
        {
            // The inner block ends the Transaction before the COMMIT below.
            Transaction transaction(db, names, Access::read_only);
            counts = write_document(transaction, out);
        }
        db.exec("COMMIT");
        return counts;
    } catch (const sqlite::Error& error) {
        throw Failure("This copy could not be read: " + std::string(error.what()));
    }
}

std::string export_store_text(Store& store) {
    std::ostringstream out;
    export_store(store, out);
    return std::move(out).str();
}

Json count_records(Store& store) {
    const auto& counted = counted_tables;
    // The names are listed one by one, so a table added to counted_tables must be added here too,
    // or it would be counted without being named to read.
    return store.read({counted[0], counted[1], counted[2], counted[3], counted[4]},
                      [&](Transaction& transaction) {
                          Json counts = Json::object();
                          for (auto table : counted)
                              counts[std::string(table)] = transaction.count(table);
                          return counts;
                      });
}

} // namespace brindle
