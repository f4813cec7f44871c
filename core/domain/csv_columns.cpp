/*
 * Holds the column tables in constant arrays and publishes each as a span, so readers share one
 * list and copy nothing. The checks in csv_import.cpp ask for cells by these exact names, and a
 * name missing from its table makes that lookup throw, so rename a column in both places.
 */
#include "core/domain/csv_columns.h"

namespace brindle {

namespace {

// Country may be left out because validate_clients fills in the default. A second rate is kept
// only when both its description and its amount are given.
constexpr CsvColumn clients[] = {
    {"Name", "text", true, "Client name (must be unique)"},
    {"Contact Name", "text", false, "Primary contact person"},
    {"Email", "text", false, "Contact email address"},
    {"Phone", "text", false, "Contact phone number"},
    {"Address Line 1", "text", true, "Street address"},
    {"Address Line 2", "text", false, "Apartment, suite, etc."},
    {"Town", "text", true, "Town or city"},
    {"County", "text", false, "County or region"},
    {"Postcode", "text", true, "Postal code"},
    {"Country", "text", false, "Defaults to United Kingdom"},
    {"Rate 1 Description", "text", true, "e.g. Standard hourly rate"},
    {"Rate 1 (£)", "currency", true, "Rate in pounds, e.g. 50.00"},
    {"Rate 2 Description", "text", false, "Optional second rate label"},
    {"Rate 2 (£)", "currency", false, "Optional second rate in pounds"},
    {"Notes", "text", false, "Free-form notes"},
};

// The rate comes from the file, not from the client's own rates.
constexpr CsvColumn time_entries[] = {
    {"Date", "date", true, "Date of work, YYYY-MM-DD format"},
    {"Client", "text", true, "Must match an existing client name exactly"},
    {"Description", "text", true, "Brief description of work performed"},
    {"Hours", "number", true, "Decimal hours, e.g. 1.5 = 1h 30m"},
    {"Rate (£)", "currency", true, "Hourly rate in pounds, e.g. 50.00"},
    {"Notes", "text", false, "Free-form notes"},
};

// Miles are whole numbers, while Hours above may have decimals.
constexpr CsvColumn mileage_entries[] = {
    {"Date", "date", true, "Date of journey, YYYY-MM-DD format"},
    {"Client", "text", true, "Must match an existing client name exactly"},
    {"Description", "text", true, "Brief description of journey"},
    {"Miles", "integer", true, "Whole number of miles"},
    {"Notes", "text", false, "Free-form notes"},
};

// No client column: an expense belongs to no client.
constexpr CsvColumn expenses[] = {
    {"Date", "date", true, "Date of expense, YYYY-MM-DD format"},
    {"Amount (£)", "currency", true, "Amount in pounds, e.g. 25.00"},
    {"Category", "text", true, "SA103 category label or box number (11–19)"},
    {"Description", "text", true, "Brief description of expense"},
    {"Notes", "text", false, "Free-form notes"},
};

} // namespace

// The arrays live as long as the program, so these views never dangle.
const std::span<const CsvColumn> client_columns = clients;
const std::span<const CsvColumn> time_entry_columns = time_entries;
const std::span<const CsvColumn> mileage_columns = mileage_entries;
const std::span<const CsvColumn> expense_columns = expenses;

// Copies the names, so the result does not depend on the table.
std::vector<std::string> column_names(std::span<const CsvColumn> columns) {
    std::vector<std::string> names;
    names.reserve(columns.size());
    for (const auto& column : columns)
        names.emplace_back(column.name);
    return names;
}

} // namespace brindle
