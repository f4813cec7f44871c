#pragma once

#include "core/domain/report_figures.h"

#include <string>
#include <vector>

namespace brindle {

// The rows of a report CSV file, its header first, every field as plain text (quoting is the writer's).
using CsvRows = std::vector<std::vector<std::string>>;

// "invoices-2025-26.csv": the Invoice Detail rows as the screen lists them ("Include unpaid" applies).
// Dates "yyyy-MM-dd", amounts in pounds with two decimals, "0.00" for a void invoice.
std::string invoices_csv_name(const FinancialYear& year);
CsvRows invoices_csv_rows(const ReportFigures& figures, bool paid_only);

// "billing-detail-2025-26.csv": the Billing Detail rows; needs figures read with EntryRows::include.
std::string billing_detail_csv_name(const FinancialYear& year);
CsvRows billing_detail_csv_rows(const ReportFigures& figures);

// The file's text: UTF-8, no byte-order mark, fields quoted as csv_field() quotes them.
std::string report_csv_text(const CsvRows& rows);

} // namespace brindle
