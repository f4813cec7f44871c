#pragma once

#include "core/domain/entry_status.h"
#include "core/domain/financial_year.h"
#include "core/format/money.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class Transaction;

// The tables every report figure is read from.
inline const std::initializer_list<std::string_view> report_tables = {
    "clients",  "settings",       "invoices",    "timeEntries",
    "expenses", "mileageEntries", "closedYears", "companyProfile"};

// The years the reports offer, newest first: every year from the one holding the earliest dated time
// entry, mileage entry, expense or invoice (by its issue day) up to the current one; the current year
// alone when there is no such record or every one lies after the current year. A year that holds only
// invoices is offered: its turnover is still to be reported.
std::vector<FinancialYear> report_years(Transaction& transaction, FinancialYearStart start, Instant now);

// One "yyyy-MM" key per calendar month from the month of `from` to the month of `to`: 13 for a year
// starting 6 April (April twice), 12 for one starting on the 1st.
std::vector<std::string> month_keys(const FinancialYear& year);

// Invoice totals by current status: draft and printed are "raised", sent and paid their own.
struct StatusAmounts {
    Money raised = 0;
    Money sent = 0;
    Money paid = 0;
    Money total() const { return raised + sent + paid; }
};

struct BilledAmounts {
    Money billed = 0;
    Money unbilled = 0;
    Money total() const { return billed + unbilled; }
};

struct IncomeSummary {
    StatusAmounts amounts;
    std::vector<std::pair<std::string, StatusAmounts>> by_month; // every month key, in order
    struct Client {
        std::string name;
        StatusAmounts amounts;
    };
    std::vector<Client> by_client; // largest total first, ties by first invoice in table order
};

struct BillingSummary {
    BilledAmounts amounts;
    std::vector<std::pair<std::string, BilledAmounts>> by_month;
    struct Client {
        std::string name;
        BilledAmounts amounts;
        std::int64_t minutes = 0;
        Money time_value = 0;
        std::int64_t miles = 0;
        Money mileage_value = 0;
        Money charges = 0;
    };
    std::vector<Client> by_client; // largest first, ties by first entry (time entries, then mileage)
};

// One of the year's invoices, by issue date.
struct InvoiceRow {
    std::string number;
    std::string client;
    std::string status; // the stored word
    std::optional<Instant> issued_at;
    std::optional<Instant> due_at;
    std::optional<Instant> paid_at;
    Money total = 0; // 0 for a void invoice
    bool is_void() const { return status == "void"; }
};

// One line of the billing detail: a time entry, one of its additional charges, or a mileage entry.
struct BillingRow {
    enum class Kind { time, charge, mileage };
    Kind kind = Kind::time;
    Instant date = 0;
    std::string client;
    std::string description;
    std::int64_t quantity = 0; // minutes, miles, or 1 for a charge
    Money rate = 0;            // per hour, per mile, or the charge
    Money value = 0;
    EntryStatus status;
    // The invoice's number, "Yes" for an invoice that no longer exists, empty without one.
    std::string invoice;
};

struct TaxSummary {
    Money income_received = 0; // paid in the year, by payment date: the live turnover (box 9)
    std::int64_t minutes = 0;
    std::int64_t miles = 0;
    Money mileage_value = 0;
    Money charges = 0;
    std::int64_t invoices_raised = 0; // not void
    std::int64_t paid = 0;
    std::int64_t unpaid = 0; // printed or sent
};

enum class EntryRows { omit, include };

struct ReportFigures {
    FinancialYear year;
    std::int64_t mileage_rate_in_pence = 0;
    IncomeSummary income;
    BillingSummary billing;
    std::vector<InvoiceRow> invoices; // every status, void included, oldest first
    std::vector<BillingRow> entries;  // only with EntryRows::include
    TaxSummary tax;
    YearSnapshot sa103; // the live cash-basis figures
    // The year's expenses whose category is none of boxes 11..19, which no box counts.
    Money unfiled_expenses = 0;
};

// Every figure of one financial year. Invoice totals come from invoice_total(), entry values from
// time_value() and the mileage rate; turnover counts paid invoices of any year by their payment date.
// The transaction must cover report_tables.
ReportFigures report_figures(Transaction& transaction, const FinancialYear& year, EntryRows rows);

// The live Self Assessment figures alone (turnover, the nine boxes, their total, net profit).
YearSnapshot sa103_figures(Transaction& transaction, const FinancialYear& year);
// The same cash-basis figures of any span: invoices paid, and expenses dated, from `from` up to (not
// including) `end`.
YearSnapshot sa103_figures_between(Transaction& transaction, Instant from, Instant end);

} // namespace brindle
