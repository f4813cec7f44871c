#include "core/store/schema.h"

#include <stdexcept>

namespace brindle {

const std::vector<TableSchema>& store_tables() {
    static const std::vector<TableSchema> tables = {
        {"clients", 1, {"name"}},
        {"timeEntries", 1, {"clientId", "date", "invoiceId"}},
        {"mileageEntries", 1, {"clientId", "date", "invoiceId"}},
        {"invoices", 1, {"clientId", "status", "number"}},
        {"settings", 1, {}},
        {"companyProfile", 2, {}},
        {"connections", 5, {}},
        {"expenses", 7, {"date", "category"}},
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

std::string schema_declaration(const TableSchema& table) {
    std::string text = "id";
    for (auto index : table.indexes)
        text += "," + std::string(index);
    return text;
}

std::string index_expression(std::string_view member) {
    return "json_extract(doc, '$." + std::string(member) + "')";
}

void create_tables(sqlite::Database& db, int version) {
    for (const auto& table : store_tables()) {
        if (table.since_version > version)
            continue;
        std::string name(table.name);
        // Keys are ids, fixed keys and year labels; the whole record is the JSON text in `doc`.
        db.exec("CREATE TABLE IF NOT EXISTS \"" + name +
                "\" (id BLOB NOT NULL PRIMARY KEY, doc TEXT NOT NULL) WITHOUT ROWID");
        for (auto member : table.indexes) {
            std::string expression = index_expression(member);
            db.exec("CREATE INDEX IF NOT EXISTS \"" + name + "." + std::string(member) + "\" ON \"" + name +
                    "\" (" + expression + " COLLATE utf16) WHERE " + expression + " IS NOT NULL");
        }
    }
}

} // namespace brindle
