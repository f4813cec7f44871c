#pragma once

#include "core/exchange/csv_tables.h"
#include "core/format/csv.h"
#include "core/store/store.h"

#include <array>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brindle {

// The CSV files of "Export Data (CSV)" and "Download CSV Templates": UTF-8, no byte-order mark,
// lines joined by a line feed with none after the last, the header line first.

enum class ExchangeTable { clients, time_entries, mileage_entries, expenses };

struct CsvFile {
    ExchangeTable table;
    std::string_view name;          // "clients.csv"
    std::string_view template_name; // "clients-template.csv"
    std::span<const CsvColumn> columns;
};

// The four files in the order they are saved: clients, time entries, mileage entries, expenses.
const std::array<CsvFile, 4>& csv_files();
// The file of that name (or, with `templates`, of that template name); nullptr for any other.
const CsvFile* csv_file_named(std::string_view name);
const CsvFile* csv_template_named(std::string_view name);

// A template: the header line alone.
std::string csv_template_text(const CsvFile& file);

// One table's file, made a part at a time from one consistent state of the store (a snapshot taken
// when it is created), its records in key order. Memory stays flat whatever the size of the table:
// only the clients' names are held, and one page of records at a time. Expenses are read without
// decoding their receipts.
class CsvTableExport {
  public:
    CsvTableExport(Store& store, ExchangeTable table);
    ~CsvTableExport();
    CsvTableExport(const CsvTableExport&) = delete;
    CsvTableExport& operator=(const CsvTableExport&) = delete;

    // The next part of the file; nothing once all of it was given. The first part holds the header.
    std::optional<std::string> next();

  private:
    std::unique_ptr<Store::Snapshot> m_snapshot;
    ExchangeTable m_table;
    ClientNames m_names;
    StoredRowReader m_reader;
    CsvWriter m_writer;
    std::optional<Key> m_after;
    bool m_started = false;
    bool m_finished = false;
};

// The whole file of `table` written to `out`; fails when `out` fails.
void write_csv_table(Store& store, ExchangeTable table, std::ostream& out);

} // namespace brindle
