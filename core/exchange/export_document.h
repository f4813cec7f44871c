#pragma once

#include "core/exchange/json_reader.h"
#include "core/store/store.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// The export document: one JSON text holding a whole copy of the store. It is the content of every
// Drive backup and of the sync file, so documents written by earlier installations must stay readable.

// Writes the document of the store's current state to `out`. Reads one consistent state without
// holding up writers, streams the stored rows a page at a time in key order (memory does not grow
// with the store), and writes the connection row without its tokens. Fails when `out` fails.
// Answers the record counts (as count_records does) of the state it wrote.
Json export_store(Store& store, std::ostream& out);
std::string export_store_text(Store& store);
// The same for a store file that is not open as a store: read through a read-only connection and never
// changed. Fails with a message when the file is not a store at this program's schema version or
// cannot be read whole.
Json export_store_file(const std::filesystem::path& store_file, std::ostream& out);

// The row counts audit details carry: clients, timeEntries, mileageEntries, invoices, expenses.
Json count_records(Store& store);

// Reads a document's text; text that is not JSON fails with the parser's message.
Json parse_export_document(std::string_view text);

// The checks of a document's leading members, in order, with their messages; import_store runs them
// too. Callers check the header before the version gate, so that a file that is no export document
// is named as such.
void check_export_header(const Json& document);

// The schema version gate, applied before importing a backup: refuses documents whose
// data.databaseVersion (0 when absent) is older than the oldest restorable schema or newer than this
// program's.
void check_restorable_version(const Json& document);

// What a document holds apart from its records, read in one pass over it without keeping them: the
// header (every member the checks below read; the table data as an empty array) and, for each entry
// of the table data, its members other than the rows and how many rows it has.
struct TableEntryOutline {
    enum class Rows { absent, array, other };
    bool is_object = false;
    Json members = Json::object(); // tableName and inbound, when written
    Rows rows = Rows::absent;
    std::int64_t row_count = 0;
};
struct DocumentOutline {
    Json header;
    std::vector<TableEntryOutline> entries;
};

// Told, after each read from a document (about a megabyte), how many of its bytes the pass has read
// so far, on the thread that reads. It may throw to stop the pass, which then fails with what it threw.
using ReadProgress = std::function<void(std::uint64_t bytes_read)>;

// Reads the whole document once, with memory bounded by its largest single value: fails when it is
// not JSON, holds a NUL byte or is nested too deeply, with a message saying so.
DocumentOutline read_document_outline(const DocumentSource& source, const ReadProgress& progress = {});
void check_export_header(const DocumentOutline& outline);

// Replaces the content of the store with the document read (again) from `source`, as import_store
// below does, streaming its records: memory stays flat whatever the document's size. `use` says
// whether anything else may read the store meanwhile (Store::replace_all).
void import_store(Store& store, const DocumentSource& source, const DocumentOutline& outline,
                  StoreUse use = StoreUse::shared, const ReadProgress& progress = {});

// Replaces the content of the store with the document. All or nothing: the header is checked before
// anything is touched, then emptying every table, refilling it and repairing the clients (documents
// may come from older schemas) happen in one transaction, so a document that fails part-way leaves
// the old content in place. The whole document is checked before that transaction commits: every
// table entry must be well formed and hold the number of rows the header declares for its table.
// The local connection row is never replaced, removed or filled from a document. Records are added,
// not overwritten, so two records with one key fail the import.
void import_store(Store& store, const Json& document);

} // namespace brindle
