/*
 * Turns the rows of a spreadsheet into records and stores them, in two separate steps.
 * validate_import picks the check for the kind of file; each check runs through check_rows, which
 * finds the columns by their headers and sorts the rows into valid records, messages and skipped
 * ones. Nothing is written at that point. import_records later takes the records and writes them
 * in one transaction, looking again at closed years and clients because the store may have changed
 * since the check. Headers and client names are both compared in the form import_name_key gives
 * them.
 */
#include "core/domain/csv_import.h"

#include "core/base/failure.h"
#include "core/base/text.h"
#include "core/base/uuid.h"
#include "core/domain/amount_limits.h"
#include "core/domain/date_reading.h"
#include "core/domain/entries.h"
#include "core/domain/expense_categories.h"
#include "core/domain/financial_year.h"
#include "core/format/money.h"
#include "core/store/bulk_insert.h"
#include "core/store/record_members.h"
#include "core/store/store.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace brindle {

namespace {

using namespace std::string_view_literals;

// ---- Lower-casing names

std::size_t utf8_length(unsigned char lead) {
    // The high bits of the first byte tell how long the sequence is: for É, stored as C3 89, 0xC3
    // & 0xE0 is 0xC0, so two bytes.
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    // A byte that cannot start a sequence counts as one, so import_name_key copies it and moves
    // on.
    return 1;
}

// Expects one sequence of one to four bytes; an empty view would be read past its end.
char32_t decode(std::string_view bytes) {
    if (bytes.size() == 1)
        return static_cast<unsigned char>(bytes[0]);
    // The shift leaves just the payload bits of the first byte: 0x1F for two bytes, 0x0F for
    // three, 0x07 for four.
    char32_t point = static_cast<unsigned char>(bytes[0]) & (0x7F >> bytes.size());
    // Each further byte adds six bits. For C3 89 the first byte gives 3, and (3 << 6) | 9 is 0xC9,
    // which is É.
    for (std::size_t i = 1; i < bytes.size(); ++i)
        point = (point << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    return point;
}

// The lower-case letter of the capitals names are written with; other characters as they are.
char32_t lower_case(char32_t c) {
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    // × sits among the capitals but is no letter; adding 32 would turn it into ÷.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) // À..Þ but ×
        return c + 32;
    // Capitals have the even numbers here, each followed by its small letter: Ā is 0x100 and ā
    // 0x101.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) // Ā..ķ, Ŋ..ŷ in pairs
        return c % 2 == 0 ? c + 1 : c;
    // Here the capitals are the odd numbers. The single letters 0x138 and 0x149, which have no
    // partner beside them, shift the pairing by one each time, so the ranges cannot be merged.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) // Ĺ..ň, Ź..ž in pairs
        return c % 2 == 1 ? c + 1 : c;
    // The one capital in this block whose small letter lies back in the Latin-1 range.
    if (c == 0x178) // Ÿ
        return 0xFF;
    // 0x3A2 is a gap in the Greek capitals with no letter assigned.
    if ((c >= 0x391 && c <= 0x3A9 && c != 0x3A2) || (c >= 0x410 && c <= 0x42F)) // Greek, Cyrillic
        return c + 32;
    // These Cyrillic capitals stand 80 before their small letters, not 32: Ё is 0x401 and ё 0x451.
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    return c;
}

// ---- Reading a source

// Where each column of a format is in a source, found by header.
class SourceColumns {
  public:
    // Headers are trimmed and compared in lower case, so " DATE " finds Date. When a header occurs
    // twice, the first one is used.
    SourceColumns(std::span<const CsvColumn> format, const std::vector<std::string>& headers) {
        std::vector<std::string> keys;
        keys.reserve(headers.size());
        for (const auto& header : headers)
            keys.push_back(import_name_key(trim(header)));
        for (const auto& column : format) {
            std::string key = import_name_key(column.name);
            auto found = std::find(keys.begin(), keys.end(), key);
            // Every column of the format gets an entry, even when the source lacks it, so that
            // cell() can tell a missing column from a name that is not in the format. The keys are
            // views of the format's names, which must outlive this object.
            m_positions.emplace(column.name, found == keys.end()
                                                 ? std::nullopt
                                                 : std::optional<std::size_t>(found - keys.begin()));
            if (column.required && found == keys.end())
                m_missing += (m_missing.empty() ? "" : ", ") + std::string(column.name);
        }
    }

    // "Missing required columns: Date, Hours", or empty when every required column is there.
    std::string missing_message() const {
        return m_missing.empty() ? std::string() : "Missing required columns: " + m_missing;
    }

    // The trimmed field of `row` in the named column; empty when the column is missing or the row
    // shorter.
    std::string cell(const std::vector<std::string>& row, std::string_view name) const {
        // at() throws for a name outside the format, so a check may only ask for columns of the
        // table it was started with.
        auto position = m_positions.at(name);
        // A row may end early when its last fields are empty; those fields then read as blank.
        if (!position || *position >= row.size())
            return {};
        return trim(row[*position]);
    }

  private:
    std::map<std::string_view, std::optional<std::size_t>> m_positions;
    std::string m_missing;
};

// A check that failed: the row's message.
struct RowError {
    std::string message;
};

// Runs `check` over every row of the source; each answers the record it built, nothing for a row left
// out, or the message of its first failing check.
template <typename Check>
ImportCheck check_rows(std::span<const CsvColumn> format, const ImportSource& source, Check&& check) {
    ImportCheck result;
    SourceColumns columns(format, source.headers);
    // Without its required columns no row can be judged, so the answer is this one message, with
    // no row number, and no row is checked.
    if (std::string missing = columns.missing_message(); !missing.empty()) {
        result.errors.push_back(std::move(missing));
        return result;
    }
    result.valid.reserve(source.rows.size());
    // Rows are checked one after the other in file order. validate_clients relies on that to find
    // a name that came earlier in the same file.
    for (std::size_t i = 0; i < source.rows.size(); ++i) {
        auto outcome = check(columns, source.rows[i]);
        // Rows are numbered as a spreadsheet shows them: the headers are row 1, so index 0 is
        // reported as row 2.
        if (auto* error = std::get_if<RowError>(&outcome))
            result.errors.push_back("Row " + std::to_string(i + 2) + ": " + error->message);
        else if (auto* record = std::get_if<Json>(&outcome))
            result.valid.push_back(std::move(*record));
        else
            ++result.skipped;
    }
    return result;
}

// The outcome for a row that is neither imported nor an error. Of the four checks, only the one
// for clients answers it.
struct Skipped {};
using RowOutcome = std::variant<Json, RowError, Skipped>;

std::string in_quotes(const std::string& text) {
    return "\"" + text + "\"";
}

std::string invalid_date_message(const std::string& text) {
    return "Invalid date " + in_quotes(text) + " — use YYYY-MM-DD";
}

std::string amount_limit_message(std::string_view what) {
    return std::string(what) + " must be no more than " + format_money(largest_amount_in_pence);
}

// Both times are the same instant, and since the caller passes it in, all records of one check
// share it.
Json stamped(Json record, Instant now) {
    record["createdAt"] = instant_value(now);
    record["updatedAt"] = instant_value(now);
    return record;
}

// The date, client and description every entry starts with, checked in the screen's order after
// the amount column's emptiness.
struct EntryStart {
    // client_id is the id found for the name in the file, since records refer to clients by id.
    Instant day;
    std::string client_id;
    std::string description;
};

// Answers the first problem only. Blank fields come before unreadable ones, so a row with a
// malformed date and no description is told about the description.
std::variant<EntryStart, RowError> entry_start(const SourceColumns& columns,
                                               const std::vector<std::string>& row,
                                               const ClientNameLookup& clients,
                                               std::string_view amount_column) {
    std::string date = columns.cell(row, "Date");
    std::string client = columns.cell(row, "Client");
    std::string description = columns.cell(row, "Description");
    if (date.empty())
        return RowError{"Date is required"};
    if (client.empty())
        return RowError{"Client is required"};
    if (description.empty())
        return RowError{"Description is required"};
    if (columns.cell(row, amount_column).empty())
        return RowError{std::string(amount_column) + " is required"};
    // Of the two tables that come here, only time entries have a rate. The test on the column name
    // must stay first: asking for the rate of a mileage row would throw, as its format has no such
    // column.
    if (amount_column == "Hours" && columns.cell(row, "Rate (£)").empty())
        return RowError{"Rate (£) is required"};
    auto day = read_import_date(date);
    if (!day)
        return RowError{invalid_date_message(date)};
    // The lookup is keyed by import_name_key, so "ACME LTD" in the file finds the client "Acme
    // Ltd".
    auto found = clients.find(import_name_key(client));
    if (found == clients.end())
        return RowError{"Unknown client " + in_quotes(client)};
    return EntryStart{*day, found->second, std::move(description)};
}

// Holds what time and mileage entries have in common; the callers add the amount, the description
// and the notes.
Json entry_record(const EntryStart& start) {
    Json record = Json::object();
    // A new id each time, so importing the same file again adds its entries again. Only clients
    // are recognised as already there.
    record["id"] = new_uuid();
    record["clientId"] = start.client_id;
    record["date"] = instant_value(start.day);
    return record;
}

} // namespace

// ---- Kinds

std::string_view import_kind_key(ImportKind kind) {
    switch (kind) {
    case ImportKind::clients:
        return "clients";
    case ImportKind::time:
        return "time";
    case ImportKind::mileage:
        return "mileage";
    case ImportKind::expenses:
        return "expenses";
    }
    // Reached only for a value the switch does not list. The functions below fall back to clients
    // too, so their answers still belong together.
    return "clients";
}

// Searches with import_kind_key, so the two stay each other's inverse when a kind is added. The
// match is exact: "Time" finds nothing.
std::optional<ImportKind> import_kind_named(std::string_view key) {
    for (ImportKind kind : import_kinds)
        if (import_kind_key(kind) == key)
            return kind;
    return std::nullopt;
}

// import_records and import_button_label also use these names, in lower case.
std::string_view import_kind_display_name(ImportKind kind) {
    switch (kind) {
    case ImportKind::clients:
        return "Clients";
    case ImportKind::time:
        return "Time Entries";
    case ImportKind::mileage:
        return "Mileage";
    case ImportKind::expenses:
        return "Expenses";
    }
    return "Clients";
}

// The table's name can differ from the kind's key: "time" is stored in timeEntries.
std::string_view import_kind_table(ImportKind kind) {
    switch (kind) {
    case ImportKind::clients:
        return "clients";
    case ImportKind::time:
        return "timeEntries";
    case ImportKind::mileage:
        return "mileageEntries";
    case ImportKind::expenses:
        return "expenses";
    }
    return "clients";
}

std::span<const CsvColumn> import_columns(ImportKind kind) {
    switch (kind) {
    case ImportKind::clients:
        return client_columns;
    case ImportKind::time:
        return time_entry_columns;
    case ImportKind::mileage:
        return mileage_columns;
    case ImportKind::expenses:
        return expense_columns;
    }
    return client_columns;
}

// The result is for comparing, not for showing. Accents are kept, so "ÉCLAIR" becomes "éclair" and
// does not match "Eclair". Spaces are kept as well, so trimming is left to the caller.
std::string import_name_key(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        // A name can end in the middle of a sequence; the limit keeps the step inside the text.
        std::size_t length = std::min(utf8_length(static_cast<unsigned char>(name[at])), name.size() - at);
        // Plain ASCII is the usual case and skips the decoding. Stray bytes also come this way and
        // are copied unchanged.
        if (length == 1) {
            char c = name[at];
            key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        } else {
            append_utf8(key, lower_case(decode(name.substr(at, length))));
        }
        at += length;
    }
    return key;
}

