/*
 * Builds the JSON for the two invoice lists: the invoices in flight with their outstanding sum,
 * and the filtered history with its paging. Each view does its reading in one `store.read`, so
 * rows, counts and client names come from the same transaction. Both make their rows with
 * `invoice_row` and a `ClientNames` that lives inside the callback. The history view checks its
 * filters before it opens the transaction.
 */
#include "core/domain/invoice_lists.h"

#include "core/base/failure.h"
#include "core/domain/clients.h"
#include "core/domain/entry_status.h"
#include "core/domain/invoice_amounts.h"
#include "core/domain/invoice_status.h"
#include "core/format/calendar.h"
#include "core/format/money.h"
#include "core/store/store.h"

#include <algorithm>
#include <limits>
#include <map>

namespace brindle {

namespace {

const std::initializer_list<std::string_view> list_tables = {"clients", "invoices"};

// Looks each client up once per view, however many rows share it; a missing client is remembered
// too, as a dash. Returned references stay valid while names are added, because `std::map` does
// not move its elements. The object must not outlive the transaction it refers to.
class ClientNames {
  public:
    explicit ClientNames(Transaction& transaction) : m_transaction(transaction) {}

    const std::string& name_of(const std::string& id) {
        auto found = m_names.find(id);
        if (found != m_names.end())
            return found->second;
        std::optional<Json> client;
        if (!id.empty())
            client = m_transaction.get("clients", id);
        return m_names.emplace(id, client ? text_member(*client, "name") : "—").first->second;
    }

