#include "core/domain/invoice_screen.h"

#include "core/domain/invoice_document.h"
#include "core/domain/invoice_lifecycle.h"
#include "core/sync/edit_lease.h"
#include "server/api.h"
#include "server/store_host.h"

namespace brindle {

namespace {

Json found(std::optional<Json> view) {
    if (!view)
        throw Failure(std::string(missing_invoice_message), FailureKind::not_found);
    return std::move(*view);
}

} // namespace

// The invoice screen and the printable invoice. Every change but printing runs under the edit lease;
// a move the status table does not allow is 400 "invalid" (a stale page cannot move a void invoice),
// a missing invoice 404, another device's lease 409.
// GET    /api/invoices/{id}/screen    the invoice screen's view
// GET    /api/invoices/{id}/document  the printable invoice's view; 404 also when its client is gone
// POST   /api/invoices/{id}/print     {} -> {}: a draft becomes printed (no lease: the next push carries it)
// POST   /api/invoices/{id}/sent      {"date": "yyyy-MM-dd"} -> {}: "Confirm Sent", its checks in order
// POST   /api/invoices/{id}/paid      {"date": "yyyy-MM-dd"} -> {}: "Confirm Paid", its checks in order
// POST   /api/invoices/{id}/void      {} -> {}: the closed-year guard on the issue day, then void
// DELETE /api/invoices/{id}           {} -> {}: a draft goes and its entries return to unbilled
void add_invoice_screen_routes(RouteTable& routes, ApiContext& context) {
    routes.json("GET", "/api/invoices/([^/]+)/screen", [&context](const http::Request& request) {
        return found(invoice_screen_view(context.stores.store(), request.captures.at(0)));
    });

    routes.json("GET", "/api/invoices/([^/]+)/document", [&context](const http::Request& request) {
        return found(invoice_document_view(context.stores.store(), request.captures.at(0)));
    });

    routes.json("POST", "/api/invoices/([^/]+)/print", [&context](const http::Request& request) {
        mark_invoice_printed(context.stores.store(), request.captures.at(0));
        return Json::object();
    });

    routes.json("POST", "/api/invoices/([^/]+)/sent", [&context](const http::Request& request) {
        Store& store = context.stores.store();
        const std::string& id = request.captures.at(0);
        std::string date = text_in(request_json(request), "date");
        check_invoice_sending(store, id, date);
        context.lease.with_edit_lease(store, [&] { mark_invoice_sent(store, id, date); });
        return Json::object();
    });

    routes.json("POST", "/api/invoices/([^/]+)/paid", [&context](const http::Request& request) {
        Store& store = context.stores.store();
        const std::string& id = request.captures.at(0);
        std::string date = text_in(request_json(request), "date");
        // The sheet's checks come before the lease is asked for.
        check_invoice_payment(store, id, date);
        context.lease.with_edit_lease(store, [&] { mark_invoice_paid(store, id, date); });
        return Json::object();
    });

    routes.json("POST", "/api/invoices/([^/]+)/void", [&context](const http::Request& request) {
        Store& store = context.stores.store();
        const std::string& id = request.captures.at(0);
        check_invoice_void(store, id);
        context.lease.with_edit_lease(store, [&] { void_invoice(store, id); });
        return Json::object();
    });

    routes.json("DELETE", "/api/invoices/([^/]+)", [&context](const http::Request& request) {
        Store& store = context.stores.store();
        const std::string& id = request.captures.at(0);
        context.lease.with_edit_lease(store, [&] { delete_invoice(store, id); });
        return Json::object();
    });
}

} // namespace brindle