ClientNameLookup client_name_lookup(Store& store) {
    // Maps each client's compared name to its id, which is what turns a name in the file into a
    // record's clientId.
    return store.read({"clients"}, [](Transaction& transaction) {
        ClientNameLookup lookup;
        for (const auto& client : transaction.ordered("clients", "name", Order::ascending))
            lookup.emplace(import_name_key(text_member(client, "name")), text_member(client, "id"));
        return lookup;
    });
}

// ---- The checks

ImportCheck validate_clients(const ImportSource& source, std::set<std::string> existing_names, Instant now) {
    // existing_names must hold names as import_name_key gives them. It is this function's own
    // copy, which the check adds to as it goes, so the caller's set does not change.
    return check_rows(
        client_columns, source, [&](const SourceColumns& columns, const auto& row) -> RowOutcome {
            auto cell = [&](std::string_view name) { return columns.cell(row, name); };
            std::string name = cell("Name");
            if (name.empty())
                return RowError{"Name is required"};
            std::string key = import_name_key(name);
            // Comes before the other checks, so a client that already exists is skipped even when
            // the rest of its row is incomplete.
            if (existing_names.contains(key))
                return Skipped{};
            for (auto required : {"Address Line 1"sv, "Town"sv, "Postcode"sv})
                if (cell(required).empty())
                    return RowError{std::string(required) + " is required"};
            std::string rate_description = cell("Rate 1 Description");
            std::string rate = clean_number(cell("Rate 1 (£)"));
            // A cell that holds nothing once cleaned counts as blank, so it gets this message and
            // not the one about an invalid number.
            if (rate_description.empty() || rate.empty())
                return RowError{"Rate 1 Description and Rate 1 (£) are required"};
            // Amounts are kept in pence: 50.00 becomes 5000.
            auto pence = parse_pounds(rate);
            if (!pence)
                return RowError{"Rate 1 (£) is not a valid number"};
            if (!is_within_amount_limit(*pence))
                return RowError{amount_limit_message("Rate 1 (£)")};

            Json rates = Json::array();
            rates.push_back(
                Json{{"id", new_uuid()}, {"description", rate_description}, {"rateInPence", *pence}});
            std::string second_description = cell("Rate 2 Description");
            std::string second_rate = clean_number(cell("Rate 2 (£)"));
            // The second rate is optional and needs both halves. With a description but no amount,
            // the client gets just the first rate and the row still counts as valid.
            if (!second_description.empty() && !second_rate.empty()) {
                auto second_pence = parse_pounds(second_rate);
                if (!second_pence)
                    return RowError{"Rate 2 (£) is not a valid number"};
                if (!is_within_amount_limit(*second_pence))
                    return RowError{amount_limit_message("Rate 2 (£)")};
                rates.push_back(Json{
                    {"id", new_uuid()}, {"description", second_description}, {"rateInPence", *second_pence}});
            }

            Json client = Json::object();
            client["id"] = new_uuid();
            client["name"] = name;
            // Stays an empty list when the row names no contact, so the member is there either
            // way.
            client["contacts"] = Json::array();
            std::string contact_name = cell("Contact Name");
            std::string email = cell("Email");
            // Either field is enough: an email alone gives a contact whose name is empty.
            if (!contact_name.empty() || !email.empty()) {
                Json contact = Json::object();
                contact["id"] = new_uuid();
                contact["name"] = contact_name;
                set_optional_text(contact, "email", email);
                // The file has no column for the role, so each imported contact gets this one.
                contact["role"] = "Billing";
                client["contacts"].push_back(std::move(contact));
            }
            set_optional_text(client, "phone", cell("Phone"));
            client["hourlyRates"] = std::move(rates);
            Json address = Json::object();
            address["line1"] = cell("Address Line 1");
            set_optional_text(address, "line2", cell("Address Line 2"));
            address["town"] = cell("Town");
            set_optional_text(address, "county", cell("County"));
            address["postcode"] = cell("Postcode");
            std::string country = cell("Country");
            // Covers a blank cell and a missing column alike, as cell() answers empty for both.
            address["country"] = country.empty() ? "United Kingdom" : country;
            client["address"] = std::move(address);
            set_optional_text(client, "notes", cell("Notes"));
            // Only a row that passed every check claims its name. If "Acme" fails on one row and
            // is complete on a later one, the later row is imported; a third "Acme" is then
            // skipped. The key is moved from here, so nothing may use it afterwards.
            existing_names.insert(std::move(key));
            return stamped(std::move(client), now);
        });
}

