#include "core/domain/invoice_screen.h"

#include "core/domain/invoice_document.h"
#include "core/domain/invoice_lifecycle.h"
#include "core/google/google_account.h"
#include "core/google/google_services.h"
#include "core/google/invoice_sending.h"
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

// A list of addresses in a request body: missing is empty; anything but a list of text is refused.
std::vector<std::string> addresses_in(const Json& body, const char* name) {
    std::vector<std::string> addresses;
    auto list = body.find(name);
    if (list == body.end() || list->is_null())
        return addresses;
    if (!list->is_array())
        throw Failure("The recipients must be lists of addresses.", FailureKind::invalid);
    for (const Json& address : *list) {
        if (!address.is_string())
            throw Failure("The recipients must be lists of addresses.", FailureKind::invalid);
        addresses.push_back(address.get<std::string>());
    }
    return addresses;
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
// POST   /api/invoices/{id}/email     {"to":[…],"cc":[…],"bcc":[…],"message":"…"} -> {}: sends it through
//                                     Gmail and records the send, under the lease. One short request,
//                                     not a job: the sheet waits for its answer.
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

    routes.json("POST", "/api/invoices/([^/]+)/email", [&context](const http::Request& request) {
        Store& store = context.stores.store();
        Json body = request_json(request);
        InvoiceEmailRequest email{request.captures.at(0), addresses_in(body, "to"), addresses_in(body, "cc"),
                                  addresses_in(body, "bcc"), text_in(body, "message")};
        SecretServiceVault vault(store.file().parent_path());
        GoogleAccount account(context.google, store, vault);
        context.lease.with_edit_lease(store, [&] {
            send_invoice_email(
                store, context.google.transport(), context.google.config(),
                [&account] { return account.get_valid_access_token(); }, email);
        });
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
