#include "core/audit/audit_view.h"
#include "core/domain/quarterly_updates.h"
#include "core/domain/report_views.h"
#include "core/store/store.h"
#include "server/api.h"
#include "server/store_host.h"

#include <charconv>

namespace brindle {

namespace {

std::string text_in(const Json& body, const char* name) {
    if (!body.is_object())
        return {};
    auto member = body.find(name);
    if (member == body.end() || !member->is_string())
        return {};
    return member->get<std::string>();
}

// A whole number from the query, or `fallback` when absent or not a number (as the page reads links).
int number_in(const http::Request& request, const std::string& name, int fallback) {
    auto text = request.query_value(name);
    if (!text)
        return fallback;
    int value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    return error == std::errc() && end == text->data() + text->size() ? value : fallback;
}

ReportLink link_in(const http::Request& request) {
    auto type = report_type_named(request.query_value("type").value_or(""));
    if (!type)
        throw Failure("Unknown report type", FailureKind::invalid);
    ReportLink link;
    link.type = *type;
    link.start_year = number_in(request, "fy", 0);
    link.start = {number_in(request, "fm", 4), number_in(request, "fd", 6)};
    link.paid_only = request.query_value("paidOnly").value_or("") == "1";
    return link;
}

} // namespace

// The reports screen, the printable reports and year closing.
// GET  /api/reports?year=2024/25&unpaid=1&entries=1   the screen's view of one year (the newest offered
//                                                     when `year` is absent or not offered); `unpaid`
//                                                     "1" or absent lists every invoice, else paid only;
//                                                     `entries=1` adds the Billing Detail rows;
//                                                     `invoices=0` leaves out the Invoice Detail rows
// GET  /api/reports/print?type=&fy=&fm=&fd=&paidOnly=  a printable report; 400 for an unknown type or a
//                                                     link naming no year
// GET  /api/reports/invoices.csv?year=&unpaid=        the Invoice Detail rows as "invoices-2025-26.csv"
// GET  /api/reports/billing-detail.csv?year=          the Billing Detail rows as "billing-detail-2025-26.csv"
// GET  /api/reports/quarterly?year=2026/27            the Quarterly updates section of a tax year from
//                                                     2026/27 (the current one without `year`); keeps
//                                                     what each ended quarter shows on this device
// POST /api/reports/quarterly/shown {"year","quarter"} -> {}: the quarter's figures now are the ones shown
// GET  /api/reports/quarterly/update.csv?year=&quarter=1  one quarter's cumulative update, as CSV or as
// GET  /api/reports/quarterly/update.json?year=&quarter=1 the API's JSON body; 400 before it starts
// POST /api/reports/close   {"year"} -> {}: snapshot and lock; 400 while the year has not ended
// POST /api/reports/reopen  {"year","confirmation"} -> {}: 400 unless the trimmed text is the label
// Closing and reopening are written to the audit log with the snapshot's figures, so the figures of a
// reopened year remain readable there.
void add_report_routes(RouteTable& routes, ApiContext& context, AuditLog& audit) {
    routes.json("GET", "/api/reports", [&context](const http::Request& request) {
        Store& store = context.stores.store();
        ReportsRequest wanted;
        wanted.year = request.query_value("year").value_or("");
        wanted.include_unpaid = request.query_value("unpaid").value_or("1") == "1";
        wanted.entries =
            request.query_value("entries").value_or("") == "1" ? EntryRows::include : EntryRows::omit;
        wanted.invoice_rows = request.query_value("invoices").value_or("1") != "0";
        return reports_view(store, store.clock().now(), wanted);
    });

    routes.json("GET", "/api/reports/print", [&context](const http::Request& request) {
        Store& store = context.stores.store();
        return printable_report_view(store, store.clock().now(), link_in(request));
    });

    for (const auto& [pattern, report] :
         {std::pair{"/api/reports/invoices\\.csv", ReportType::invoices},
          std::pair{"/api/reports/billing-detail\\.csv", ReportType::entries}}) {
        ReportType type = report;
        routes.download("GET", pattern, [&context, type](const http::Request& request) {
            Store& store = context.stores.store();
            ReportsRequest wanted;
            wanted.year = request.query_value("year").value_or("");
            wanted.include_unpaid = request.query_value("unpaid").value_or("1") == "1";
            ReportFile file = report_csv_file(store, store.clock().now(), type, wanted);
            return RouteTable::Download{file.name, "text/csv; charset=utf-8", std::move(file.text)};
        });
    }

    routes.json("GET", "/api/reports/quarterly", [&context](const http::Request& request) {
        Store& store = context.stores.store();
        return quarterly_view(store, context.preferences, store.clock().now(),
                              request.query_value("year").value_or(""));
    });

    routes.json("POST", "/api/reports/quarterly/shown", [&context](const http::Request& request) {
        Json body = request_json(request);
        auto quarter = body.is_object() ? body.find("quarter") : body.end();
        if (quarter == body.end() || !quarter->is_number_integer())
            throw Failure("Name the quarter, 1 to 4.", FailureKind::invalid);
        Store& store = context.stores.store();
        mark_quarter_shown(store, context.preferences, store.clock().now(), text_in(body, "year"),
                           quarter->get<int>());
        return Json::object();
    });

    for (const auto& [pattern, type] :
         {std::pair{"/api/reports/quarterly/update\\.csv", QuarterFile::csv},
          std::pair{"/api/reports/quarterly/update\\.json", QuarterFile::json}}) {
        QuarterFile file_type = type;
        routes.download("GET", pattern, [&context, file_type](const http::Request& request) {
            Store& store = context.stores.store();
            ReportFile file = quarter_update_file(store, context.preferences, store.clock().now(),
                                                  request.query_value("year").value_or(""),
                                                  number_in(request, "quarter", 0), file_type);
            return RouteTable::Download{file.name,
                                        file_type == QuarterFile::json ? "application/json; charset=utf-8"
                                                                       : "text/csv; charset=utf-8",
                                        std::move(file.text)};
        });
    }

    routes.json("POST", "/api/reports/close", [&context, &audit](const http::Request& request) {
        ClosedYear closed = close_report_year(context.stores.store(), text_in(request_json(request), "year"));
        audit.append(audit_action::year_closed, actor_user, closed_year_audit_detail(closed));
        return Json::object();
    });

    routes.json("POST", "/api/reports/reopen", [&context, &audit](const http::Request& request) {
        Json body = request_json(request);
        auto reopened =
            reopen_report_year(context.stores.store(), text_in(body, "year"), text_in(body, "confirmation"));
        if (reopened)
            audit.append(audit_action::year_reopened, actor_user, closed_year_audit_detail(*reopened));
        return Json::object();
    });
}

} // namespace brindle
