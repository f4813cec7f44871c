/*
 * Builds two JSON views from time and mileage entries: a home view of unbilled and in-flight work
 * grouped by day, and a filtered history cut to a page. Each view does its reading inside one
 * Store::read, loads the settings first and uses the same settings for the filters and the rows.
 * Queries give WorkItems, a kind with its JSON entry, which are merged across the two entry
 * tables, sorted by date and turned into rows by a RowWriter that remembers the clients and
 * invoices it has looked up. The history parses its filters before the read starts, so a bad
 * filter fails without touching the store.
 */
#include "core/domain/log_views.h"

#include "core/base/failure.h"
#include "core/domain/clients.h"
#include "core/domain/entry_status.h"
#include "core/format/calendar.h"
#include "core/format/group_by_day.h"
#include "core/format/money.h"
#include "core/store/store.h"

#include <algorithm>
#include <map>

namespace brindle {

namespace {

// Both views name these tables to Store::read. Clients and invoices stand beside the entry tables
// because a row needs its client for the name and value and its invoice for the status.
const std::initializer_list<std::string_view> log_tables = {"clients", "settings", "invoices", "timeEntries",
                                                            "mileageEntries"};

struct WorkItem {
    WorkKind kind;
    Json entry;
};

// An entry whose date cannot be read sorts as instant 0. Grouping by day uses this function too,
// so it sees the same dates as the sort.
Instant date_of(const WorkItem& item) {
    return instant_member(item.entry, "date").value_or(0);
}

// Newest first; on one day time before mileage, each kind in store order (the sort is stable).
void sort_newest_first(std::vector<WorkItem>& items) {
    // The comparison must stay strict: with >= two entries of one day would each come before the
    // other, which std::stable_sort does not allow.
    std::stable_sort(items.begin(), items.end(),
                     [](const WorkItem& a, const WorkItem& b) { return date_of(a) > date_of(b); });
}

// Records looked up by key once per view.
class Cache {
  public:
    Cache(Transaction& transaction, std::string_view table) : m_transaction(transaction), m_table(table) {}

    // An empty result is kept as well, so an id without a record is also read once. The reference
    // stays good for the life of the cache, because std::map does not move its nodes on insertion
    // and nothing here erases them.
    const std::optional<Json>& get(const std::string& id) {
        auto found = m_records.find(id);
        if (found != m_records.end())
            return found->second;
        return m_records.emplace(id, m_transaction.get(m_table, id)).first->second;
    }

  private:
    Transaction& m_transaction;
    // A view, so the text must outlive the cache; RowWriter passes literals.
    std::string_view m_table;
    std::map<std::string, std::optional<Json>> m_records;
};

// Writes the rows of one view. Its caches hold a reference to the transaction and never refresh,
// so a RowWriter belongs to a single read and must not outlive it.
class RowWriter {
  public:
    RowWriter(Transaction& transaction, SettingsView settings)
        : m_clients(transaction, "clients"), m_invoices(transaction, "invoices"), m_settings(settings) {}

    // The client may be empty. Mileage still gets a value then: in the tests 10 miles for an
    // unknown client come to £4.50.
    Money value(const WorkItem& item) {
        return work_item_value(item.kind, item.entry, m_clients.get(text_member(item.entry, "clientId")),
                               m_settings.mileage_rate_in_pence);
    }

    // The invoice is passed as a lookup and not as a record, so entry_status decides whether one
    // is needed. Entries on the same invoice share one read through the cache.
    EntryStatus status(const WorkItem& item) {
        return entry_status(
            item.entry, [this](const std::string& id) { return m_invoices.get(id); },
            m_settings.detailed_entry_status);
    }

    std::string amount_of_work(const WorkItem& item) {
        if (item.kind == WorkKind::time)
            return format_duration(integer_member(item.entry, "minutes"));
        return std::to_string(integer_member(item.entry, "miles")) + " mi";
    }

    std::string client_name(const WorkItem& item) {
        const auto& client = m_clients.get(text_member(item.entry, "clientId"));
        return client ? text_member(*client, "name") : "—";
    }

    // With none the row still has a "badge" member, set to null.
    enum class Badge { none, status };
    // Rows under a day heading leave out the date; history rows have no heading and carry it, as
    // in "Acme · 11 Mar 2025 · 1h".
    enum class Detail { client_and_work, client_date_and_work };

