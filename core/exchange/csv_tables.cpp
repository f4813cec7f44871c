/*
 * Turns records into CSV rows, from two kinds of source. DecodedFields reads a decoded record and
 * StoredFields reads the stored JSON text, both through text, integer and instant, so one row
 * template per table serves either. stored_row tries the stored text first and decodes the record
 * only when StoredFields refuses it. Rows of clients come from decoded records alone, since they
 * need nested contacts, rates and addresses. A StoredRowReader also carries the day texts already
 * formatted, and the functions that take a whole list of entries or expenses share one across its
 * rows.
 */
#include "core/exchange/csv_tables.h"

#include "core/base/text.h"
#include "core/domain/expense_categories.h"
#include "core/format/calendar.h"
#include "core/format/money.h"
#include "core/store/json_text.h"
#include "core/store/record_codec.h"
#include "core/store/record_members.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

namespace brindle {

namespace {

// The members of a decoded record, read by the one set of typed readers.
class DecodedFields {
  public:
    // Keeps a reference, so the record must outlive the reader.
    explicit DecodedFields(const Json& record) : m_record(record) {}
    std::string text(std::string_view name) const { return text_member(m_record, name); }
    std::optional<std::int64_t> integer(std::string_view name) const {
        return optional_integer_member(m_record, name);
    }
    std::optional<Instant> instant(std::string_view name) const { return instant_member(m_record, name); }

  private:
    const Json& m_record;
};

// The top-level members of a record's stored text, found without decoding the rest: each read gives
// what the typed readers give for the decoded record. The stored text is JSON the store wrote (or
// checked) itself.
class StoredFields {
  public:
    // False when the text is not a plain stored record (the wrapped form of a record with a "$types"
    // member of its own, or text not shaped as expected): decode it instead.
    bool read(std::string_view text);

    std::string text(std::string_view name) const;
    std::optional<std::int64_t> integer(std::string_view name) const;
    std::optional<Instant> instant(std::string_view name) const;

  private:
    // Gives the JSON text as it stands, so a string still has its quotes.
    std::optional<std::string_view> value_of(std::string_view name) const;
    // The stored type of a member ("date", "undef", "nan"…), empty when it has none.
    std::string_view type_of(std::string_view name) const;
    bool read_types(std::string_view types);

