#pragma once

#include "core/base/clock.h"
#include "core/domain/csv_columns.h"
#include "core/format/csv.h"
#include "core/store/value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class Store;

// The four kinds of records a spreadsheet brings in, in the order of the screen's selector.
enum class ImportKind { clients, time, mileage, expenses };

inline constexpr ImportKind import_kinds[] = {ImportKind::clients, ImportKind::time, ImportKind::mileage,
                                              ImportKind::expenses};

// "clients", "time", "mileage", "expenses": the kind's name in routes.
std::string_view import_kind_key(ImportKind kind);
std::optional<ImportKind> import_kind_named(std::string_view key);
// "Clients", "Time Entries", "Mileage", "Expenses"; also the tab a sheet keeps them in.
std::string_view import_kind_display_name(ImportKind kind);
// The table the records go to.
std::string_view import_kind_table(ImportKind kind);

// The columns of the kind's table, as the import reads them and the screen describes them.
std::span<const CsvColumn> import_columns(ImportKind kind);

// What the checks make of a source: the records ready to add, the rows left out as duplicate clients
// (always 0 for the other kinds) and one message per failing row ("Row 5: Hours is required").
struct ImportCheck {
    std::vector<Json> valid;
    std::int64_t skipped = 0;
    std::vector<std::string> errors;
};

// A source as read: the header cells, then the non-blank data rows (the first one is row 2).
using ImportSource = CsvTable;

// Client names lower-cased, as imports compare them, mapped to the client's id.
using ClientNameLookup = std::map<std::string, std::string>;

// A name as imports compare it: lower-cased (ASCII, Latin, Greek and Cyrillic letters).
std::string import_name_key(std::string_view name);

// The lookup of the store's clients. Where two clients' names differ only in case, the first by
// name order answers.
ClientNameLookup client_name_lookup(Store& store);

// The checks of each kind, row by row in order, each row stopping at its first failing check. Columns
// are found by header (trimmed, any case, in any order); a required column that is missing fails
// the whole source with the single error "Missing required columns: …". Every record gets a fresh
// id and `now` as its creation and update time.
ImportCheck validate_clients(const ImportSource& source, std::set<std::string> existing_names, Instant now);
ImportCheck validate_time_entries(const ImportSource& source, const ClientNameLookup& clients, Instant now);
ImportCheck validate_mileage_entries(const ImportSource& source, const ClientNameLookup& clients,
                                     Instant now);
ImportCheck validate_expenses(const ImportSource& source, Instant now);

// The checks of `kind` against the store's clients as they are now.
ImportCheck validate_import(Store& store, ImportKind kind, const ImportSource& source, Instant now);

// Adds the checked records of `kind` to its table in one transaction. Entries and expenses dated in a
// closed financial year refuse the whole import ("Cannot import — entries fall in closed year: …");
// so do entries whose client has been deleted since the check. Nothing is written then. Answers the
// success message: "Imported 3 clients", "Imported 2 mileage".
std::string import_records(Store& store, ImportKind kind, const std::vector<Json>& records);

// "Import 3 clients": the import button.
std::string import_button_label(ImportKind kind, std::int64_t count);

} // namespace brindle
