/*
 * Turns the stored records of a financial year into report figures, all within the caller's
 * transaction. Invoices are read first and summed by status, month and client; time and mileage
 * entries follow and are summed as billed or unbilled; the SA103 figures come from queries of
 * their own, as they go by payment date and not by issue date. The invoice and billing passes
 * share one cache of clients and invoices and write into the same ReportFigures. The mileage rate
 * has to be in there before the first mileage entry is valued, and the billing sums are handed
 * over only at the end.
 */
#include "core/domain/report_figures.h"

#include "core/domain/expense_categories.h"
#include "core/domain/invoice_amounts.h"
#include "core/format/calendar.h"
#include "core/store/record_members.h"
#include "core/store/store.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <unordered_map>
#include <utility>

namespace brindle {

namespace {

// Records stamped at any time from `from` up to (not including) `end`.
std::vector<Condition> within(const std::string& member, Instant from, Instant end) {
    // Both conditions include their limit, so the upper one is a millisecond before `end`. With an
    // end of midnight on 6 April, a record at 23:59:59.999 on 5 April is in and one at midnight is
    // out.
    return {Condition::at_least(member, instant_value(from)),
            Condition::at_most(member, instant_value(end - 1))};
}

// Records stamped at any time of the last day are in the year.
std::vector<Condition> within(const std::string& member, const FinancialYear& year) {
    return within(member, year.from, end_of_financial_year(year));
}

std::optional<Instant> earliest_date(Transaction& transaction, std::string_view table,
                                     const std::string& member) {
    // Sorting by the member and taking one record finds the earliest date without reading the
    // table into memory. Records without the member are left out first, so they cannot come up as
    // the earliest.
    Query first;
    first.where = {Condition::present(member)};
    first.order_by = member;
    first.limit = 1;
    first.only = {member};
    auto records = transaction.select(table, first);
    if (records.empty())
        return std::nullopt;
    return instant_member(records.front(), member);
}

// `first_rate` is in pence and stays 0 for a client with no hourly rates.
struct ClientFacts {
    std::string name;
    Money first_rate = 0;
};

// Clients and invoices looked up once per report.
class Lookups {
  public:
    explicit Lookups(Transaction& transaction) : m_transaction(transaction) {}

    // A client that does not exist is remembered as an empty optional, so it is asked for only
    // once as well. The reference returned stays good while more clients are looked up, since an
    // unordered_map does not move its elements when it grows; time_entry() relies on that.
    const std::optional<ClientFacts>& client(const std::string& id) {
        auto found = m_clients.find(id);
        if (found != m_clients.end())
            return found->second;
        std::optional<ClientFacts> facts;
        static const std::vector<std::string> read = {"name", "hourlyRates"};
        if (auto record = m_transaction.get("clients", id, read)) {
            facts = ClientFacts{text_member(*record, "name"), 0};
            auto rates = objects_in(*record, "hourlyRates");
            // The first rate in the client's list serves for entries that have no rate of their
            // own.
            if (!rates.empty())
                facts->first_rate = integer_member(*rates.front(), "rateInPence");
        }
        return m_clients.emplace(id, std::move(facts)).first->second;
    }

    // Entries and invoices can outlive their client, and they are still counted, under this name.
    std::string client_name(const std::string& id) {
        const auto& facts = client(id);
        return facts ? facts->name : "Unknown";
    }

    // Keeps facts already read with the year's invoices, so that billing entries which refer to
    // them need no further query. Invoices issued in other years are fetched by invoice() when
    // first needed.
    void remember_invoice(const Json& invoice) {
        m_invoices[text_member(invoice, "id")] = invoice_facts(invoice);
    }

    // The invoice's status and number; nothing when it no longer exists.
    const std::optional<Json>& invoice(const std::string& id) {
        auto found = m_invoices.find(id);
        if (found != m_invoices.end())
            return found->second;
        static const std::vector<std::string> read = {"status", "number"};
        auto record = m_transaction.get("invoices", id, read);
        return m_invoices.emplace(id, record ? std::optional<Json>(invoice_facts(*record)) : std::nullopt)
            .first->second;
    }

  private:
    // Keeps just the two members that entry rows use, not the line items.
    static Json invoice_facts(const Json& invoice) {
        return Json{{"status", text_member(invoice, "status")}, {"number", text_member(invoice, "number")}};
    }

