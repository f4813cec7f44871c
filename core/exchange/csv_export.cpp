/*
 * Writes four tables of the store as CSV files, a page of records at a time. A CsvTableExport
 * reads from a snapshot taken when it is made, turns each stored record into a line, and gives out
 * the text gathered per page; its parts put together in order are the file. The `files` table ties
 * each exchange table to its names and columns, and both the lookups and the header lines rest on
 * it.
 */
#include "core/exchange/csv_export.h"

#include "core/base/failure.h"
#include "core/format/csv.h"
#include "core/store/record_codec.h"

#include <ostream>

namespace brindle {

namespace {

// Records per part. The expenses' receipt photos are never read.
constexpr std::int64_t records_per_part = 1000;

// Each ExchangeTable value needs an entry here, because file_of falls back to the first one, the
// clients, when it finds none.
const std::array<CsvFile, 4> files = {{
    {ExchangeTable::clients, "clients.csv", "clients-template.csv", client_columns},
    {ExchangeTable::time_entries, "time-entries.csv", "time-entries-template.csv", time_entry_columns},
    {ExchangeTable::mileage_entries, "mileage-entries.csv", "mileage-entries-template.csv", mileage_columns},
    {ExchangeTable::expenses, "expenses.csv", "expenses-template.csv", expense_columns},
}};

std::string_view table_name(ExchangeTable table) {
    switch (table) {
    case ExchangeTable::clients:
        return "clients";
    case ExchangeTable::time_entries:
        return "timeEntries";
    case ExchangeTable::mileage_entries:
        return "mileageEntries";
    case ExchangeTable::expenses:
        return "expenses";
    }
    return "clients";
}

const CsvFile& file_of(ExchangeTable table) {
    for (const auto& file : files)
        if (file.table == table)
            return file;
    return files[0];
}

} // namespace

const std::array<CsvFile, 4>& csv_files() {
    return files;
}

const CsvFile* csv_file_named(std::string_view name) {
    for (const auto& file : files)
        if (file.name == name)
            return &file;
    return nullptr;
}

const CsvFile* csv_template_named(std::string_view name) {
    for (const auto& file : files)
        if (file.template_name == name)
            return &file;
    return nullptr;
}

std::string csv_template_text(const CsvFile& file) {
    CsvWriter writer;
    writer.line(column_names(file.columns));
    return writer.take();
}

CsvTableExport::CsvTableExport(Store& store, ExchangeTable table)
    : m_snapshot(store.snapshot()), m_table(table) {
    // Just these two tables show a client by name. The names come from the same snapshot as the
    // rows, so the two agree.
    if (table == ExchangeTable::time_entries || table == ExchangeTable::mileage_entries)
        m_names = client_names(m_snapshot->transaction().all("clients"));
}

CsvTableExport::~CsvTableExport() = default;

std::optional<std::string> CsvTableExport::next() {
    if (m_finished)
        return std::nullopt;
    if (!m_started) {
        m_writer.line(column_names(file_of(m_table).columns));
        m_started = true;
    }
    const std::int64_t limit = records_per_part;
    std::int64_t visited = 0;
    // Reads on from the key where the last page ended. Clients are decoded whole, while the other
    // tables go through m_reader, which works on the stored text.
    m_after = m_snapshot->transaction().each_stored(
        table_name(m_table), m_after, limit,
        [&](std::string_view doc) {
            ++visited;
            switch (m_table) {
            case ExchangeTable::clients:
                m_writer.line(client_row(decode_record(Json::parse(doc))));
                break;
            case ExchangeTable::time_entries:
                m_writer.line(m_reader.time_entry(doc, m_names));
                break;
            case ExchangeTable::mileage_entries:
                m_writer.line(m_reader.mileage_entry(doc, m_names));
                break;
            case ExchangeTable::expenses:
                m_writer.line(m_reader.expense(doc));
                break;
            }
        },
        Transaction::Detached::passed_over);
    // A page that is not full is the last one: 2,500 records come as 1,000, 1,000 and 500.
    if (!m_after || visited < limit) {
        m_finished = true;
        m_snapshot.reset(); // the state is read: let the store move on
    }
    std::string part = m_writer.take();
    // When the table ends exactly on a full page, the end may show up as a page without records.
    // That must not become an empty part. The first part holds the header, so an empty table still
    // gives one.
    if (part.empty() && m_finished)
        return std::nullopt;
    return part;
}

void write_csv_table(Store& store, ExchangeTable table, std::ostream& out) {
    CsvTableExport file(store, table);
    while (auto part = file.next())
        out << *part;
    // Flushed before the check, so that an error held back by buffering is seen too.
    out.flush();
    if (!out)
        throw Failure("The CSV file could not be written");
}

} // namespace brindle