ImportCheck validate_time_entries(const ImportSource& source, const ClientNameLookup& clients, Instant now) {
    return check_rows(time_entry_columns, source,
                      [&](const SourceColumns& columns, const auto& row) -> RowOutcome {
                          auto start = entry_start(columns, row, clients, "Hours");
                          if (auto* error = std::get_if<RowError>(&start))
                              return std::move(*error);
                          // Refers into `start`, and the description is moved out of it further
                          // down, so `start` has to stay in place until the record is built.
                          auto& entry = std::get<EntryStart>(start);

                          // Hours that come to no whole minute would store an entry of 0 minutes.
                          auto hours = parse_leading_number(clean_number(columns.cell(row, "Hours")));
                          // 0.005 hours is 0.3 minutes and rounds to 0, so it is refused; 0.01
                          // hours is 0.6 and becomes 1 minute. Writing !(x > 0) instead of x <= 0
                          // also catches a value that is not a number.
                          if (!hours || !(*hours > 0) || round_half_up(*hours * 60) < 1)
                              return RowError{"Hours must be a positive number"};
                          if (*hours > static_cast<double>(largest_entry_hours))
                              return RowError{std::string(duration_limit_message)};
                          std::string rate_text = clean_number(columns.cell(row, "Rate (£)"));
                          auto rate = parse_leading_number(rate_text);
                          // A rate of 0 is allowed, for work that is not charged. Testing the
                          // number here first means that what fails below is reported as too
                          // large, not as malformed.
                          if (!rate || *rate < 0)
                              return RowError{"Rate must be a non-negative number"};
                          auto pence = parse_pounds(rate_text);
                          if (!pence || *pence > largest_amount_in_pence)
                              return RowError{amount_limit_message("Rate")};

                          Json record = entry_record(entry);
                          // The same rounding as in the test above, so what passed there cannot be
                          // stored as 0: 1.5 hours gives 90.
                          record["minutes"] = static_cast<std::int64_t>(round_half_up(*hours * 60));
                          record["description"] = std::move(entry.description);
                          record["rateInPence"] = *pence;
                          set_optional_text(record, "notes", columns.cell(row, "Notes"));
                          return stamped(std::move(record), now);
                      });
}

