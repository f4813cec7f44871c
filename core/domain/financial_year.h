#pragma once

#include "core/base/clock.h"
#include "core/format/money.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class Store;
class Transaction;

// The day every financial year begins: month 1..12, day 1..28 (so every month has it). The default
// is 6 April, the UK tax year.
struct FinancialYearStart {
    int month = 4;
    int day = 6;

    bool operator==(const FinancialYearStart&) const = default;
};

// A financial year, computed and never stored. The label ("2025/26") is its identity everywhere.
struct FinancialYear {
    std::string label;
    Instant from; // local midnight of the first day
    Instant to;   // local midnight of the last day, not the end of that day

    bool operator==(const FinancialYear&) const = default;
};

// The year that contains the local calendar day of `date`.
FinancialYear financial_year_of(Instant date, FinancialYearStart start = {});

// The year containing `first` and every following year whose `from` is not after `last`, oldest
// first; empty when the year of `first` begins after `last`.
std::vector<FinancialYear> financial_years_between(Instant first, Instant last,
                                                   FinancialYearStart start = {});

FinancialYear previous_financial_year(const FinancialYear& year, FinancialYearStart start = {});

// Whether `date` is not before `from` and before the first day of the following year. Any instant of
// the last day belongs to the year, as it does for financial_year_of: a record stamped 09:00 on
// 5 April 2026 is in 2025/26, not in no year at all.
bool is_in_financial_year(Instant date, const FinancialYear& year);

// The first instant after the year: local midnight of the day after `to`.
Instant end_of_financial_year(const FinancialYear& year);

// The year a label names under `start` ("2025/26" is the year starting in 2025); nothing for text that
// is not a label.
std::optional<FinancialYear> financial_year_labelled(std::string_view label, FinancialYearStart start);

// A year may be closed once it has ended: the local day of `now` is later than `to`. The year that
// contains today, its last day included, cannot be closed.
bool has_financial_year_ended(const FinancialYear& year, Instant now);

// The year captions, dates as "d MMM yyyy" with an en dash between blanks.
// "Financial Year 2025/26 (6 Apr 2025 – 5 Apr 2026)": the year picker and printable-report headings.
std::string financial_year_caption(const FinancialYear& year);
// "Financial Year 2025/26": the dashboard heading.
std::string financial_year_heading(const FinancialYear& year);
// "FY 2025/26": the dashboard comparison series and totals.
std::string financial_year_short_caption(const FinancialYear& year);
// Whether the year runs 6 April to 5 April, the UK tax year.
bool is_tax_year(const FinancialYear& year);
// The tax period summary: "Tax year 2025/26 (6 Apr 2025 – 5 Apr 2026)" for a tax year, else
// "Financial year 2025/26 (1 Jan 2025 – 31 Dec 2025)": such a year is not one of HMRC's.
std::string tax_period_caption(const FinancialYear& year);

// The company profile's start, or 6 April when the profile or its `financialYearStart` is missing
// (or holds no valid month and day). The transaction must cover `companyProfile`.
FinancialYearStart financial_year_start(Transaction& transaction);

// Whether the date's financial year, by the profile's start as it is now, has been closed. The
// transaction must cover `companyProfile` and `closedYears`. Every editor of dated records asks this.
bool is_date_in_closed_year(Transaction& transaction, Instant date);
bool is_date_in_closed_year(Store& store, Instant date);

// The label of the closed year holding `date` (by the profile's start), or nothing when that year is
// open. The transaction must cover `companyProfile` and `closedYears`.
std::optional<std::string> closed_year_of(Transaction& transaction, Instant date);

// The labels of every closed year, in label order. The transaction must cover `closedYears`.
std::vector<std::string> closed_year_labels(Transaction& transaction);

// "2024/25", "2023/24 and 2024/25", "2022/23, 2023/24 and 2024/25".
std::string joined_year_labels(const std::vector<std::string>& labels);

// What each editor says when the guard refuses.
inline constexpr std::string_view closed_year_entry_message =
    "This financial year has been closed. Reopen it in Reports before making changes.";
inline constexpr std::string_view closed_year_invoice_message =
    "The invoice date falls in a closed financial year. Reopen it in Reports before creating invoices.";
inline constexpr std::string_view closed_year_payment_message =
    "That date falls in a closed financial year. Reopen it in Reports first.";
inline constexpr std::string_view closed_year_void_message =
    "This invoice is in a closed financial year. Reopen it in Reports before making changes.";
// A paid invoice whose payment lies in a closed year: voiding it would take the payment out of
// the turnover that was filed.
std::string closed_year_paid_void_message(const std::string& label);
// A client whose time, mileage or invoices lie in closed years: deleting it would change their figures.
std::string closed_year_client_deletion_message(const std::vector<std::string>& labels);
// While any year is closed its label names its records; a new start would give the label other days.
std::string closed_year_start_change_message(const std::vector<std::string>& labels);
// "Cannot import — entries fall in closed year(s): 2023/24, 2024/25. Reopen in Reports first."
std::string closed_years_import_message(const std::vector<std::string>& labels);

// The Self Assessment figures of a year as they stood at closing, in pence.
struct YearSnapshot {
    Money turnover = 0;
    std::map<int, Money> expenses; // SA103 box 11..19 to the year's allowable expenses in it
    Money total_expenses = 0;
    Money net_profit = 0;

    bool operator==(const YearSnapshot&) const = default;
};

struct ClosedYear {
    std::string label;
    Instant closed_at = 0;
    YearSnapshot snapshot;
};

std::optional<ClosedYear> get_closed_year(Store& store, const std::string& label);
// The same inside a transaction that covers `closedYears`.
std::optional<ClosedYear> get_closed_year(Transaction& transaction, const std::string& label);
// Stores the year as closed now (the store's clock) with the snapshot, replacing any earlier record.
// Every box 11..19 is written, a missing one as 0.
void close_year(Store& store, const std::string& label, const YearSnapshot& snapshot);
// Removes the record and answers what it held; reopening a year that is not closed is no error and
// answers nothing.
std::optional<ClosedYear> reopen_year(Store& store, const std::string& label);

} // namespace brindle
