/*
 * Turns report figures into the rows and file names of two CSV exports, one of invoices and one of
 * billed work in detail. The row builders put a header first and one row for each record after it,
 * and report_csv_text writes such rows out as text. Cells are finished text by then, so formatting
 * of dates and amounts happens in the builders.
 */
#include "core/domain/report_csv.h"

#include "core/format/calendar.h"
#include "core/format/csv.h"
#include "core/format/money.h"

#include <algorithm>

namespace brindle {

namespace {

// The label with its slash as a hyphen, for file names.
std::string file_label(const FinancialYear& year) {
    std::string label = year.label;
    std::replace(label.begin(), label.end(), '/', '-');
    return label;
}

// A missing date gives an empty cell, which keeps the later columns in place.
std::string day_text(const std::optional<Instant>& date) {
    return date ? format_date(*date, "yyyy-MM-dd") : std::string();
}

} // namespace

std::string invoices_csv_name(const FinancialYear& year) {
    return "invoices-" + file_label(year) + ".csv";
}

CsvRows invoices_csv_rows(const ReportFigures& figures, bool paid_only) {
    CsvRows rows = {{"Invoice #", "Client", "Date", "Due Date", "Status", "Date Paid", "Total (£)"}};
    for (const auto& invoice : figures.invoices) {
        if (paid_only && invoice.status != "paid")
            continue;
        // A void invoice stays in the list but counts as 0, so adding up the Total column leaves
        // it out.
        rows.push_back({invoice.number, invoice.client, day_text(invoice.issued_at), day_text(invoice.due_at),
                        invoice.status, day_text(invoice.paid_at),
                        pounds_text(invoice.is_void() ? 0 : invoice.total)});
    }
    return rows;
}

std::string billing_detail_csv_name(const FinancialYear& year) {
    return "billing-detail-" + file_label(year) + ".csv";
}

CsvRows billing_detail_csv_rows(const ReportFigures& figures) {
    CsvRows rows = {
        {"Date", "Type", "Client", "Description", "Quantity", "Rate (£)", "Value (£)", "Status", "Invoice"}};
    for (const auto& row : figures.entries) {
        // These start empty for each row. An expense sets neither quantity nor rate, so both cells
        // stay blank.
        std::string type;
        std::string quantity;
        std::string rate;
        switch (row.kind) {
        case BillingRow::Kind::time:
            type = "Time";
            quantity = hours_text(row.quantity);
            rate = pounds_text(row.rate);
            break;
        case BillingRow::Kind::mileage:
            type = "Mileage";
            quantity = std::to_string(row.quantity);
            rate = pounds_text(row.rate);
            break;
        case BillingRow::Kind::charge:
            type = "Expense";
            break;
        }
        rows.push_back({format_date(row.date, "yyyy-MM-dd"), type, row.client, row.description, quantity,
                        rate, pounds_text(row.value), row.status, row.invoice});
    }
    return rows;
}

// The header is already the first of the rows, so it needs no step of its own.
std::string report_csv_text(const CsvRows& rows) {
    CsvWriter writer;
    for (const auto& row : rows)
        writer.line(row);
    return writer.take();
}

} // namespace brindle