ImportCheck validate_mileage_entries(const ImportSource& source, const ClientNameLookup& clients,
                                     Instant now) {
    return check_rows(mileage_columns, source,
                      [&](const SourceColumns& columns, const auto& row) -> RowOutcome {
                          auto start = entry_start(columns, row, clients, "Miles");
                          if (auto* error = std::get_if<RowError>(&start))
                              return std::move(*error);
                          auto& entry = std::get<EntryStart>(start);

                          // Gives a plain number and not an optional, so one comparison with 0
                          // decides whether the cell is usable.
                          std::int64_t miles = parse_whole_number(clean_number(columns.cell(row, "Miles")));
                          if (miles <= 0)
                              return RowError{"Miles must be a positive integer"};
                          if (miles > largest_entry_miles)
                              return RowError{std::string(miles_limit_message)};

                          Json record = entry_record(entry);
                          record["miles"] = miles;
                          record["description"] = std::move(entry.description);
                          set_optional_text(record, "notes", columns.cell(row, "Notes"));
                          return stamped(std::move(record), now);
                      });
}

// Does without entry_start, because an expense has no client to look up. That is also why this
// check needs nothing from the store.
ImportCheck validate_expenses(const ImportSource& source, Instant now) {
    return check_rows(expense_columns, source,
                      [&](const SourceColumns& columns, const auto& row) -> RowOutcome {
                          std::string date = columns.cell(row, "Date");
                          std::string amount = columns.cell(row, "Amount (£)");
                          std::string category = columns.cell(row, "Category");
                          std::string description = columns.cell(row, "Description");
                          // Blank fields are reported before any value is read, in the order of
                          // the file's columns.
                          if (date.empty())
                              return RowError{"Date is required"};
                          if (amount.empty())
                              return RowError{"Amount is required"};
                          if (category.empty())
                              return RowError{"Category is required"};
                          if (description.empty())
                              return RowError{"Description is required"};
                          auto day = read_import_date(date);
                          if (!day)
                              return RowError{invalid_date_message(date)};
                          // An amount that comes to 0 pence is no expense, like one of 0 or less.
                          std::string amount_text = clean_number(amount);
                          auto pounds = parse_leading_number(amount_text);
                          auto pence = parse_pounds(amount_text);
                          // Two ways to be refused: the number itself is not above 0, or it is but
                          // comes to 0 pence. A missing pence value is left for the next test,
                          // which reports it as over the limit.
                          if (!pounds || !(*pounds > 0) || (pence && *pence <= 0))
                              return RowError{"Amount must be a positive number"};
                          if (!pence || *pence > largest_amount_in_pence)
                              return RowError{amount_limit_message("Amount")};
                          // Takes the box number or the label, and the record stores what the
                          // lookup answers, not the text from the file.
                          auto box = expense_category_named(category);
                          if (!box)
                              return RowError{"Unknown category " + in_quotes(category) +
                                              " — use box number (11–19) or label"};

                          Json record = Json::object();
                          record["id"] = new_uuid();
                          record["date"] = instant_value(*day);
                          record["amountInPence"] = *pence;
                          record["category"] = *box;
                          record["description"] = std::move(description);
                          set_optional_text(record, "notes", columns.cell(row, "Notes"));
                          return stamped(std::move(record), now);
                      });
}

