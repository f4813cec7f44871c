#pragma once

#include "core/domain/report_figures.h"
#include "core/store/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace brindle {

class Store;

struct ReportsRequest {
    std::string year;           // a label; the newest offered year when empty or not offered
    bool include_unpaid = true; // "Include unpaid": every status, or paid invoices only
    EntryRows entries = EntryRows::omit;
    bool invoice_rows = true; // the Invoice Detail rows (null in the view without them)
};

// The reports screen: the years offered, then the six sections of the selected year, every figure as
// the screen shows it. The SA103 section shows the snapshot when the year is closed.
Json reports_view(Store& store, Instant now, const ReportsRequest& request);

enum class ReportType { invoices, entries };
std::optional<ReportType> report_type_named(std::string_view name);

// The year of a printable report or CSV file: the year holding local midnight of `fy`-`fm`-`fd`, with
// that start, whatever the profile's.
struct ReportLink {
    ReportType type = ReportType::invoices;
    int start_year = 0;
    FinancialYearStart start;
    bool paid_only = false;
};

// The printable page of one detail table, its dates written in full.
Json printable_report_view(Store& store, Instant now, const ReportLink& link);

// A report CSV file of the year labelled `year` (the newest offered when not offered), its rows as the
// screen lists them: the invoices ("Include unpaid" applies) or the Billing Detail.
struct ReportFile {
    std::string name;
    std::string text;
};
ReportFile report_csv_file(Store& store, Instant now, ReportType type, const ReportsRequest& request);

// The label of the year a link names; fails for a start that is no valid date.
FinancialYear report_link_year(const ReportLink& link);

// Closes the year with a snapshot of its live SA103 figures and answers the record stored; refused
// while the year has not ended.
ClosedYear close_report_year(Store& store, std::string_view label);
// Reopens a closed year once `confirmation`, trimmed, is the label exactly, and answers the record
// that was removed (nothing when the year was not closed).
std::optional<ClosedYear> reopen_report_year(Store& store, std::string_view label,
                                             std::string_view confirmation);

// The audit log's detail of a closing or a reopening: the year, when it was closed, a one-line summary
// and every snapshot figure as money text ("turnover", "box11" to "box19", "totalExpenses",
// "netProfit"), so what was filed can still be read once the snapshot is gone.
Json closed_year_audit_detail(const ClosedYear& closed);

// "1,234": whole numbers grouped in thousands.
std::string grouped_number(std::int64_t value);

} // namespace brindle
