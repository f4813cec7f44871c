#pragma once

#include "core/store/sqlite.h"

#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// The mark every Brindle store carries in SQLite's application id ("Brnd").
inline constexpr int store_application_id = 0x42726E64;

// The version this program creates and expects, and the oldest a backup may come from.
inline constexpr int current_schema_version = 9;
inline constexpr int minimum_restorable_schema_version = 4;
inline constexpr int raw_versions_per_schema_version = 10;

struct TableSchema {
    std::string_view name;
    int since_version;
    std::vector<std::string_view> indexes; // each the name of the indexed member, as documents declare them
    // Members kept in columns of their own for queries only (totals read from an index), never
    // declared in documents.
    std::vector<std::string_view> query_columns = {};
    // A member whose value can be large (a receipt photo) and that most reads pass over: kept in the
    // last column of the row, so that reading the record's other members or its indexed columns never
    // reads through it. The record's text holds `null` in its place (stored_row.h).
    std::string_view detached_member = {};
};

// The columns that hold a table's detached member: the byte offset of its placeholder in the record's
// text, and the value's text. The placeholder is the text that stands in the value's place.
inline constexpr std::string_view detached_at_column = "detachedAt";
inline constexpr std::string_view detached_column = "detached";
inline constexpr std::string_view detached_placeholder = "null";

// The members a table keeps in columns of their own: its indexes, then its query columns.
std::vector<std::string_view> column_members(const TableSchema& table);

// The tables of the store in store order.
const std::vector<TableSchema>& store_tables();
// The schema of a table; an unknown name is a programming error.
const TableSchema& table_schema(std::string_view name);
bool is_store_table(std::string_view name);

// The primary key declaration followed by the index declarations, as in "id,clientId,date,invoiceId".
std::string schema_declaration(const TableSchema& table);

// The collation a member is compared and ordered with: the store's UTF-16 key order for names and
// numbers people read, plain bytes for ids, statuses and numbers (where it is the same and cheaper).
std::string_view member_collation(std::string_view table, std::string_view member);

// The SQL expression of the whole text of a table's records: the `doc` column, with the detached
// member's value put back in its place where the table has one.
std::string record_sql(const TableSchema& table);

// Whether a table of the store has the column (a store of an older version may lack it).
bool has_column(sqlite::Database& db, std::string_view table, std::string_view column);

// The SQL expression of a member of the table's records: the column that holds the value of an indexed
// member, or the member read from the JSON text for any other. Member names must be plain words.
std::string member_sql(std::string_view table, std::string_view member);
// The member with its collation, for comparisons and ordering that indexes can serve.
std::string collated_member_sql(std::string_view table, std::string_view member);

// Members that refer to another record. "" refers to none, so their columns hold NULL for it, as for
// an absent or null member.
bool is_reference_member(std::string_view member);

struct IndexedMember {
    std::string_view table;
    std::string_view member;
    bool detached = false; // the columns of the table's detached member
};

// Creates the tables, index columns and indexes that exist at `version` and are not there yet, and
// clears the reference columns that hold "" (as earlier versions wrote them). Answers the columns it
// added to existing tables, which the caller fills from the records.
std::vector<IndexedMember> create_tables(sqlite::Database& db, int version);

// Whether the file carries Brindle's mark, none (a new file, a store made before the mark, or another
// program's file), or another program's mark.
enum class StoreMark { brindle, none, other };
StoreMark store_mark(sqlite::Database& db);
// Marks the file as a Brindle store, inside the transaction that makes or upgrades it.
void mark_as_store(sqlite::Database& db);

// Whether an unmarked file holds the tables a Brindle store of `version` has (each with its key and
// record columns): how a store made before the mark is told from another program's file.
bool has_store_tables(sqlite::Database& db, int version);

} // namespace brindle
