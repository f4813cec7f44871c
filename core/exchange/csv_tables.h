#pragma once

#include "core/base/clock.h"
#include "core/domain/csv_columns.h"
#include "core/store/value.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brindle {

// How records become rows of the four tables Brindle exchanges with spreadsheets (CSV files, Google
// Sheets), whose columns core/domain/csv_columns.h declares.

using CsvRow = std::vector<std::string>;
// The name of each client by its id, for the entries' "Client" column.
using ClientNames = std::unordered_map<std::string, std::string>;

ClientNames client_names(const std::vector<Json>& clients);

// One record as a row of its table, each value in column order; a missing value (or a date that is
// not a valid date) is an empty field. Pounds have two decimals, a point and no grouping; hours are
// minutes ÷ 60 with two decimals; days are the local calendar day, "yyyy-MM-dd". Clients export
// their first contact and first two hourly rates; an entry's client is named by `names`, empty when
// it is missing; an expense's category by its SA103 label ("Other" for a box without one).
CsvRow client_row(const Json& client);
CsvRow time_entry_row(const Json& entry, const ClientNames& names);
CsvRow mileage_entry_row(const Json& entry, const ClientNames& names);
CsvRow expense_row(const Json& expense);

// Rows read straight from records' stored text (core/store/record_codec.h) rather than from decoded
// records, for exporting whole tables: only the members a row needs are read. Each row equals the
// one the functions above make of the decoded record. Remembers the calendar days it has formatted,
// so use one reader for one export.
class StoredRowReader {
  public:
    CsvRow time_entry(std::string_view stored, const ClientNames& names);
    CsvRow mileage_entry(std::string_view stored, const ClientNames& names);
    CsvRow expense(std::string_view stored);

    // The "yyyy-MM-dd" of a day.
    const std::string& day_text(Instant day);

  private:
    std::unordered_map<Instant, std::string> m_days;
};

std::vector<CsvRow> clients_to_rows(const std::vector<Json>& clients);
std::vector<CsvRow> time_entries_to_rows(const std::vector<Json>& entries, const ClientNames& names);
std::vector<CsvRow> mileage_entries_to_rows(const std::vector<Json>& entries, const ClientNames& names);
std::vector<CsvRow> expenses_to_rows(const std::vector<Json>& expenses);

} // namespace brindle
