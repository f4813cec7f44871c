/*
 * Builds two read-only JSON views of expenses: the recent ones grouped by day, and a filtered
 * history with count, total and paging. Each view makes its queries inside one store.read call and
 * selects in two steps: dated expenses newest first, then undated ones for whatever room the limit
 * leaves. The records found go through row, which turns them into display text. The history turns
 * its filters into conditions before the transaction starts, so an unreadable filter fails without
 * a query.
 */
#include "core/domain/expense_views.h"

#include "core/base/failure.h"
#include "core/domain/expense_categories.h"
#include "core/format/calendar.h"
#include "core/format/group_by_day.h"
#include "core/format/money.h"
#include "core/store/record_members.h"
#include "core/store/store.h"

#include <algorithm>
#include <charconv>

namespace brindle {

namespace {

constexpr std::string_view table = "expenses";
constexpr std::int64_t home_size = 50;

// Newest first; on one day the larger id first. The receipt stays in the store: no row shows it.
Query newest_first(std::vector<Condition> where) {
    Query query;
    query.where = std::move(where);
    query.order_by = "date";
    query.order = Order::descending;
    query.ties = Order::descending;
    query.omit = {"receiptDataUrl"};
    return query;
}

// An expense without a date gets instant 0, so that all undated ones fall on the same day when
// they are grouped.
Instant date_of(const Json& expense) {
    return instant_member(expense, "date").value_or(0);
}

// A missing category is looked up as 0, which is not in the table and so gives "Other", the same
// label as an unknown number.
std::string category_label(const Json& expense) {
    auto box = optional_integer_member(expense, "category");
    return std::string(expense_category_label(box ? static_cast<int>(*box) : 0));
}

// Home rows stand under a day heading and show the category alone; the history is a flat list, so
// its rows carry the date as well.
enum class Detail { category, date_and_category };

Json row(const Json& expense, Detail detail) {
    std::string line = category_label(expense);
    if (detail == Detail::date_and_category) {
        auto date = instant_member(expense, "date");
        line = (date ? format_date(*date, "d MMM yyyy") : std::string("No date")) + " · " + line;
    }
    Json row = Json::object();
    row["id"] = text_member(expense, "id");
    row["description"] = text_member(expense, "description");
    row["detail"] = std::move(line);
    row["amount"] = format_money(integer_member(expense, "amountInPence"));
    return row;
}

Money total_of(const std::vector<Json>& expenses) {
    Money total = 0;
    for (const auto& expense : expenses)
        total += integer_member(expense, "amountInPence");
    return total;
}

// Turns each filled filter into one condition and skips the empty ones, so no filters means an
// empty list that matches everything. The first filter that cannot be read throws.
std::vector<Condition> conditions(const ExpenseHistoryFilters& filters) {
    std::vector<Condition> where;
    if (!filters.from.empty()) {
        auto from = parse_day(filters.from);
        if (!from)
            throw Failure("The From date must be a date written as yyyy-MM-dd.");
        where.push_back(Condition::at_least("date", instant_value(*from)));
    }
    if (!filters.to.empty()) {
        auto to = parse_day(filters.to);
        if (!to)
            throw Failure("The To date must be a date written as yyyy-MM-dd.");
        // The last instant of the To day is the next midnight less one. Asking for day + 1, even
        // 32 December, relies on local_midnight carrying over into the next month, and it stays
        // right on days that are not 24 hours long.
        LocalTime day = local_time(*to);
        Instant end_of_day = local_midnight(day.year, day.month, day.day + 1) - 1;
        where.push_back(Condition::at_most("date", instant_value(end_of_day)));
    }
    if (!filters.category.empty()) {
        int box = 0;
        const std::string& text = filters.category;
        // from_chars stops at the first character that is no digit, so the end must be compared
        // too: "12abc" would otherwise filter by 12. A number outside the table, such as 42, is
        // accepted and matches only records stored with it.
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), box);
        if (error != std::errc() || end != text.data() + text.size())
            throw Failure("The category must be a box number.");
        where.push_back(Condition::equals("category", box));
    }
    return where;
}

Json category_options() {
    // The empty value is what the category filter reads as "no condition".
    Json options = Json::array({Json{{"value", ""}, {"label", "All categories"}}});
    for (const auto& category : expense_categories)
        options.push_back(Json{{"value", std::to_string(category.box)}, {"label", category.label}});
    return options;
}

} // namespace