  private:
    Transaction& m_transaction;
    std::map<std::string, std::string> m_names;
};

// One invoice as both lists show it. The lists show an overdue invoice as "sent", badge and tint.
Json invoice_row(const Json& invoice, ClientNames& clients) {
    StatusBadge badge = invoice_badge(invoice, 0, false);
    auto issued = instant_member(invoice, "issuedAt");
    Json row = Json::object();
    row["id"] = text_member(invoice, "id");
    row["number"] = text_member(invoice, "number");
    row["badge"] = badge_json(badge);
    row["tint"] = badge.status;
    row["detail"] = clients.name_of(text_member(invoice, "clientId")) + " · " +
                    (issued ? format_date(*issued, "d MMM yyyy") : std::string("No date"));
    // An invoice without `lineItems` is totalled from a null value, as a const object cannot gain
    // the member by being indexed.
    row["amount"] =
        format_money(invoice_total(invoice.contains("lineItems") ? invoice["lineItems"] : Json()));
    return row;
}

Instant issued_or_earliest(const Json& invoice) {
    return instant_member(invoice, "issuedAt").value_or(std::numeric_limits<Instant>::min());
}

Query newest_issued(std::vector<Condition> where) {
    Query query;
    query.where = std::move(where);
    query.order_by = "issuedAt";
    query.order = Order::descending;
    return query;
}

Condition status_is(std::string_view status) {
    return Condition::equals("status", std::string(status));
}

} // namespace

Json invoice_list_view(Store& store) {
    return store.read(list_tables, [](Transaction& transaction) {
        std::vector<Json> in_flight;
        // One query per status leaves the invoices grouped by status, so the sort below has to
        // merge them.
        for (const auto& status : in_flight_statuses()) {
            Query query;
            query.where = {status_is(status)};
            for (auto& invoice : transaction.select("invoices", query))
                in_flight.push_back(std::move(invoice));
        }
        // Newest issued first; one day in key order; invoices without an issued date last.
        std::sort(in_flight.begin(), in_flight.end(), [](const Json& a, const Json& b) {
            Instant first = issued_or_earliest(a);
            Instant second = issued_or_earliest(b);
            if (first != second)
                return first > second;
            // `std::sort` promises no order for equal elements, so the id settles equal dates.
            return text_member(a, "id") < text_member(b, "id");
        });

        ClientNames clients(transaction);
        Json rows = Json::array();
        Money outstanding = 0;
        for (const auto& invoice : in_flight) {
            outstanding += invoice_total(invoice.contains("lineItems") ? invoice["lineItems"] : Json());
            rows.push_back(invoice_row(invoice, clients));
        }
        Json view = Json::object();
        // With nothing in flight the summary is null, not a count of 0; the total label still
        // counts paid and void invoices.
        view["summary"] = in_flight.empty()
                              ? Json(nullptr)
                              : Json{{"count", std::to_string(in_flight.size()) + " in flight"},
                                     {"outstanding", format_money(outstanding) + " outstanding"}};
        view["rows"] = std::move(rows);
        view["totalLabel"] = std::to_string(transaction.count("invoices")) + " total";
        return view;
    });
}

Json invoice_history_view(Store& store, const InvoiceHistoryFilters& filters) {
    std::vector<Condition> where;
    if (!filters.client.empty())
        where.push_back(Condition::equals("clientId", filters.client));
    if (!filters.from.empty()) {
        auto from = parse_day(filters.from);
        if (!from)
            throw Failure("The From date must be a date written as yyyy-MM-dd.");
        where.push_back(Condition::at_least("issuedAt", instant_value(*from)));
    }
    if (!filters.to.empty()) {
        auto to = parse_day(filters.to);
        if (!to)
            throw Failure("The To date must be a date written as yyyy-MM-dd.");
        // The bound takes in the whole To day: for `2025-03-01` it is midnight of 2 March less one
        // millisecond. Adding 24 hours instead would miss the day's end when the clocks change. At
        // the end of a month `day + 1` runs past the last day, so this relies on `local_midnight`
        // carrying it over.
        LocalTime day = local_time(*to);
        where.push_back(Condition::at_most(
            "issuedAt", instant_value(local_midnight(day.year, day.month, day.day + 1) - 1)));
    }
    // The filter options below are built from this list, in this order. An empty status is refused
    // like an unknown one; no filter is written `all`.
    static const std::vector<std::string> statuses = {"all", "draft", "printed", "sent", "paid", "void"};
    if (std::find(statuses.begin(), statuses.end(), filters.status) == statuses.end())
        throw Failure("Unknown invoice status " + filters.status);
    if (filters.status != "all")
        where.push_back(status_is(filters.status));
    // A limit of 0 or less still gives one row.
    const std::int64_t limit = std::clamp<std::int64_t>(filters.limit, 1, 100000);

    return store.read(list_tables, [&](Transaction& transaction) {
        Query page = newest_issued(where);
        page.limit = limit;
        std::int64_t count = transaction.count("invoices", page);
        std::vector<Json> invoices = count > 0 ? transaction.select("invoices", page) : std::vector<Json>{};
        // Invoices without a valid issued date (only from imported files) come after every dated one,
        // in key order, so that every invoice the count includes can be reached.
        std::int64_t room = limit - static_cast<std::int64_t>(invoices.size());
        // Ordering by `issuedAt` leaves undated invoices out, while the count includes them. With
        // 30 dated, one undated and a limit of 50, the room is 20 and 30 is less than 31, so the
        // second query runs. With a limit of 25 the page is full and it does not.
        if (room > 0 && static_cast<std::int64_t>(invoices.size()) < count) {
            Query undated;
            undated.where = where;
            undated.where.push_back(Condition::absent("issuedAt"));
            undated.limit = room;
            for (auto& invoice : transaction.select("invoices", undated))
                invoices.push_back(std::move(invoice));
        }

        ClientNames clients(transaction);
        Json rows = Json::array();
        for (const auto& invoice : invoices)
            rows.push_back(invoice_row(invoice, clients));

        // Each filter in use adds one; the limit is not a filter. The parentheses are needed
        // because `+` binds tighter than `!=`.
        int active =
            !filters.client.empty() + !filters.from.empty() + !filters.to.empty() + (filters.status != "all");
        Json options = Json::array();
        for (const auto& status : statuses) {
            std::string label = status;
            // Relies on each status starting with a lower-case ASCII letter.
            label[0] = static_cast<char>(label[0] - 'a' + 'A');
            options.push_back(Json{{"value", status}, {"label", label}});
        }
        Json client_list = client_options(transaction);

        Json view = Json::object();
        view["clients"] = std::move(client_list);
        view["statusOptions"] = std::move(options);
        view["activeFilterCount"] = active;
        view["countLine"] = std::to_string(count) + (count == 1 ? " invoice" : " invoices") +
                            (active > 0 ? " matching filters" : "");
        view["rows"] = std::move(rows);
        // 31 matches with a limit of 25 leave 6; a limit above the count gives a negative number
        // and no "Load more".
        std::int64_t remaining = count - limit;
        view["loadMore"] =
            remaining > 0 ? Json("Load more (" + std::to_string(remaining) + " remaining)") : Json(nullptr);
        return view;
    });
}

} // namespace brindle
