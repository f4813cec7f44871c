#include "core/exchange/export_document.h"

#include "core/base/failure.h"
#include "core/store/client_upgrades.h"
#include "core/store/record_codec.h"
#include "core/store/schema.h"

#include <cmath>
#include <ostream>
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
// Records here nest a few levels at most. The codec and the store walk records recursively, so a
// document from outside must not take them deep enough to exhaust the stack.
constexpr int deepest_record_nesting = 256;

std::string json_text(std::string_view text) {
    return Json(std::string(text)).dump();
}

// A number as a person would write it: 10 rather than 10.0.
std::string number_text(const Json& value) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_float()) {
        double number = value.get<double>();
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 1e15)
            return std::to_string(static_cast<std::int64_t>(number));
    }
    return value.dump();
}

bool is_text(const Json* value, std::string_view text) {
    return value && value->is_string() && value->get_ref<const std::string&>() == text;
}

const Json* member(const Json& object, std::string_view name) {
    if (!object.is_object())
        return nullptr;
    auto found = object.find(name);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

// --- export ---

void write_connection_row(std::ostream& out, std::string_view doc) {
    Json connection = decode_record(Json::parse(doc));
    if (connection.is_object()) {
        connection.erase("accessToken");
        connection.erase("refreshToken");
    }
    out << encode_record(connection).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Appends the table's stored rows in key order, a page at a time, each page after the last key of
// the previous one.
void write_rows(Transaction& transaction, std::string_view table, std::ostream& out) {
    bool is_connections = table == connections_table;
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
        if (!after || visited < page_size)
            return;
    }
}

// --- import ---

void check_header_members(const Json& document) {
    const Json* name = member(document, "formatName");
    if (!is_text(name, format_name))
        throw Failure("Given file is not a dexie export");
    if (const Json* version = member(document, "formatVersion")) {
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
    return std::string(text.substr(0, text.find(',')));
}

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

// Without recursion, so that the check itself cannot exhaust the stack.
bool nested_deeper_than(const Json& value, int limit) {
    std::vector<std::pair<const Json*, int>> pending{{&value, 0}};
    while (!pending.empty()) {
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

Json read_row(const Json& row, const std::string& table) {
    if (!row.is_object())
        throw Failure("A record of table " + table + " in the export file is not an object");
    if (nested_deeper_than(row, deepest_record_nesting))
        throw Failure("A record of table " + table + " in the export file is nested too deeply");
    Json record = decode_record(row);
    const Json* id = member(record, "id");
    if (!id || !(id->is_string() || id->is_number_integer()))
        throw Failure("A record of table " + table + " in the export file has no valid id");
    return record;
}

enum class Next { entry, stop };

Next import_entry(Transaction& transaction, const Json& tables, const Json& entry) {
    if (!entry.is_object())
        throw Failure("Invalid table data in export file");
    const Json* name_member = member(entry, "tableName");
    if (!name_member || !name_member->is_string())
        throw Failure("A table in the export file has no name");
    const std::string& name = name_member->get_ref<const std::string&>();
    if (name == connections_table)
        return Next::entry;
    const Json* rows = member(entry, "rows");
    if (!rows)
        return Next::stop;
    if (!rows->is_array())
        throw Failure("Invalid rows for table " + name + " in export file");
    if (rows->empty())
        return Next::entry;
    if (!is_store_table(name))
        throw Failure("Exported table " + name + " is missing in installed database");
    check_primary_key(tables, name);
    const Json* inbound = member(entry, "inbound");
    if (inbound && *inbound != true)
        throw Failure("Records of table " + name + " in the export file do not carry their own keys");
    for (const Json& row : *rows)
        transaction.add(name, read_row(row, name));
    return Next::entry;
}

} // namespace

void export_store(Store& store, std::ostream& out) {
    auto snapshot = store.snapshot();
    Transaction& transaction = snapshot->transaction();

    out << R"({"formatName":)" << json_text(format_name) << R"(,"formatVersion":)"
        << std::to_string(format_version) << R"(,"data":{"databaseName":)" << json_text(store_name)
        << R"(,"databaseVersion":)" << std::to_string(current_schema_version) << R"(,"tables":[)";
    bool first = true;
    for (const auto& table : store_tables()) {
        out << (first ? "" : ",") << R"({"name":)" << json_text(table.name) << R"(,"schema":)"
            << json_text(schema_declaration(table)) << R"(,"rowCount":)"
            << std::to_string(transaction.count(table.name)) << "}";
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
    out.flush();
    if (!out)
        throw Failure("The export could not be written");
}

std::string export_store_text(Store& store) {
    std::ostringstream out;
    export_store(store, out);
    return std::move(out).str();
}

Json count_records(Store& store) {
    static constexpr std::string_view counted[] = {"clients", "timeEntries", "mileageEntries", "invoices",
                                                   "expenses"};
    return store.read({counted[0], counted[1], counted[2], counted[3], counted[4]},
                      [](Transaction& transaction) {
                          Json counts = Json::object();
                          for (auto table : counted)
                              counts[std::string(table)] = transaction.count(table);
                          return counts;
                      });
}

void check_export_header(const Json& document) {
    check_header_members(document);
}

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
    Json version = version_member && version_member->is_number() ? *version_member : Json(0);
    double number = version.get<double>();
    if (number < minimum_restorable_schema_version)
        throw Failure("This backup uses schema v" + number_text(version) +
                      ", which is too old to restore safely. Minimum supported version is v" +
                      std::to_string(minimum_restorable_schema_version) + ".");
    if (number > current_schema_version)
        throw Failure("This backup uses schema v" + number_text(version) +
                      ", which is newer than this version of Brindle (v" +
                      std::to_string(current_schema_version) + "). Please update the app before restoring.");
}

void import_store(Store& store, const Json& document) {
    check_header_members(document);
    const Json& data = document.at("data");
    const Json& tables = data.at("tables");
    const Json& entries = data.at("data");
    store.replace_all([&](Transaction& transaction) {
        for (const auto& table : store_tables()) {
            if (table.name != connections_table)
                transaction.clear(table.name);
        }
        for (const Json& entry : entries) {
            if (import_entry(transaction, tables, entry) == Next::stop)
                break;
        }
        repair_clients(transaction);
    });
}

} // namespace brindle