Json expenses_home_view(Store& store, Instant now) {
    return store.read({table}, [now](Transaction& transaction) {
        Query query = newest_first({});
        query.limit = home_size;
        std::vector<Json> recent = transaction.select(table, query);
        // Expenses without a valid date (only from imported files) come last, so that they can be
        // found and put right.
        if (static_cast<std::int64_t>(recent.size()) < home_size) {
            // With 48 dated expenses this asks for 2 more. It relies on the date-ordered select
            // leaving undated records out; if that returned them, they would be listed twice.
            Query undated;
            undated.where = {Condition::absent("date")};
            undated.omit = {"receiptDataUrl"};
            undated.limit = home_size - static_cast<std::int64_t>(recent.size());
            for (auto& expense : transaction.select(table, undated))
                recent.push_back(std::move(expense));
        }

        Json groups = Json::array();
        for (const auto& group : group_by_day(recent, date_of, now)) {
            Json rows = Json::array();
            for (const auto& expense : group.items)
                rows.push_back(row(expense, Detail::category));
            groups.push_back(Json{{"label", group.label}, {"rows", std::move(rows)}});
        }
        Json view = Json::object();
        // Summed after the undated expenses were appended, so the total covers exactly the rows
        // shown.
        view["recentTotal"] = format_money(total_of(recent));
        view["groups"] = std::move(groups);
        return view;
    });
}

Json expense_history_view(Store& store, const ExpenseHistoryFilters& filters) {
    std::vector<Condition> where = conditions(filters);
    // A limit of zero or less becomes 1, so a page always asks for at least one row.
    std::int64_t limit = std::clamp<std::int64_t>(filters.limit, 1, 100000);
    return store.read({table}, [&](Transaction& transaction) {
        Query query = newest_first(where);
        // Count and sum are taken before the limit is set on the query, because they describe all
        // matches and not just the page.
        std::int64_t count = transaction.count(table, query);
        Money total = transaction.sum(table, "amountInPence", query);
        query.limit = limit;
        // Walking the days from the newest finds the first page quickly when many expenses match;
        // when few do, looking them up and sorting them is quicker. A category has an index in date
        // order of its own, which beats both.
        double all = static_cast<double>(transaction.count(table));
        // A walk passes about limit * all / count records to fill the page, a lookup handles about
        // count; the walk wins when count squared exceeds limit * all. With 10,000 expenses and a
        // limit of 50 that starts at 708 matches. The products are doubles, so they cannot
        // overflow an integer.
        query.walk_order = filters.category.empty() &&
                           static_cast<double>(count) * count > static_cast<double>(limit) * all;
        std::vector<Json> shown = transaction.select(table, query);
        // Expenses without a valid date (only from imported files) come after every dated one, so
        // that every expense the count includes can be reached and put right.
        if (static_cast<std::int64_t>(shown.size()) < limit && filters.from.empty() && filters.to.empty()) {
            // Skipped when a date filter is set, since an undated expense lies in no range. The
            // category condition is carried over, so a filtered list gains only undated expenses
            // of that category.
            Query undated;
            undated.where = where;
            undated.where.push_back(Condition::absent("date"));
            undated.omit = {"receiptDataUrl"};
            undated.limit = limit - static_cast<std::int64_t>(shown.size());
            for (auto& expense : transaction.select(table, undated))
                shown.push_back(std::move(expense));
        }

        Json rows = Json::array();
        for (const auto& expense : shown)
            rows.push_back(row(expense, Detail::date_and_category));

        int active = !filters.from.empty() + !filters.to.empty() + !filters.category.empty();
        Json view = Json::object();
        view["categories"] = category_options();
        view["activeFilterCount"] = active;
        view["countLine"] = std::to_string(count) + (count == 1 ? " expense" : " expenses");
        view["total"] = format_money(total);
        view["rows"] = std::move(rows);
        // 52 matches with a limit of 50 give "Show more (2 remaining)"; when everything fits, the
        // member is null rather than absent.
        std::int64_t remaining = count - limit;
        view["showMore"] =
            remaining > 0 ? Json("Show more (" + std::to_string(remaining) + " remaining)") : Json(nullptr);
        return view;
    });
}

} // namespace brindle
