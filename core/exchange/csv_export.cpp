#include "core/exchange/csv_export.h"

#include "core/base/failure.h"
#include "core/store/record_codec.h"

#include <ostream>

namespace brindle {

namespace {

// Records per part: a part of expenses may read up to this many receipts.
constexpr std::int64_t entries_per_part = 1000;
constexpr std::int64_t expenses_per_part = 100;

const std::array<CsvFile, 4> files = {{
    {CsvTable::clients, "clients.csv", "clients-template.csv", client_columns},
    {CsvTable::time_entries, "time-entries.csv", "time-entries-template.csv", time_entry_columns},
    {CsvTable::mileage_entries, "mileage-entries.csv", "mileage-entries-template.csv", mileage_columns},
    {CsvTable::expenses, "expenses.csv", "expenses-template.csv", expense_columns},
}};

std::string_view table_name(CsvTable table) {
    switch (table) {
    case CsvTable::clients:
        return "clients";
    case CsvTable::time_entries:
        return "timeEntries";
    case CsvTable::mileage_entries:
        return "mileageEntries";
    case CsvTable::expenses:
        return "expenses";
    }
    return "clients";
}

const CsvFile& file_of(CsvTable table) {
    for (const auto& file : files)
        if (file.table == table)
            return file;
    return files[0];
}

// One CSV field: quoted, with its quotes doubled, when it holds a comma, a quote or a line feed.
void append_field(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// A line of fields, after a line feed unless it is the file's first line.
template <typename Fields> void append_line(std::string& out, const Fields& fields, bool first_line) {
    if (!first_line)
        out += '\n';
    bool first_field = true;
    for (const auto& field : fields) {
        if (!first_field)
            out += ',';
        first_field = false;
        append_field(out, field);
    }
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
    std::string text;
    append_line(text, column_names(file.columns), true);
    return text;
}

CsvTableExport::CsvTableExport(Store& store, CsvTable table) : m_snapshot(store.snapshot()), m_table(table) {
    if (table == CsvTable::time_entries || table == CsvTable::mileage_entries)
        m_names = client_names(m_snapshot->transaction().all("clients"));
}

CsvTableExport::~CsvTableExport() = default;

std::optional<std::string> CsvTableExport::next() {
    if (m_finished)
        return std::nullopt;
    std::string part;
    if (!m_started) {
        part = csv_template_text(file_of(m_table));
        m_started = true;
    }
    std::int64_t limit = m_table == CsvTable::expenses ? expenses_per_part : entries_per_part;
    std::int64_t visited = 0;
    m_after =
        m_snapshot->transaction().each_stored(table_name(m_table), m_after, limit, [&](std::string_view doc) {
            ++visited;
            switch (m_table) {
            case CsvTable::clients:
                append_line(part, client_row(decode_record(Json::parse(doc))), false);
                break;
            case CsvTable::time_entries:
                append_line(part, m_reader.time_entry(doc, m_names), false);
                break;
            case CsvTable::mileage_entries:
                append_line(part, m_reader.mileage_entry(doc, m_names), false);
                break;
            case CsvTable::expenses:
                append_line(part, m_reader.expense(doc), false);
                break;
            }
        });
    if (!m_after || visited < limit) {
        m_finished = true;
        m_snapshot.reset(); // the state is read: let the store move on
        if (part.empty())
            return std::nullopt;
    }
    return part;
}

void write_csv_table(Store& store, CsvTable table, std::ostream& out) {
    CsvTableExport file(store, table);
    while (auto part = file.next())
        out << *part;
    out.flush();
    if (!out)
        throw Failure("The CSV file could not be written");
}

} // namespace brindle