    Transaction& m_transaction;
    std::unordered_map<std::string, std::optional<ClientFacts>> m_clients;
    std::unordered_map<std::string, std::optional<Json>> m_invoices;
};

// The calendar months a year touches, as (year, month), from the month of `from` to that of `to`.
std::vector<std::pair<int, int>> months_of(const FinancialYear& year) {
    LocalTime first = local_time(year.from);
    LocalTime last = local_time(year.to);
    std::vector<std::pair<int, int>> months;
    // Both end months are included, so a year from 6 April 2026 to 5 April 2027 gives 13 months,
    // April 2026 to April 2027, while one from 1 April to 31 March gives 12.
    for (int y = first.year, m = first.month; y < last.year || (y == last.year && m <= last.month);) {
        months.emplace_back(y, m);
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    return months;
}

// Sums by month key: a record is counted under the key of its own date, found among the months'
// first instants rather than by formatting every date.
template <typename Amounts> class MonthSums {
  public:
    // Makes an entry for every month at the start, so a month without records still appears, with
    // zero amounts, and the months come out in calendar order.
    explicit MonthSums(const FinancialYear& year) {
        for (auto [y, m] : months_of(year)) {
            m_starts.push_back(local_midnight(y, m, 1));
            m_sums.emplace_back(format_date(m_starts.back(), "yyyy-MM"), Amounts{});
        }
        auto [y, m] = months_of(year).back();
        m_end = local_midnight(y, m + 1, 1);
    }
    // Gives null for a missing date or one outside the months, and callers then leave the record
    // out of the monthly sums only.
    Amounts* at(std::optional<Instant> date) {
        if (!date || *date < m_starts.front() || *date >= m_end)
            return nullptr;
        // Finds the first month that starts after the date; the one before it holds the date. With
        // starts of 1 April, 1 May and 1 June, 15 May finds index 2 and so takes index 1. The
        // check above ensures that there is a month before.
        auto next = std::upper_bound(m_starts.begin(), m_starts.end(), *date);
        return &m_sums[static_cast<std::size_t>(next - m_starts.begin()) - 1].second;
    }
    // Moves the sums out, so at() must not be called afterwards.
    std::vector<std::pair<std::string, Amounts>> take() { return std::move(m_sums); }

  private:
    std::vector<Instant> m_starts;
    Instant m_end = 0;
    std::vector<std::pair<std::string, Amounts>> m_sums;
};

// Every status other than "paid" and "sent" goes to `raised`, "printed" among them. Void invoices
// would land there too, so the caller has to keep them out.
void add_by_status(StatusAmounts& amounts, const std::string& status, Money total) {
    if (status == "paid")
        amounts.paid += total;
    else if (status == "sent")
        amounts.sent += total;
    else
        amounts.raised += total;
}

void add_billed(BilledAmounts& amounts, bool billed, Money value) {
    (billed ? amounts.billed : amounts.unbilled) += value;
}

// Largest total first; equal totals keep their order (the caller's order of first occurrence).
template <typename Client> void sort_by_total(std::vector<Client>& clients) {
    std::stable_sort(clients.begin(), clients.end(),
                     [](const Client& a, const Client& b) { return a.amounts.total() > b.amounts.total(); });
}

// Gives every invoice issued in the year a row, and adds those that are not void to the totals by
// status, month and client and to the tax counts.
void read_invoices(Transaction& transaction, const FinancialYear& year, Lookups& lookups,
                   ReportFigures& figures) {
    Query query;
    query.where = within("issuedAt", year);
    query.order_by = "issuedAt";
    query.only = {"id", "number", "clientId", "status", "issuedAt", "dueAt", "paidAt", "lineItems"};
    auto invoices = transaction.select("invoices", query);

    MonthSums<StatusAmounts> months(year);
    // Clients in the order of their first invoice in table (key) order, for equal sums.
    struct ClientSum {
        std::string first_key;
        IncomeSummary::Client client;
    };
    std::map<std::string, ClientSum> clients;
    for (const auto& invoice : invoices) {
        lookups.remember_invoice(invoice);
        InvoiceRow row;
        row.number = text_member(invoice, "number");
        std::string client_id = text_member(invoice, "clientId");
        row.client = lookups.client_name(client_id);
        row.status = text_member(invoice, "status");
        row.issued_at = instant_member(invoice, "issuedAt");
        row.due_at = instant_member(invoice, "dueAt");
        row.paid_at = instant_member(invoice, "paidAt");
        // A void invoice keeps its row in the list but adds to no sum and no count.
        if (!row.is_void()) {
            auto lines = invoice.find("lineItems");
            row.total = lines == invoice.end() ? 0 : invoice_total(*lines);
            add_by_status(figures.income.amounts, row.status, row.total);
            if (auto* month = months.at(row.issued_at))
                add_by_status(*month, row.status, row.total);
            // Invoices arrive by issue date, so a client's lowest id may turn up late and is
            // tracked here. If "b" comes first and "a" after it, `first_key` goes from "b" to "a".
            std::string key = text_member(invoice, "id");
            auto [entry, added] = clients.try_emplace(client_id, ClientSum{key, {row.client, {}}});
            if (!added && key < entry->second.first_key)
                entry->second.first_key = key;
            add_by_status(entry->second.client.amounts, row.status, row.total);
            ++figures.tax.invoices_raised;
            if (row.status == "paid")
                ++figures.tax.paid;
            // "printed" counts as unpaid here although its amount goes to `raised`. An invoice
            // with any other status is counted in `invoices_raised` alone.
            if (row.status == "sent" || row.status == "printed")
                ++figures.tax.unpaid;
        }
        figures.invoices.push_back(std::move(row));
    }
    figures.income.by_month = months.take();

    std::vector<ClientSum> ordered;
    for (auto& [id, sum] : clients)
        ordered.push_back(std::move(sum));
    // Puts clients in order of their lowest invoice id before the stable sort by total, so that
    // equal totals keep that order. The map itself is in order of client id, which would settle
    // ties differently.
    std::sort(ordered.begin(), ordered.end(),
              [](const ClientSum& a, const ClientSum& b) { return a.first_key < b.first_key; });
    for (auto& sum : ordered)
        figures.income.by_client.push_back(std::move(sum.client));
    sort_by_total(figures.income.by_client);
}

// Takes entries one at a time and collects their sums. finish() has to be called once, after the
// last entry: until then the sums by month and by client are held here and not in the figures.
class BillingReader {
  public:
    BillingReader(const FinancialYear& year, Lookups& lookups, ReportFigures& figures, EntryRows rows,
                  bool detailed)
        : m_months(year), m_lookups(lookups), m_figures(figures), m_rows(rows), m_detailed(detailed) {}

    void time_entry(const Json& entry) {
        std::string client_id = text_member(entry, "clientId");
        auto own_rate = optional_integer_member(entry, "rateInPence");
        const auto& client = m_lookups.client(client_id);
        // The entry's own rate comes first, then the client's first rate, then 0 when the client
        // is gone. It is the presence of an own rate that decides, so an own rate of 0 is used as
        // it stands.
        Money rate = own_rate ? *own_rate : client ? client->first_rate : 0;
        std::int64_t minutes = integer_member(entry, "minutes");
        Money value = time_value(minutes, rate);
        Money charges = 0;
        auto items = objects_in(entry, "expenses");
        for (const Json* item : items)
            charges += integer_member(*item, "amountInPence");

        // Refers into a vector, so it is good only until client_sums() is called for another new
        // client.
        auto& sums = client_sums(client_id);
        sums.minutes += minutes;
        sums.time_value += value;
        sums.charges += charges;
        m_figures.tax.minutes += minutes;
        m_figures.tax.charges += charges;
        // Time and its charges are billed together, so they count as one amount here, while the
        // client's sums and the tax figures keep them apart.
        count(entry, sums, value + charges);

        if (m_rows == EntryRows::omit)
            return;
        BillingRow row = row_of(entry, BillingRow::Kind::time, client ? client->name : "Unknown");
        row.description = text_member(entry, "description");
        row.quantity = minutes;
        row.rate = rate;
        row.value = value;
        // Copied, not moved, because the charge rows below start from this row.
        m_figures.entries.push_back(row);
        for (const Json* item : items) {
            // Each charge becomes a row of its own, with the date, client, status and invoice of
            // its entry. An entry with two charges gives three rows, and their values add up to
            // what count() was given.
            BillingRow charge = row;
            charge.kind = BillingRow::Kind::charge;
            charge.description = text_member(*item, "description");
            charge.quantity = 1;
            charge.rate = charge.value = integer_member(*item, "amountInPence");
            m_figures.entries.push_back(std::move(charge));
        }
    }

    // Works like time_entry(), but with the one rate from Settings for all clients, which
    // report_figures() must have put into the figures beforehand.
    void mileage_entry(const Json& entry) {
        std::string client_id = text_member(entry, "clientId");
        std::int64_t miles = integer_member(entry, "miles");
        Money value =
            work_item_value(WorkKind::mileage, entry, std::nullopt, m_figures.mileage_rate_in_pence);
        auto& sums = client_sums(client_id);
        sums.miles += miles;
        sums.mileage_value += value;
        m_figures.tax.miles += miles;
        m_figures.tax.mileage_value += value;
        count(entry, sums, value);

        if (m_rows == EntryRows::omit)
            return;
        BillingRow row = row_of(entry, BillingRow::Kind::mileage, sums.name);
        row.description = text_member(entry, "description");
        row.quantity = miles;
        row.rate = m_figures.mileage_rate_in_pence;
        row.value = value;
        m_figures.entries.push_back(std::move(row));
    }

    // Moves the sums into the figures, which leaves the reader empty.
    void finish() {
        m_figures.billing.by_month = m_months.take();
        m_figures.billing.by_client = std::move(m_clients);
        sort_by_total(m_figures.billing.by_client);
        // Oldest first; on one day the build order (time with its charges, then mileage) stands.
        std::stable_sort(m_figures.entries.begin(), m_figures.entries.end(),
                         [](const BillingRow& a, const BillingRow& b) { return a.date < b.date; });
    }

  private:
    // Finds the client's sums or adds them. The index holds positions and not pointers, since the
    // vector may move its elements as it grows. New clients go at the end, which gives
    // sort_by_total() the order of first occurrence for equal totals.
    BillingSummary::Client& client_sums(const std::string& id) {
        auto found = m_client_index.find(id);
        if (found != m_client_index.end())
            return m_clients[found->second];
        // The size before the client is added is the position it will have, so this has to come
        // before emplace_back().
        m_client_index.emplace(id, m_clients.size());
        m_clients.emplace_back().name = m_lookups.client_name(id);
        return m_clients.back();
    }

    void count(const Json& entry, BillingSummary::Client& sums, Money value) {
        // An entry is billed as soon as it names an invoice, whatever that invoice's status and
        // even if it no longer exists.
        bool billed = is_set(entry, "invoiceId");
        add_billed(m_figures.billing.amounts, billed, value);
        add_billed(sums.amounts, billed, value);
        if (auto* month = m_months.at(instant_member(entry, "date")))
            add_billed(*month, billed, value);
    }

    BillingRow row_of(const Json& entry, BillingRow::Kind kind, const std::string& client) {
        BillingRow row;
        row.kind = kind;
        row.date = instant_member(entry, "date").value_or(0);
        row.client = client;
        // The status may depend on the invoice, so entry_status() is given the cached lookup
        // instead of the transaction.
        row.status = entry_status(
            entry, [this](const std::string& id) { return m_lookups.invoice(id); }, m_detailed);
        if (is_set(entry, "invoiceId")) {
            const auto& invoice = m_lookups.invoice(text_member(entry, "invoiceId"));
            // The entry names an invoice that can no longer be found, so "Yes" stands in for its
            // number.
            row.invoice = invoice ? text_member(*invoice, "number") : "Yes";
        }
        return row;
    }

    MonthSums<BilledAmounts> m_months;
    Lookups& m_lookups;
    ReportFigures& m_figures;
    EntryRows m_rows;
    bool m_detailed;
    std::vector<BillingSummary::Client> m_clients;
    std::unordered_map<std::string, std::size_t> m_client_index;
};

} // namespace

// Lists the years to choose from, latest first, starting from the oldest date found in any of the
// four tables.
std::vector<FinancialYear> report_years(Transaction& transaction, FinancialYearStart start, Instant now) {
    std::optional<Instant> earliest;
    for (auto [table, member] : {std::pair{"timeEntries", "date"}, std::pair{"mileageEntries", "date"},
                                 std::pair{"expenses", "date"}, std::pair{"invoices", "issuedAt"}})
        if (auto first = earliest_date(transaction, table, member);
            first && (!earliest || *first < *earliest))
            earliest = first;
    std::vector<FinancialYear> years;
    if (earliest)
        years = financial_years_between(*earliest, now, start);
    // With no dated records, or none that give a year up to now, the current year is still
    // offered, so the list is never empty.
    if (years.empty())
        years.push_back(financial_year_of(now, start));
    std::reverse(years.begin(), years.end());
    return years;
}

// Built from the same months as MonthSums, so these keys match those of the monthly sums one for
// one.
std::vector<std::string> month_keys(const FinancialYear& year) {
    std::vector<std::string> keys;
    for (auto [y, m] : months_of(year))
        keys.push_back(format_date(local_midnight(y, m, 1), "yyyy-MM"));
    return keys;
}

YearSnapshot sa103_figures(Transaction& transaction, const FinancialYear& year) {
    return sa103_figures_between(transaction, year.from, end_of_financial_year(year));
}

// Works on a cash basis: turnover is what was paid from `from` up to but not including `end`,
// whenever it was invoiced, and expenses go by their own date.
YearSnapshot sa103_figures_between(Transaction& transaction, Instant from, Instant end) {
    YearSnapshot figures;
    Query paid;
    paid.where = within("paidAt", from, end);
    // The payment date alone is not enough, since an invoice that is not "paid" may still carry
    // one.
    paid.where.insert(paid.where.begin(), Condition::equals("status", "paid"));
    paid.only = {"lineItems"};
    for (const auto& invoice : transaction.select("invoices", paid)) {
        auto lines = invoice.find("lineItems");
        if (lines != invoice.end())
            figures.turnover += invoice_total(*lines);
    }
    for (const auto& category : expense_categories) {
        Query box;
        box.where = within("date", from, end);
        box.where.push_back(Condition::equals("category", category.box));
        Money amount = transaction.sum("expenses", "amountInPence", box);
        // Stored even when the amount is 0, so every listed category can be looked up in the
        // result. Expenses in a category not listed enter neither a box nor the total.
        figures.expenses[category.box] = amount;
        figures.total_expenses += amount;
    }
    figures.net_profit = figures.turnover - figures.total_expenses;
    return figures;
}

// Expects a transaction that covers all the tables read below. `rows` decides only whether billing
// rows are built; the sums are the same either way.
ReportFigures report_figures(Transaction& transaction, const FinancialYear& year, EntryRows rows) {
    ReportFigures figures;
    figures.year = year;
    SettingsView settings = settings_view(transaction.get("settings", 1));
    // Has to be set before the mileage entries are read, as BillingReader takes the rate from the
    // figures.
    figures.mileage_rate_in_pence = settings.mileage_rate_in_pence;

    Lookups lookups(transaction);
    read_invoices(transaction, year, lookups, figures);

    BillingReader billing(year, lookups, figures, rows, settings.detailed_entry_status);
    // Only the members the billing figures (and rows, when asked for) read: a year holds thousands of
    // entries.
    Query time;
    time.where = within("date", year);
    // A member that time_entry() or row_of() comes to read must be added here too, or it will look
    // absent in every entry.
    time.only = {"clientId", "date", "invoiceId", "minutes", "rateInPence", "expenses"};
    Query mileage;
    mileage.where = within("date", year);
    mileage.only = {"clientId", "date", "invoiceId", "miles"};
    if (rows == EntryRows::include) {
        time.only.push_back("description");
        mileage.only.push_back("description");
    }
    // Time goes before mileage: this sets the order of rows on the same date and of clients with
    // equal totals.
    for (const auto& entry : transaction.select("timeEntries", time))
        billing.time_entry(entry);
    for (const auto& entry : transaction.select("mileageEntries", mileage))
        billing.mileage_entry(entry);
    billing.finish();

    figures.sa103 = sa103_figures(transaction, year);
    Query expenses;
    expenses.where = within("date", year);
    // What is left after the boxes are taken from all the year's expenses: with 500 in total and
    // 480 in boxes, 20 has no listed category.
    figures.unfiled_expenses =
        transaction.sum("expenses", "amountInPence", expenses) - figures.sa103.total_expenses;
    // Money received in the year is what was paid in it, whenever it was invoiced: box 9.
    figures.tax.income_received = figures.sa103.turnover;
    return figures;
}

} // namespace brindle