    std::vector<JsonTextMember> m_members;
    std::vector<JsonTextMember> m_type_members;
    // "$types": the type of each replaced value by its path.
    std::vector<std::pair<std::string_view, std::string_view>> m_types;
};

bool StoredFields::read(std::string_view text) {
    // stored_row reuses the object, and a record without "$types" never reaches read_types, so the
    // types of the record before would otherwise apply to this one.
    m_types.clear();
    if (!read_top_level_members(text, m_members))
        return false;
    for (const auto& member : m_members) {
        if (member.name == "$")
            return false;
        if (member.name == "$types" && !read_types(member.value))
            return false;
    }
    return true;
}

std::optional<std::string_view> StoredFields::value_of(std::string_view name) const {
    // The last of equal names is the one a decoder keeps.
    for (auto member = m_members.rbegin(); member != m_members.rend(); ++member)
        if (member->name == name)
            return member->value;
    return std::nullopt;
}

bool StoredFields::read_types(std::string_view types) {
    // As a decoder does, the last "$types" of a record is the one that counts.
    m_types.clear();
    if (types.front() != '{' || !read_top_level_members(types, m_type_members))
        return false;
    for (const auto& [path, type] : m_type_members) {
        // A type is a plain word in quotes.
        if (path == "$" || path == "$types" || type.size() < 2 || type.front() != '"' ||
            type.find('\\') != std::string_view::npos)
            return false;
        // Takes the quotes off: "date" with its quotes is 6 characters, and substr(1, 4) leaves
        // the bare word. The size check above keeps the length from going below zero.
        m_types.emplace_back(path, type.substr(1, type.size() - 2));
    }
    return true;
}

std::string_view StoredFields::type_of(std::string_view name) const {
    // Paths of top-level members are their names; the names read here hold no '.' or '~' to escape.
    for (auto type = m_types.rbegin(); type != m_types.rend(); ++type)
        if (type->first == name)
            return type->second;
    return {};
}

std::string StoredFields::text(std::string_view name) const {
    auto value = value_of(name);
    // A string with a type in "$types" stands for a value of that type, so it reads as empty, like
    // a number or a missing member.
    if (!value || value->front() != '"' || !type_of(name).empty())
        return {};
    return unquote_json_string(*value);
}

std::optional<double> json_number(std::string_view value) {
    // from_chars also takes words such as inf and nan, which are not JSON numbers, so the first
    // character is checked before.
    if (value.empty() || !(value.front() == '-' || (value.front() >= '0' && value.front() <= '9')))
        return std::nullopt;
    double number = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // A number too large for a double, such as 1e400, becomes an infinity, which integer and
    // instant both refuse with isfinite.
    if (error == std::errc::result_out_of_range)
        return value.front() == '-' ? -HUGE_VAL : HUGE_VAL;
    if (error != std::errc() || end != value.data() + value.size())
        return std::nullopt;
    return number;
}

std::optional<std::int64_t> StoredFields::integer(std::string_view name) const {
    auto value = value_of(name);
    if (!value || !type_of(name).empty())
        return std::nullopt;
    auto number = json_number(*value);
    // 9.0e15 lies below 2^53 (about 9.007e15), so every whole number that passes is exact as a
    // double and fits an int64_t in the cast below.
    if (!number || !std::isfinite(*number) || std::fabs(*number) > 9.0e15)
        return std::nullopt;
    // Plain digits are read again as an integer; a form such as 1.5e3 goes through the double and
    // gives 1500. A fraction is cut toward zero, so 2.7 gives 2.
    if (value->find_first_of(".eE") == std::string_view::npos) {
        std::int64_t whole = 0;
        std::from_chars(value->data(), value->data() + value->size(), whole);
        return whole;
    }
    return static_cast<std::int64_t>(*number);
}

std::optional<Instant> StoredFields::instant(std::string_view name) const {
    auto value = value_of(name);
    if (!value || type_of(name) != "date")
        return std::nullopt;
    // As the codec revives dates: up to 100,000,000 days either side of 1970, else an invalid date.
    auto ms = json_number(*value);
    // The bound is 100,000,000 days of 86,400,000 ms. What fails it counts as no date, and
    // day_field then leaves the field empty.
    if (!ms || !std::isfinite(*ms) || std::fabs(*ms) > 8.64e15)
        return std::nullopt;
    return static_cast<Instant>(*ms);
}

std::string pounds_or_empty(std::optional<std::int64_t> pence) {
    // Absent and zero differ: no amount gives an empty field, while 0 pence gives 0.00.
    return pence ? pounds_text(*pence) : std::string();
}

std::string client_name(const ClientNames& names, const std::string& id) {
    auto found = names.find(id);
    return found == names.end() ? std::string() : found->second;
}

template <typename Fields> std::string day_field(const Fields& fields, StoredRowReader& days) {
    auto day = fields.instant("date");
    return day ? days.day_text(*day) : std::string();
}

// The values must stand in the order of the table's columns, because only position ties a value to
// its header. For 90 minutes at 6000 pence the fourth and fifth are 1.50 and 60.00.
template <typename Fields>
CsvRow make_time_entry_row(const Fields& entry, const ClientNames& names, StoredRowReader& days) {
    auto minutes = entry.integer("minutes");
    return {day_field(entry, days),
            client_name(names, entry.text("clientId")),
            entry.text("description"),
            minutes ? hours_text(*minutes) : std::string(),
            pounds_or_empty(entry.integer("rateInPence")),
            entry.text("notes")};
}

template <typename Fields>
CsvRow make_mileage_entry_row(const Fields& entry, const ClientNames& names, StoredRowReader& days) {
    auto miles = entry.integer("miles");
    return {day_field(entry, days), client_name(names, entry.text("clientId")), entry.text("description"),
            miles ? std::to_string(*miles) : std::string(), entry.text("notes")};
}

template <typename Fields> CsvRow make_expense_row(const Fields& expense, StoredRowReader& days) {
    auto box = expense.integer("category");
    std::string category;
    // No category leaves the field empty, a box with a label such as 12 gives that label, and
    // another number such as 42 gives the unfiled label. The range is tested before the cast,
    // since 4294967308 cut to 32 bits would be 12 and pass for a real box.
    if (box)
        category = *box >= INT_MIN && *box <= INT_MAX && is_expense_category(static_cast<int>(*box))
                       ? expense_category_label(static_cast<int>(*box))
                       : unfiled_expense_file_label;
    return {day_field(expense, days), pounds_or_empty(expense.integer("amountInPence")), std::move(category),
            expense.text("description"), expense.text("notes")};
}

// Reads a stored record through `make` from its top-level members, or, when its text is not the plain
// stored form, from the decoded record.
template <typename Make> CsvRow stored_row(std::string_view stored, Make make) {
    thread_local StoredFields fields; // keeps its lists' memory from row to row
    if (fields.read(stored))
        return make(fields);
    // DecodedFields refers to the record, so it needs a name that lives until make returns.
    Json record = decode_record(Json::parse(stored));
    return make(DecodedFields(record));
}

} // namespace

ClientNames client_names(const std::vector<Json>& clients) {
    ClientNames names;
    // emplace keeps the first name when two clients share an id.
    for (const auto& client : clients)
        names.emplace(text_member(client, "id"), text_member(client, "name"));
    return names;
}

CsvRow client_row(const Json& client) {
    auto contacts = objects_in(client, "contacts");
    auto rates = objects_in(client, "hourlyRates");
    const Json* address = object_member(client, "address");
    // An empty object takes the place of a missing contact or address, so the reads below need no
    // checks and give empty fields.
    static const Json no_object = Json::object();
    const Json& contact = contacts.empty() ? no_object : *contacts[0];
    const Json& place = address ? *address : no_object;
    auto rate = [&](std::size_t index, std::string_view member) {
        // With one rate, index 1 is past the end and both of its columns stay empty; a third rate
        // is never asked for.
        if (index >= rates.size())
            return std::string();
        if (member == "description")
            return text_member(*rates[index], member);
        return pounds_or_empty(optional_integer_member(*rates[index], member));
    };
    return {text_member(client, "name"),   text_member(contact, "name"), text_member(contact, "email"),
            text_member(client, "phone"),  text_member(place, "line1"),  text_member(place, "line2"),
            text_member(place, "town"),    text_member(place, "county"), text_member(place, "postcode"),
            text_member(place, "country"), rate(0, "description"),       rate(0, "rateInPence"),
            rate(1, "description"),        rate(1, "rateInPence"),       text_member(client, "notes")};
}

CsvRow time_entry_row(const Json& entry, const ClientNames& names) {
    // Used only for its day texts. A fresh one per call shares nothing between rows;
    // time_entries_to_rows keeps one for its whole list instead.
    StoredRowReader days;
    return make_time_entry_row(DecodedFields(entry), names, days);
}

CsvRow mileage_entry_row(const Json& entry, const ClientNames& names) {
    StoredRowReader days;
    return make_mileage_entry_row(DecodedFields(entry), names, days);
}

CsvRow expense_row(const Json& expense) {
    StoredRowReader days;
    return make_expense_row(DecodedFields(expense), days);
}

const std::string& StoredRowReader::day_text(Instant day) {
    // try_emplace puts in an empty text and reports whether the key was new, so each instant is
    // formatted once. The key is the exact instant, so two times on one day make two entries. The
    // returned reference stays good when more are added, because unordered_map does not move its
    // elements.
    auto [found, added] = m_days.try_emplace(day);
    if (added)
        found->second = format_date(day, "yyyy-MM-dd");
    return found->second;
}

CsvRow StoredRowReader::time_entry(std::string_view stored, const ClientNames& names) {
    // The lambda takes auto because stored_row calls it with StoredFields or, after the fallback,
    // with DecodedFields.
    return stored_row(stored, [&](const auto& fields) { return make_time_entry_row(fields, names, *this); });
}

CsvRow StoredRowReader::mileage_entry(std::string_view stored, const ClientNames& names) {
    return stored_row(stored,
                      [&](const auto& fields) { return make_mileage_entry_row(fields, names, *this); });
}

CsvRow StoredRowReader::expense(std::string_view stored) {
    return stored_row(stored, [&](const auto& fields) { return make_expense_row(fields, *this); });
}

std::vector<CsvRow> clients_to_rows(const std::vector<Json>& clients) {
    std::vector<CsvRow> rows;
    rows.reserve(clients.size());
    for (const auto& client : clients)
        rows.push_back(client_row(client));
    return rows;
}

std::vector<CsvRow> time_entries_to_rows(const std::vector<Json>& entries, const ClientNames& names) {
    // One reader for the whole list, so entries with the same date format it once.
    StoredRowReader days;
    std::vector<CsvRow> rows;
    rows.reserve(entries.size());
    for (const auto& entry : entries)
        rows.push_back(make_time_entry_row(DecodedFields(entry), names, days));
    return rows;
}

std::vector<CsvRow> mileage_entries_to_rows(const std::vector<Json>& entries, const ClientNames& names) {
    StoredRowReader days;
    std::vector<CsvRow> rows;
    rows.reserve(entries.size());
    for (const auto& entry : entries)
        rows.push_back(make_mileage_entry_row(DecodedFields(entry), names, days));
    return rows;
}

std::vector<CsvRow> expenses_to_rows(const std::vector<Json>& expenses) {
    // Shares the formatted days between rows, which keep the order of the expenses given.
    StoredRowReader days;
    std::vector<CsvRow> rows;
    rows.reserve(expenses.size());
    for (const auto& expense : expenses)
        rows.push_back(make_expense_row(DecodedFields(expense), days));
    return rows;
}

} // namespace brindle
