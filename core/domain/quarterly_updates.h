#pragma once

#include "core/domain/financial_year.h"
#include "core/domain/report_views.h"
#include "core/store/value.h"

#include <array>
#include <optional>
#include <string_view>

namespace brindle {

class Preferences;
class Store;
class Transaction;

// Making Tax Digital for Income Tax: from the tax year 2026/27 a sole trader sends HMRC an update after
// each quarter, with the year's turnover and expenses so far. Brindle computes and exports them; it
// sends nothing.
inline constexpr int first_quarterly_update_year = 2026;

// Whether the year (by its label's start year) is one of quarterly updates.
bool has_quarterly_updates(const FinancialYear& year);

// The quarters of a year: HMRC's standard periods (6 April – 5 July, …, 6 January – 5 April) or the
// calendar periods a business may elect (1 April – 30 June, …, 1 January – 31 March), whose year then
// runs from 1 April. Kept in Settings row 1 as `quarterlyPeriods`, "standard" or "calendar"; anything
// else, or nothing, is standard.
enum class QuarterPeriods { standard, calendar };

std::string_view quarter_periods_name(QuarterPeriods periods);
std::optional<QuarterPeriods> quarter_periods_named(std::string_view name);
// The transaction must cover `settings`.
QuarterPeriods quarter_periods_setting(Transaction& transaction);
QuarterPeriods quarter_periods_setting(Store& store);
// Writes the choice to Settings row 1 (added first when missing).
void save_quarter_periods(Store& store, QuarterPeriods periods);

// The Settings screen's control: {"value", "options": [{"value", "label", "periods"}], "note"}.
Json quarter_periods_settings_json(QuarterPeriods chosen);

struct QuarterPeriod {
    int number = 0;        // 1..4
    Instant from = 0;      // the quarter's first day, local midnight
    Instant to = 0;        // its last day, local midnight (not the end of that day)
    Instant year_from = 0; // the first day of the first quarter: every update counts from there
    Instant deadline = 0;  // the day the update is due
    Instant end() const;   // the first instant after the quarter
};

// The four quarters of the tax year starting in `start_year`. Updates are due by 7 August, 7 November,
// 7 February and 7 May whichever periods are used: for the standard ones that is the 7th of the month
// after the quarter ends, and HMRC keeps the same dates for calendar quarters.
std::array<QuarterPeriod, 4> quarter_periods(int start_year, QuarterPeriods periods);

// The cumulative figures of a quarter's update: turnover and the nine SA103 boxes from the year's first
// day to the quarter's last, on a cash basis, counted exactly as the SA103 figures are (paid invoices
// by payment date, void ones left out; expenses by their date). The transaction must cover
// report_tables.
YearSnapshot quarter_figures(Transaction& transaction, const QuarterPeriod& period);

// The name HMRC's Self-Employment Business API gives each SA103 box in a cumulative period summary's
// `periodExpenses`. Box 17 holds interest as well as bank and card charges; the API has a field for
// each, and Brindle cannot tell them apart, so the box goes to `financeCharges`.
struct ApiExpenseField {
    int box;
    std::string_view name;
};
inline constexpr std::array<ApiExpenseField, 9> api_expense_fields = {{
    {11, "costOfGoods"},
    {12, "carVanTravelExpenses"},
    {13, "wagesAndStaffCosts"},
    {14, "premisesRunningCosts"},
    {15, "maintenanceCosts"},
    {16, "professionalFees"},
    {17, "financeCharges"},
    {18, "adminCosts"},
    {19, "otherExpenses"},
}};

// The Reports screen's "Quarterly updates" section for the tax year labelled `label` (the one holding
// `now` when empty): each quarter's dates, deadline and cumulative figures, and for a quarter that has
// ended and was shown before with other figures, what changed since. What each ended quarter showed is
// kept in this device's preferences ("brindle.quarterly.shown"): the first showing is kept, and a change
// stays marked until mark_quarter_shown() or an export takes the new figures. Fails for a label that
// names no tax year or one before 2026/27.
Json quarterly_view(Store& store, Preferences& preferences, Instant now, std::string_view label);

// Keeps the quarter's figures as they are now as the ones shown, which clears its mark. Nothing is kept
// for a quarter that has not ended.
void mark_quarter_shown(Store& store, Preferences& preferences, Instant now, std::string_view label,
                        int number);

// One quarter's update as a file in the shape of the API's "create and amend a self-employment
// cumulative period summary" request: the JSON body itself, or a CSV file of its members by their paths
// ("periodIncome.turnover"). Amounts in pounds with two decimals. Exporting an ended quarter keeps its
// figures as shown. Fails for a quarter that has not started.
enum class QuarterFile { csv, json };
ReportFile quarter_update_file(Store& store, Preferences& preferences, Instant now, std::string_view label,
                               int number, QuarterFile type);

} // namespace brindle
