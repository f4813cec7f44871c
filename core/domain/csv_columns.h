#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// The columns of the four tables Brindle exchanges with spreadsheets (clients, time entries, mileage
// entries, expenses), in order: the header of exported files and their templates, the columns imports
// look for and the import screen describes. The export's rows (core/exchange/csv_tables.h) hold their
// values in this order; the import's checks (csv_import.h) read them by these names.
struct CsvColumn {
    std::string_view name;        // the header text; imports find the column by it, in any case
    std::string_view type;        // "text", "date", "number", "currency" or "integer"
    bool required;                // an import refuses a file without the column
    std::string_view description; // the help text of the import screen
};

extern const std::span<const CsvColumn> client_columns;
extern const std::span<const CsvColumn> time_entry_columns;
extern const std::span<const CsvColumn> mileage_columns;
extern const std::span<const CsvColumn> expense_columns;

// The header line of a table: every column's name, in order.
std::vector<std::string> column_names(std::span<const CsvColumn> columns);

} // namespace brindle
