#include "core/domain/invoices.h"

#include "core/domain/invoice_lists.h"
#include "core/store/store.h"
#include "server/api.h"
#include "server/store_host.h"

#include <charconv>

namespace brindle {

// GET  /api/invoices                            the Invoices tab: in flight, outstanding, count
// GET  /api/invoices/history?client=&from=&to=&status=&limit=   the history, filtered and paged
// GET  /api/invoices/new?clientId=              the new-invoice form: clients, proposed number, dates
// GET  /api/invoices/new/entries?clientId=      the client's unbilled time and mileage to choose from
// POST /api/invoices/new/total                  the form -> {"total"} of the ticked entries' lines
// POST /api/invoices                            the form -> {"id"}; 400 "invalid" with the first failed check
void add_invoice_routes(RouteTable& routes, ApiContext& context) {
    routes.json("GET", "/api/invoices",
                [&context](const http::Request&) { return invoice_list_view(context.stores.store()); });

    routes.json("GET", "/api/invoices/history", [&context](const http::Request& request) {
        InvoiceHistoryFilters filters;
        filters.client = request.query_value("client").value_or("");
        filters.from = request.query_value("from").value_or("");
        filters.to = request.query_value("to").value_or("");
        filters.status = request.query_value("status").value_or("all");
        if (auto limit = request.query_value("limit")) {
            long long value = 0;
            auto [end, error] = std::from_chars(limit->data(), limit->data() + limit->size(), value);
            if (error != std::errc() || end != limit->data() + limit->size() || value < 1)
                throw Failure("The number of invoices to show must be a whole number above 0.");
            filters.limit = value;
        }
        return invoice_history_view(context.stores.store(), filters);
    });

    routes.json("GET", "/api/invoices/new", [&context](const http::Request& request) {
        return new_invoice_view(context.stores.store(), request.query_value("clientId").value_or(""));
    });

    routes.json("GET", "/api/invoices/new/entries", [&context](const http::Request& request) {
        return unbilled_work_view(context.stores.store(), request.query_value("clientId").value_or(""));
    });

    routes.json("POST", "/api/invoices/new/total", [&context](const http::Request& request) {
        return invoice_selection_total(context.stores.store(), invoice_form_from_json(request_json(request)));
    });

    routes.json("POST", "/api/invoices", [&context](const http::Request& request) {
        check_editor_lease(context, request);
        InvoiceForm form = invoice_form_from_json(request_json(request));
        return Json{{"id", create_invoice(context.stores.store(), form)}};
    });
}

} // namespace brindle
