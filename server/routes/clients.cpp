#include "core/domain/clients.h"

#include "core/format/calendar.h"
#include "core/store/store.h"
#include "server/api.h"
#include "server/routes/calendar.h"
#include "server/store_host.h"

#include <charconv>

namespace brindle {

namespace {

// An integer query value; a missing or unreadable one counts as `fallback`, as the form's fields do.
int integer_query(const http::Request& request, const std::string& name, int fallback) {
    auto text = request.query_value(name);
    if (!text)
        return fallback;
    int value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || value < -1000 || value > 1000)
        return fallback;
    return value;
}

[[noreturn]] void no_such_client() {
    throw Failure(std::string(no_such_client_message), FailureKind::not_found);
}

// A form that passes its checks first brings its calendar reminder in line, then is saved.
std::string save_with_reminder(ApiContext& context, const ClientForm& form) {
    if (!client_form_error(form))
        keep_client_reminder_in_step(context, form);
    return save_client(context.stores.store(), form);
}

} // namespace

// GET    /api/clients                    the list, in name order
// GET    /api/clients/new                the empty form
// GET    /api/clients/{id}               the form of a client (404 when there is none)
// POST   /api/clients                    the form state -> {"id"}; 400 "invalid" with the first failed check
// PUT    /api/clients/{id}               the same for an existing client
//        (both replace a recorded calendar reminder first, or delete it when the cycle is gone)
// GET    /api/clients/{id}/deletion      the name and the counts the deletion dialog lists
// DELETE /api/clients/{id}               {"confirmation":"DELETE"}: the client with all its work and invoices
// GET    /api/invoice-cycles/upcoming?frequency=&anchorDay=&anchorMonth=   the form's preview dates
void add_client_routes(RouteTable& routes, ApiContext& context) {
    routes.json("GET", "/api/clients",
                [&context](const http::Request&) { return client_list_view(context.stores.store()); });

    routes.json("GET", "/api/clients/new",
                [](const http::Request&) { return client_form_json(new_client_form()); });

    routes.json("GET", "/api/clients/([^/]+)", [&context](const http::Request& request) {
        auto form = load_client_form(context.stores.store(), request.captures.at(0));
        if (!form)
            no_such_client();
        return client_form_json(*form);
    });

    routes.json("POST", "/api/clients", [&context](const http::Request& request) {
        check_editor_lease(context, request);
        ClientForm form = client_form_from_json(request_json(request));
        form.id.clear();
        return Json{{"id", save_with_reminder(context, form)}};
    });

    routes.json("PUT", "/api/clients/([^/]+)", [&context](const http::Request& request) {
        check_editor_lease(context, request);
        ClientForm form = client_form_from_json(request_json(request));
        form.id = request.captures.at(0);
        return Json{{"id", save_with_reminder(context, form)}};
    });

    routes.json("GET", "/api/clients/([^/]+)/deletion", [&context](const http::Request& request) {
        auto view = client_deletion_view(context.stores.store(), request.captures.at(0));
        if (!view)
            no_such_client();
        return *view;
    });

    routes.json("DELETE", "/api/clients/([^/]+)", [&context](const http::Request& request) {
        check_editor_lease(context, request);
        if (text_in(request_json(request), "confirmation") != deletion_confirmation)
            throw Failure(std::string(deletion_confirmation_message), FailureKind::invalid);
        delete_client(context.stores.store(), request.captures.at(0));
        return Json::object();
    });

    routes.json("GET", "/api/invoice-cycles/upcoming", [&context](const http::Request& request) {
        Instant now = context.stores.store().clock().now();
        Json dates = Json::array();
        for (Instant date : upcoming_invoice_dates(request.query_value("frequency").value_or(""),
                                                   integer_query(request, "anchorDay", 1),
                                                   integer_query(request, "anchorMonth", 1), now))
            dates.push_back(format_date(date, "d MMM yyyy"));
        return Json{{"dates", std::move(dates)}};
    });
}

} // namespace brindle
