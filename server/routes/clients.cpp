#include "core/domain/clients.h"

#include "core/format/calendar.h"
#include "core/store/store.h"
#include "server/api.h"
#include "server/store_host.h"

#include <cstdlib>

namespace brindle {

namespace {

// An integer query value; a missing or unreadable one counts as `fallback`, as the form's fields do.
int integer_query(const http::Request& request, const std::string& name, int fallback) {
    auto text = request.query_value(name);
    if (!text)
        return fallback;
    char* end = nullptr;
    long value = std::strtol(text->c_str(), &end, 10);
    if (end == text->c_str() || value < -1000 || value > 1000)
        return fallback;
    return static_cast<int>(value);
}

std::string saved_id(std::optional<std::string> id) {
    if (!id)
        throw NotFound("There is no such client.");
    return *id;
}

std::string typed_confirmation(const Json& body) {
    if (!body.is_object())
        return {};
    auto confirmation = body.find("confirmation");
    if (confirmation == body.end() || !confirmation->is_string())
        return {};
    return confirmation->get<std::string>();
}

ClientForm form_of(const http::Request& request) {
    ClientForm form = client_form_from_json(request_json(request));
    if (auto error = client_form_error(form))
        throw Invalid(*error);
    return form;
}

} // namespace

// GET    /api/clients                    the list, in name order
// GET    /api/clients/new                the empty form
// GET    /api/clients/{id}               the form of a client (404 when there is none)
// POST   /api/clients                    the form state -> {"id"}; 400 "invalid" with the first failed check
// PUT    /api/clients/{id}               the same for an existing client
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
            throw NotFound("There is no such client.");
        return client_form_json(*form);
    });

    routes.json("POST", "/api/clients", [&context](const http::Request& request) {
        ClientForm form = form_of(request);
        form.id.clear();
        return Json{{"id", saved_id(save_client(context.stores.store(), form))}};
    });

    routes.json("PUT", "/api/clients/([^/]+)", [&context](const http::Request& request) {
        ClientForm form = form_of(request);
        form.id = request.captures.at(0);
        return Json{{"id", saved_id(save_client(context.stores.store(), form))}};
    });

    routes.json("GET", "/api/clients/([^/]+)/deletion", [&context](const http::Request& request) {
        auto view = client_deletion_view(context.stores.store(), request.captures.at(0));
        if (!view)
            throw NotFound("There is no such client.");
        return *view;
    });

    routes.json("DELETE", "/api/clients/([^/]+)", [&context](const http::Request& request) {
        if (typed_confirmation(request_json(request)) != deletion_confirmation)
            throw Invalid(std::string(deletion_confirmation_message));
        if (!delete_client(context.stores.store(), request.captures.at(0)))
            throw NotFound("There is no such client.");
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
