#include "core/store/schema.h"

#include <cctype>
#include <stdexcept>

namespace brindle {

const std::vector<TableSchema>& store_tables() {
    static const std::vector<TableSchema> tables = {
        {"clients", 1, {"name"}},
        {"timeEntries", 1, {"clientId", "date", "invoiceId"}},
        {"mileageEntries", 1, {"clientId", "date", "invoiceId"}},
        {"invoices", 1, {"clientId", "status", "number"}, {"issuedAt", "paidAt"}},
        {"settings", 1, {}},
        {"companyProfile", 2, {}},
        {"connections", 5, {}},
        {"expenses", 7, {"date", "category"}, {"amountInPence"}, "receiptDataUrl"},
        {"closedYears", 8, {}},
    };
    return tables;
}

bool is_store_table(std::string_view name) {
    for (const auto& table : store_tables())
        if (table.name == name)
            return true;
    return false;
}

const TableSchema& table_schema(std::string_view name) {
    for (const auto& table : store_tables())
        if (table.name == name)
            return table;
    throw std::logic_error("unknown table " + std::string(name));
}

std::vector<std::string_view> column_members(const TableSchema& table) {
    std::vector<std::string_view> members = table.indexes;
    members.insert(members.end(), table.query_columns.begin(), table.query_columns.end());
    return members;
}

std::string schema_declaration(const TableSchema& table) {
    std::string text = "id";
    for (auto index : table.indexes)
        text += "," + std::string(index);
    return text;
}

std::string record_sql(const TableSchema& table) {
    if (table.detached_member.empty())
        return "doc";
    // Offsets count bytes: the text is cut as a blob, and joining the pieces makes text again. SQLite
    // counts from 1, so the text after the placeholder starts at its offset plus its size plus 1.
    std::string at = "\"" + std::string(detached_at_column) + "\"";
    std::string after = std::to_string(detached_placeholder.size() + 1);
    return "CASE WHEN " + at + " IS NULL THEN doc ELSE substr(CAST(doc AS BLOB), 1, " + at + ") || \"" +
           std::string(detached_column) + "\" || substr(CAST(doc AS BLOB), " + at + " + " + after + ") END";
}

std::string_view member_collation(std::string_view table, std::string_view member) {
    if ((table == "clients" && member == "name") || (table == "invoices" && member == "number"))
        return "utf16";
    return "BINARY";
}

std::string member_sql(std::string_view table, std::string_view member) {
    bool plain = !member.empty() && std::isalpha(static_cast<unsigned char>(member[0]));
    for (char c : member)
        plain = plain && std::isalnum(static_cast<unsigned char>(c));
    if (!plain)
        throw std::logic_error("member names in queries are plain words: " + std::string(member));
    const TableSchema& schema = table_schema(table);
    for (auto column : column_members(schema))
        if (column == member)
            return "\"" + std::string(member) + "\"";
    std::string extract = "json_extract(doc, '$." + std::string(member) + "')";
    if (member == schema.detached_member)
        return "CASE WHEN \"" + std::string(detached_at_column) + "\" IS NULL THEN " + extract +
               " ELSE json_extract(\"" + std::string(detached_column) + "\", '$') END";
    return extract;
}

std::string collated_member_sql(std::string_view table, std::string_view member) {
    return member_sql(table, member) + " COLLATE " + std::string(member_collation(table, member));
}

bool is_reference_member(std::string_view member) {
    return member == "clientId" || member == "invoiceId";
}

bool has_column(sqlite::Database& db, std::string_view table, std::string_view column) {
    sqlite::Statement statement(db, "SELECT count(*) FROM pragma_table_info(?) WHERE name = ?");
    statement.bind(1, table);
    statement.bind(2, column);
    return statement.step() && statement.column_int(0) > 0;
}

std::vector<IndexedMember> create_tables(sqlite::Database& db, int version) {
    std::vector<IndexedMember> added;
    for (const auto& table : store_tables()) {
        if (table.since_version > version)
            continue;
        std::string name(table.name);
        // The record is the JSON text in `doc`; each indexed member is copied into a column of its own
        // when the record is written, so that indexes on it can answer counts and ranges alone.
        std::string columns;
        for (auto member : column_members(table))
            columns += ", \"" + std::string(member) + "\"";
        // The detached member last, after every column that reads of the row look at.
        if (!table.detached_member.empty())
            columns += ", \"" + std::string(detached_at_column) + "\" INTEGER, \"" +
                       std::string(detached_column) + "\" TEXT";
        db.exec("CREATE TABLE IF NOT EXISTS \"" + name +
                "\" (id BLOB NOT NULL PRIMARY KEY, doc TEXT NOT NULL" + columns + ") WITHOUT ROWID");
        // A table made before one of its members had a column gets the column now, empty until filled.
        for (auto member : column_members(table)) {
            if (!has_column(db, table.name, member)) {
                db.exec("ALTER TABLE \"" + name + "\" ADD COLUMN \"" + std::string(member) + "\"");
                added.push_back({table.name, member});
            }
        }
        if (!table.detached_member.empty() && !has_column(db, table.name, detached_at_column)) {
            db.exec("ALTER TABLE \"" + name + "\" ADD COLUMN \"" + std::string(detached_at_column) +
                    "\" INTEGER");
            db.exec("ALTER TABLE \"" + name + "\" ADD COLUMN \"" + std::string(detached_column) + "\" TEXT");
            added.push_back({table.name, table.detached_member, true});
        }
        for (auto member : table.indexes)
            db.exec("CREATE INDEX IF NOT EXISTS \"" + name + "." + std::string(member) + "\" ON \"" + name +
                    "\" (\"" + std::string(member) + "\" COLLATE " +
                    std::string(member_collation(table.name, member)) + ")");
        // Expense totals by period and category from the index alone: a row's receipt photo is never
        // read to add up its amount.
        if (table.name == "expenses") {
            db.exec("CREATE INDEX IF NOT EXISTS \"expenses.amountsByDate\" ON \"expenses\" "
                    "(\"date\", \"category\", \"amountInPence\")");
            db.exec("CREATE INDEX IF NOT EXISTS \"expenses.amountsByCategory\" ON \"expenses\" "
                    "(\"category\", \"date\", \"amountInPence\")");
        }
        // Invoices by the day they were issued or paid: a year's invoices without reading every other
        // year's.
        if (table.name == "invoices") {
            db.exec("CREATE INDEX IF NOT EXISTS \"invoices.issuedAt\" ON \"invoices\" (\"issuedAt\")");
            db.exec("CREATE INDEX IF NOT EXISTS \"invoices.paidAt\" ON \"invoices\" (\"paidAt\")");
        }
        // Work not yet invoiced, by day, without reading every billed entry.
        if (table.name == "timeEntries" || table.name == "mileageEntries")
            db.exec("CREATE INDEX IF NOT EXISTS \"" + name + ".unbilled\" ON \"" + name +
                    "\" (\"date\") WHERE \"invoiceId\" IS NULL");
        for (auto member : table.indexes)
            if (is_reference_member(member))
                db.exec("UPDATE \"" + name + "\" SET \"" + std::string(member) + "\" = NULL WHERE \"" +
                        std::string(member) + "\" = ''");
    }
    return added;
}

StoreMark store_mark(sqlite::Database& db) {
    sqlite::Statement statement(db, "PRAGMA application_id");
    std::int64_t id = statement.step() ? statement.column_int(0) : 0;
    return id == store_application_id ? StoreMark::brindle : id == 0 ? StoreMark::none : StoreMark::other;
}

void mark_as_store(sqlite::Database& db) {
    db.exec("PRAGMA application_id = " + std::to_string(store_application_id));
}

bool has_store_tables(sqlite::Database& db, int version) {
    for (const auto& table : store_tables()) {
        if (table.since_version > version)
            continue;
        sqlite::Statement columns(db,
                                  "SELECT count(*) FROM pragma_table_info(?) WHERE name IN ('id', 'doc')");
        columns.bind(1, table.name);
        if (!columns.step() || columns.column_int(0) != 2)
            return false;
    }
    return true;
}

} // namespace brindle