ImportCheck validate_import(Store& store, ImportKind kind, const ImportSource& source, Instant now) {
    // Leaves before the clients are read, as expenses do not need them.
    if (kind == ImportKind::expenses)
        return validate_expenses(source, now);
    ClientNameLookup clients = client_name_lookup(store);
    if (kind == ImportKind::clients) {
        // The lookup's keys are already in the compared form, which is what validate_clients
        // expects.
        std::set<std::string> names;
        for (const auto& [name, id] : clients)
            names.insert(name);
        return validate_clients(source, std::move(names), now);
    }
    if (kind == ImportKind::time)
        return validate_time_entries(source, clients, now);
    // Mileage is the one kind left at this point.
    return validate_mileage_entries(source, clients, now);
}

// ---- Importing

namespace {

// The financial-year labels of the records' dates, each once, in the order first met, that are
// closed.
std::vector<std::string> closed_years_among(Transaction& transaction, const std::vector<Json>& records) {
    // Read within the transaction, so the years are worked out with the year start in force when
    // the records are written.
    FinancialYearStart start = financial_year_start(transaction);
    // Many rows share a day, so each day's label is worked out once.
    std::unordered_map<Instant, std::string> label_of_day;
    // The vector keeps the order for the message, while `seen` keeps out repeats.
    std::vector<std::string> labels;
    std::unordered_set<std::string> seen;
    for (const auto& record : records) {
        auto day = instant_member(record, "date");
        if (!day)
            continue;
        // Adds an empty label when the day is new, and only then is it filled in. Three rows on
        // two days of the same year take two calculations and leave one label.
        auto [known, added] = label_of_day.try_emplace(*day);
        if (added)
            known->second = financial_year_of(*day, start).label;
        if (seen.insert(known->second).second)
            labels.push_back(known->second);
    }
    std::vector<std::string> closed;
    // One read for each year, however many records fall in it.
    for (const auto& label : labels)
        if (transaction.get("closedYears", label))
            closed.push_back(label);
    return closed;
}

// Entries name their client by id; a client deleted since the check would leave them orphaned.
void require_clients(Transaction& transaction, const std::vector<Json>& records) {
    std::unordered_set<std::string> checked;
    for (const auto& record : records) {
        std::string id = text_member(record, "clientId");
        // A client is looked up once, even when hundreds of rows name it.
        if (!checked.insert(id).second)
            continue;
        if (!transaction.get("clients", id))
            throw Failure("A client the file names no longer exists. Choose the file again.",
                          FailureKind::invalid);
    }
}

// For use inside a sentence: "Time Entries" becomes "time entries".
std::string lower_display_name(ImportKind kind) {
    return import_name_key(import_kind_display_name(kind));
}

} // namespace