    Json row(const WorkItem& item, Badge badge, Detail detail) {
        std::string id = text_member(item.entry, "id");
        std::string line = client_name(item) + " · ";
        if (detail == Detail::client_date_and_work) {
            auto date = instant_member(item.entry, "date");
            line += (date ? format_date(*date, "d MMM yyyy") : std::string("No date")) + " · ";
        }
        line += amount_of_work(item);
        // The order of these assignments shows in the output: a test compares the dumped text of a
        // row.
        Json row = Json::object();
        row["kind"] = kind_name(item.kind);
        row["id"] = id;
        row["description"] = text_member(item.entry, "description");
        row["detail"] = line;
        row["value"] = format_money(value(item));
        // The status is worked out only when a badge is wanted, so a list without badges looks up
        // no invoices.
        row["badge"] = badge == Badge::status ? badge_json(status_badge(status(item))) : Json(nullptr);
        return row;
    }

  private:
    Cache m_clients;
    Cache m_invoices;
    SettingsView m_settings;
};

// Runs one query on each kind's table and merges the results. The order of kinds decides ties,
// since the sort keeps equal dates as they were pushed. A limit in the query would apply to each
// table separately, not to the merged list.
std::vector<WorkItem> read_items(Transaction& transaction, const std::vector<WorkKind>& kinds,
                                 const Query& query) {
    std::vector<WorkItem> items;
    for (WorkKind kind : kinds)
        for (auto& entry : transaction.select(table_of(kind), query))
            items.push_back(WorkItem{kind, std::move(entry)});
    sort_newest_first(items);
    return items;
}

// The number in the title counts entries, not groups: three entries over two days read "Unbilled
// (3)".
Json grouped_section(const std::string& title, const std::vector<WorkItem>& items, RowWriter& rows,
                     RowWriter::Badge badge, Instant now) {
    Json groups = Json::array();
    for (const auto& group : group_by_day(items, date_of, now)) {
        Json list = Json::array();
        for (const auto& item : group.items)
            list.push_back(rows.row(item, badge, RowWriter::Detail::client_and_work));
        groups.push_back(Json{{"label", group.label}, {"rows", std::move(list)}});
    }
    return Json{{"title", title + " (" + std::to_string(items.size()) + ")"}, {"groups", std::move(groups)}};
}

const std::vector<Json>& void_status() {
    static const std::vector<Json> statuses = {Json("void")};
    return statuses;
}

Query newest_first(std::vector<Condition> where) {
    Query query;
    query.where = std::move(where);
    // read_page relies on a select ordered by date returning dated entries only; it fetches the
    // others separately and would otherwise list them twice.
    query.order_by = "date";
    query.order = Order::descending;
    return query;
}

// ---- The history: its filters, its page, its options and its count line

// The filters as conditions; the status is left to read_page, which knows the settings.
struct HistoryFilters {
    // Time before mileage when both are wanted, which gives the order within a day.
    std::vector<WorkKind> kinds;
    std::vector<Condition> where;
    std::string status;
    std::int64_t limit = 25;
};

// Throws Failure at the first filter it cannot accept. An empty client, from or to adds no
// condition.
HistoryFilters parse_filters(const LogHistoryFilters& filters) {
    HistoryFilters parsed;
    if (filters.type == "all" || filters.type == "time")
        parsed.kinds.push_back(WorkKind::time);
    if (filters.type == "all" || filters.type == "mileage")
        parsed.kinds.push_back(WorkKind::mileage);
    // An unknown type has added neither kind, so an empty list is the sign of it.
    if (parsed.kinds.empty())
        throw Failure("Unknown entry type " + filters.type);
    // The settings are not known here, so the statuses of both modes are accepted; status_filter
    // decides what each one matches.
    static const std::vector<std::string> statuses = {"all",     "unbilled", "billed", "draft",
                                                      "printed", "sent",     "paid"};
    if (std::find(statuses.begin(), statuses.end(), filters.status) == statuses.end())
        throw Failure("Unknown entry status " + filters.status);
    parsed.status = filters.status;

    if (!filters.client.empty())
        parsed.where.push_back(Condition::equals("clientId", filters.client));
    if (!filters.from.empty()) {
        auto from = parse_day(filters.from);
        if (!from)
            throw Failure("The From date must be a date written as yyyy-MM-dd.");
        parsed.where.push_back(Condition::at_least("date", instant_value(*from)));
    }
    if (!filters.to.empty()) {
        auto to = parse_day(filters.to);
        if (!to)
            throw Failure("The To date must be a date written as yyyy-MM-dd.");
        LocalTime day = local_time(*to);
        // The To day counts in full: its last millisecond is the one before the next midnight.
        // Going by the calendar and not by adding 24 hours keeps this right on days when the
        // clocks change. On 31 March this asks for day 32, so local_midnight has to carry into the
        // next month.
        Instant end_of_day = local_midnight(day.year, day.month, day.day + 1) - 1;
        parsed.where.push_back(Condition::at_most("date", instant_value(end_of_day)));
    }
    // A limit of 0 or less becomes 1. The "Load more" count must use this clamped value, not the
    // caller's.
    parsed.limit = std::clamp<std::int64_t>(filters.limit, 1, 100000);
    return parsed;
}

// What a status filter asks of the entries: nothing ("all"), a condition, or more than any entry can
// meet. With the detailed status an entry on a void or missing invoice counts as unbilled.
struct StatusFilter {
    // Kept apart from an empty condition, which means the opposite: no restriction at all.
    bool matches_nothing = false;
    std::optional<Condition> condition;
};

StatusFilter status_filter(const std::string& status, bool detailed) {
    if (status == "all")
        return {};
    // With the detailed status this takes entries that refer to no invoice other than a void one;
    // without it, an entry on a void invoice is billed.
    if (status == "unbilled")
        return {false, detailed ? Condition::refers_to_none("invoiceId", "invoices", "status", void_status(),
                                                            Condition::Match::all_but)
                                : Condition::absent("invoiceId")};
    // The counterpart of "unbilled". The detailed options do not offer it, but it is still
    // answered.
    if (status == "billed")
        return {false, detailed ? Condition::refers_to("invoiceId", "invoices", "status", void_status(),
                                                       Condition::Match::all_but)
                                : Condition::present("invoiceId")};
    // Without the detailed status every invoiced entry reads "billed", so no entry is "sent".
    if (!detailed)
        return {true, std::nullopt};
    // Left here are draft, printed, sent and paid, compared with the invoice's own status.
    return {false, Condition::refers_to("invoiceId", "invoices", "status", {Json(status)})};
}

struct HistoryPage {
    std::vector<WorkItem> items; // the first `limit`, newest first
    std::int64_t count = 0;      // every entry that matches
};

// Counts and selects per kind, merges and cuts the dated entries, then fills what room is left
// with undated ones.
HistoryPage read_page(Transaction& transaction, const HistoryFilters& filters, bool detailed) {
    HistoryPage page;
    StatusFilter status = status_filter(filters.status, detailed);
    if (status.matches_nothing)
        return page;
    std::vector<Condition> where = filters.where;
    if (status.condition)
        where.push_back(*status.condition);
    std::int64_t limit = filters.limit;
    Query query = newest_first(where);
    // The limit holds for each table. That is enough, as an entry on the merged page is also among
    // the first `limit` of its own table: at 25, up to 50 are read and 25 kept.
    query.limit = limit;

    for (WorkKind kind : filters.kinds) {
        std::string_view table = table_of(kind);
        // The count must ignore the query's limit, since it feeds the count line and the "Load
        // more" text.
        std::int64_t matching = transaction.count(table, query);
        page.count += matching;
        if (matching == 0)
            continue;
        // Walking the days from the newest finds the first page quickly when many entries match;
        // when few do, looking them up and sorting them is quicker.
        Query first = query;
        double total = static_cast<double>(transaction.count(table));
        // Walking passes about limit * total / matching entries, looking up handles `matching` of
        // them. With a limit of 25 and 10000 entries the product is 250000, so 600 matches
        // (360000) are walked and 400 (160000) are looked up and sorted. Doubles keep the products
        // from overflowing.
        first.walk_order = static_cast<double>(matching) * matching > static_cast<double>(limit) * total;
        for (auto& entry : transaction.select(table, first))
            page.items.push_back(WorkItem{kind, std::move(entry)});
    }
    sort_newest_first(page.items);
    if (static_cast<std::int64_t>(page.items.size()) > limit)
        page.items.resize(limit);
    // Entries without a valid date (only from imported files) come after every dated one, in key
    // order, so that every entry the count includes can be reached and put right.
    for (WorkKind kind : filters.kinds) {
        // Room is left only when the dated matches have run out in both tables. It is worked out
        // again for each kind because the one before may have used it up.
        std::int64_t room = limit - static_cast<std::int64_t>(page.items.size());
        if (room <= 0)
            break;
        Query undated;
        undated.where = where;
        // This also finds dates that are present but invalid. Together with a From or To condition
        // it finds nothing, in step with the count.
        undated.where.push_back(Condition::absent("date"));
        undated.limit = room;
        for (auto& entry : transaction.select(table_of(kind), undated))
            page.items.push_back(WorkItem{kind, std::move(entry)});
    }
    return page;
}

Json status_options(bool detailed) {
    Json status_options = Json::array(
        {Json{{"value", "all"}, {"label", "All"}}, Json{{"value", "unbilled"}, {"label", "Unbilled"}}});
    if (detailed) {
        // The labels come from status_badge, so a filter option reads the same as the badge on a
        // row.
        for (const char* key : {"draft", "printed", "sent", "paid"})
            status_options.push_back(Json{{"value", key}, {"label", status_badge(key).label}});
    } else {
        status_options.push_back(Json{{"value", "billed"}, {"label", "Billed"}});
    }
    return status_options;
}

std::string count_line(std::int64_t count, int active_filters) {
    std::string line = std::to_string(count) + (count == 1 ? " entry" : " entries");
    if (active_filters > 0)
        line += " matching filters";
    return line;
}

} // namespace

Json log_home_view(Store& store, Instant now) {
    return store.read(log_tables, [now](Transaction& transaction) {
        SettingsView settings = settings_view(transaction.get("settings", 1));
        RowWriter rows(transaction, settings);
        const std::vector<WorkKind> both = {WorkKind::time, WorkKind::mileage};

        // Here unbilled means no invoiceId, whatever the setting, so work on a void invoice is in
        // neither list of this view.
        std::vector<WorkItem> unbilled =
            read_items(transaction, both, newest_first({Condition::absent("invoiceId")}));

        Json view = Json::object();
        Json figures = Json::array();
        if (!unbilled.empty()) {
            std::int64_t minutes = 0;
            std::int64_t miles = 0;
            Money total = 0;
            for (const auto& item : unbilled) {
                if (item.kind == WorkKind::time)
                    minutes += integer_member(item.entry, "minutes");
                else
                    miles += integer_member(item.entry, "miles");
                // Adding up the values of single entries makes the figure equal the sum of the
                // rows below it.
                total += rows.value(item);
            }
            if (minutes > 0)
                figures.push_back(Json{{"text", format_duration(minutes) + " unbilled"}, {"accent", false}});
            if (miles > 0)
                figures.push_back(Json{{"text", std::to_string(miles) + " mi unbilled"}, {"accent", false}});
            // Shown even when the total is zero, unlike the time and mileage figures.
            figures.push_back(Json{{"text", format_money(total) + " unbilled"}, {"accent", true}});
        }
        view["figures"] = std::move(figures);
        view["unbilled"] = unbilled.empty()
                               ? Json(nullptr)
                               : grouped_section("Unbilled", unbilled, rows, RowWriter::Badge::none, now);

        // Set first so that the member is there, as null, when the setting is off or nothing is in
        // flight.
        view["inFlight"] = nullptr;
        if (settings.detailed_entry_status) {
            std::vector<Json> statuses(in_flight_statuses().begin(), in_flight_statuses().end());
            std::vector<WorkItem> in_flight =
                read_items(transaction, both,
                           newest_first({Condition::refers_to("invoiceId", "invoices", "status", statuses)}));
            if (!in_flight.empty())
                view["inFlight"] =
                    grouped_section("In Flight", in_flight, rows, RowWriter::Badge::status, now);
        }

        std::int64_t total = transaction.count("timeEntries") + transaction.count("mileageEntries");
        view["totalLabel"] = std::to_string(total) + " total";
        view["today"] = format_date(now, "yyyy-MM-dd");
        return view;
    });
}

Json log_history_view(Store& store, const LogHistoryFilters& filters) {
    HistoryFilters parsed = parse_filters(filters);
    return store.read(log_tables, [&](Transaction& transaction) {
        SettingsView settings = settings_view(transaction.get("settings", 1));
        HistoryPage page = read_page(transaction, parsed, settings.detailed_entry_status);

        RowWriter rows(transaction, settings);
        Json list = Json::array();
        for (const auto& item : page.items)
            list.push_back(rows.row(item, RowWriter::Badge::status, RowWriter::Detail::client_date_and_work));

        // Each comparison adds 0 or 1. The limit is not counted as a filter.
        int active = !filters.client.empty() + !filters.from.empty() + !filters.to.empty() +
                     (filters.status != "all") + (filters.type != "all");
        Json view = Json::object();
        view["clients"] = client_options(transaction);
        view["statusOptions"] = status_options(settings.detailed_entry_status);
        view["typeOptions"] =
            Json::array({Json{{"value", "all"}, {"label", "All"}}, Json{{"value", "time"}, {"label", "Time"}},
                         Json{{"value", "mileage"}, {"label", "Mileage"}}});
        view["activeFilterCount"] = active;
        view["countLine"] = count_line(page.count, active);
        view["rows"] = std::move(list);
        // Negative when the page has room to spare: 60 matches leave 35 at a limit of 25, but -15
        // at 75, which gives no "Load more".
        std::int64_t remaining = page.count - parsed.limit;
        view["loadMore"] =
            remaining > 0 ? Json("Load more (" + std::to_string(remaining) + " remaining)") : Json(nullptr);
        return view;
    });
}

} // namespace brindle
