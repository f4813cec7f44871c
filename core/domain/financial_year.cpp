/*
 * Works out financial years from a configurable start day and keeps the record of which are
 * closed. A year is a label such as "2025/26" with the local midnights that begin its first and
 * last day; year_starting() builds each one, so label and dates agree. Closed years are stored
 * under their label, and a date is looked up by finding its year from the start in the company
 * profile and then that year's record. Other functions word the captions and the refusals shown
 * for closed years.
 */
#include "core/domain/financial_year.h"

#include "core/format/calendar.h"
#include "core/store/record_members.h"
#include "core/store/store.h"

#include <charconv>

namespace brindle {

namespace {

constexpr int first_box = 11;
constexpr int last_box = 19;

// `to` is the midnight at which the last day begins, not the end of the year; use
// end_of_financial_year() for a limit that takes in that day.
FinancialYear year_starting(int start_year, FinancialYearStart start) {
    FinancialYear year;
    // The last two digits of the year it ends in, for every year (999/00, 9999/00).
    int end = ((start_year + 1) % 100 + 100) % 100;
    // The zero keeps two digits after the slash: 2008 gives "2008/09".
    year.label = std::to_string(start_year) + "/" + (end < 10 ? "0" : "") + std::to_string(end);
    year.from = local_midnight(start_year, start.month, start.day);
    // Day 0 rolls back to the last day of the month before, 29 February included.
    year.to = local_midnight(start_year + 1, start.month, start.day - 1);
    return year;
}

// Read in local time, as `from` is a local midnight and its UTC date can be the day before.
int start_year_of(const FinancialYear& year) {
    return local_time(year.from).year;
}

std::string dated_caption(const std::string& prefix, const FinancialYear& year) {
    return prefix + year.label + " (" + format_date(year.from, "d MMM yyyy") + " – " +
           format_date(year.to, "d MMM yyyy") + ")";
}

// A whole number member within [low, high]; a fraction counts as no value.
std::optional<int> integer_in(const Json& object, const char* name, int low, int high) {
    // The order of the tests matters: at() is reached only when the member has a value, and the
    // cast only when the value is within the range.
    auto value = optional_integer_member(object, name);
    if (!value || !object.at(name).is_number_integer() || *value < low || *value > high)
        return std::nullopt;
    return static_cast<int>(*value);
}

// Writes all nine boxes, with 0 for one the snapshot lacks, under text keys because JSON has no
// others. snapshot_of() reads the same names back, so change the two together.
Json snapshot_json(const YearSnapshot& snapshot) {
    Json boxes = Json::object();
    for (int box = first_box; box <= last_box; ++box) {
        auto found = snapshot.expenses.find(box);
        boxes[std::to_string(box)] = found == snapshot.expenses.end() ? 0 : found->second;
    }
    return Json{{"turnover", snapshot.turnover},
                {"expenses", std::move(boxes)},
                {"totalExpenses", snapshot.total_expenses},
                {"netProfit", snapshot.net_profit}};
}

YearSnapshot snapshot_of(const Json& stored) {
    YearSnapshot snapshot;
    if (!stored.is_object())
        return snapshot;
    snapshot.turnover = integer_member(stored, "turnover");
    const Json* boxes = object_member(stored, "expenses");
    for (int box = first_box; box <= last_box; ++box)
        snapshot.expenses[box] = boxes ? integer_member(*boxes, std::to_string(box)) : 0;
    snapshot.total_expenses = integer_member(stored, "totalExpenses");
    snapshot.net_profit = integer_member(stored, "netProfit");
    return snapshot;
}

} // namespace

// With a start of 6 April, 5 April 2026 falls in 2025/26 and 6 April 2026 in 2026/27. The time of
// day plays no part, only the local date.
FinancialYear financial_year_of(Instant date, FinancialYearStart start) {
    LocalTime day = local_time(date);
    bool on_or_after_start = day.month > start.month || (day.month == start.month && day.day >= start.day);
    return year_starting(on_or_after_start ? day.year : day.year - 1, start);
}

// Oldest first, from the year that holds `first` to the one that holds `last`. A year that begins
// exactly at `last` is included; the list is empty when `last` comes before the year of `first`
// begins.
std::vector<FinancialYear> financial_years_between(Instant first, Instant last, FinancialYearStart start) {
    std::vector<FinancialYear> years;
    for (FinancialYear year = financial_year_of(first, start); year.from <= last;
         year = year_starting(start_year_of(year) + 1, start))
        years.push_back(year);
    return years;
}

FinancialYear previous_financial_year(const FinancialYear& year, FinancialYearStart start) {
    return year_starting(start_year_of(year) - 1, start);
}

// The first instant after the year. It is built from the calendar, not by adding 24 hours, because
// a day on which the clocks change is shorter or longer. For a last day of 31 March, day 32 rolls
// over to 1 April.
Instant end_of_financial_year(const FinancialYear& year) {
    LocalTime last = local_time(year.to);
    return local_midnight(last.year, last.month, last.day + 1);
}

std::optional<FinancialYear> financial_year_labelled(std::string_view label, FinancialYearStart start) {
    auto slash = label.find('/');
    if (slash == std::string_view::npos || slash == 0)
        return std::nullopt;
    int start_year = 0;
    auto [end, error] = std::from_chars(label.data(), label.data() + slash, start_year);
    if (error != std::errc() || end != label.data() + slash || start_year < 1 || start_year > 9999)
        return std::nullopt;
    // Building the year anew and comparing labels refuses any other spelling: "2025/27",
    // "2025/2026" and "02025/26" all start with a readable 2025 but differ from "2025/26".
    FinancialYear year = financial_year_of(local_midnight(start_year, start.month, start.day), start);
    if (year.label != label)
        return std::nullopt;
    return year;
}

// The end is exclusive, so every hour of the last day still counts.
bool is_in_financial_year(Instant date, const FinancialYear& year) {
    return date >= year.from && date < end_of_financial_year(year);
}

// False throughout the last day and true from the midnight after it: a year to 5 April 2026 has
// ended from 6 April 00:00.
bool has_financial_year_ended(const FinancialYear& year, Instant now) {
    return start_of_local_day(now) > year.to;
}

std::string financial_year_caption(const FinancialYear& year) {
    return dated_caption("Financial Year ", year);
}

std::string financial_year_heading(const FinancialYear& year) {
    return "Financial Year " + year.label;
}

std::string financial_year_short_caption(const FinancialYear& year) {
    return "FY " + year.label;
}

bool is_tax_year(const FinancialYear& year) {
    LocalTime first = local_time(year.from);
    return first.month == 4 && first.day == 6;
}

std::string tax_period_caption(const FinancialYear& year) {
    return dated_caption(is_tax_year(year) ? "Tax year " : "Financial year ", year);
}

// Month and day stand or fall together: if either is missing or out of range, the default start is
// used whole. Days stop at 28 so that the start exists in every month of every year.
FinancialYearStart financial_year_start(Transaction& transaction) {
    auto profile = transaction.get("companyProfile", 1);
    const Json* stored = profile ? object_member(*profile, "financialYearStart") : nullptr;
    if (!stored)
        return {};
    auto month = integer_in(*stored, "month", 1, 12);
    auto day = integer_in(*stored, "day", 1, 28);
    if (!month || !day)
        return {};
    return {*month, *day};
}

bool is_date_in_closed_year(Transaction& transaction, Instant date) {
    return closed_year_of(transaction, date).has_value();
}

// The record is found by label alone, and the label depends on the profile's start. 10 May 2025 is
// in 2025/26 with a start of 6 April but in 2024/25 with one of 1 June, so moving the start would
// change which dates a closed label covers.
std::optional<std::string> closed_year_of(Transaction& transaction, Instant date) {
    FinancialYear year = financial_year_of(date, financial_year_start(transaction));
    if (!transaction.get("closedYears", year.label))
        return std::nullopt;
    return year.label;
}

std::vector<std::string> closed_year_labels(Transaction& transaction) {
    std::vector<std::string> labels;
    for (const auto& record : transaction.all("closedYears"))
        labels.push_back(text_member(record, "id"));
    return labels;
}

// Gives "A", "A and B" or "A, B and C", and an empty text for no labels.
std::string joined_year_labels(const std::vector<std::string>& labels) {
    std::string joined;
    for (std::size_t i = 0; i < labels.size(); ++i)
        joined += (i == 0 ? "" : i + 1 == labels.size() ? " and " : ", ") + labels[i];
    return joined;
}

std::string closed_year_paid_void_message(const std::string& label) {
    return "This invoice was paid in " + label +
           ", a closed financial year. Reopen it in Reports before making changes.";
}

// Needs at least one label; the wording turns plural from two.
std::string closed_year_client_deletion_message(const std::vector<std::string>& labels) {
    bool several = labels.size() > 1;
    return "This client has records in the closed financial year" + std::string(several ? "s " : " ") +
           joined_year_labels(labels) + ". Reopen " + (several ? "them" : "it") +
           " in Reports before deleting the client.";
}

std::string closed_year_start_change_message(const std::vector<std::string>& labels) {
    bool several = labels.size() > 1;
    return "The financial year start cannot change while " + joined_year_labels(labels) +
           (several ? " are" : " is") + " closed. Reopen " + (several ? "them" : "it") + " in Reports first.";
}

// Names both tables the lookup reads: the profile for the start of the year and closedYears for
// the record.
bool is_date_in_closed_year(Store& store, Instant date) {
    return store.read({"companyProfile", "closedYears"},
                      [date](Transaction& transaction) { return is_date_in_closed_year(transaction, date); });
}

std::string closed_years_import_message(const std::vector<std::string>& labels) {
    std::string joined;
    for (const auto& label : labels)
        joined += (joined.empty() ? "" : ", ") + label;
    return "Cannot import — entries fall in closed year" + std::string(labels.size() > 1 ? "s" : "") + ": " +
           joined + ". Reopen in Reports first.";
}

std::optional<ClosedYear> get_closed_year(Store& store, const std::string& label) {
    return store.read({"closedYears"},
                      [&label](Transaction& transaction) { return get_closed_year(transaction, label); });
}

// Nothing means that the year is open. A record without a closing time or a snapshot still counts
// as closed, with time 0 and a default snapshot.
std::optional<ClosedYear> get_closed_year(Transaction& transaction, const std::string& label) {
    auto record = transaction.get("closedYears", label);
    if (!record)
        return std::nullopt;
    ClosedYear closed;
    closed.label = label;
    closed.closed_at = instant_member(*record, "closedAt").value_or(0);
    if (const Json* snapshot = object_member(*record, "snapshot"))
        closed.snapshot = snapshot_of(*snapshot);
    return closed;
}

// The label becomes the id that closed_year_of() looks for, so it must be spelt exactly as
// year_starting() writes it.
void close_year(Store& store, const std::string& label, const YearSnapshot& snapshot) {
    store.put("closedYears", Json{{"id", label},
                                  {"closedAt", instant_value(store.clock().now())},
                                  {"snapshot", snapshot_json(snapshot)}});
}

std::optional<ClosedYear> reopen_year(Store& store, const std::string& label) {
    return store.write({"closedYears"}, [&label](Transaction& transaction) {
        // Read before the removal and in the same transaction, so the caller gets the figures of
        // the very record that is deleted.
        auto closed = get_closed_year(transaction, label);
        transaction.remove("closedYears", label);
        return closed;
    });
}

} // namespace brindle