std::string import_records(Store& store, ImportKind kind, const std::vector<Json>& records) {
    std::string_view table = import_kind_table(kind);
    // The checks and the inserts share one transaction, so no year can be closed and no client
    // deleted between them. Both checks come before the first insert, so a refusal is thrown
    // before any record has been added. The list must name every table the checks read as well as
    // the one written to.
    store.write({"companyProfile", "closedYears", "clients", table}, [&](Transaction& transaction) {
        // Clients carry no date, so closed years do not concern them.
        if (kind != ImportKind::clients) {
            auto closed = closed_years_among(transaction, records);
            if (!closed.empty())
                throw Failure(closed_years_import_message(closed), FailureKind::invalid);
        }
        // Only these two kinds hold a clientId.
        if (kind == ImportKind::time || kind == ImportKind::mileage)
            require_clients(transaction, records);
        BulkInsert insert(transaction, table);
        for (const auto& record : records)
            insert.add(record);
    });
    // Twelve time entries give "Imported 12 time entries".
    return "Imported " + std::to_string(records.size()) + " " + lower_display_name(kind);
}

// Worded like the message import_records returns, so the button and the result match: "Import 12
// expenses".
std::string import_button_label(ImportKind kind, std::int64_t count) {
    return "Import " + std::to_string(count) + " " + lower_display_name(kind);
}

} // namespace brindle
