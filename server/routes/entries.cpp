#include "core/domain/entries.h"

#include "core/store/store.h"
#include "server/api.h"
#include "server/store_host.h"

namespace brindle {

namespace {

WorkKind kind_of(const std::string& name) {
    auto kind = work_kind_named(name);
    if (!kind)
        throw Failure("There is no such kind of entry.", FailureKind::not_found);
    return *kind;
}

} // namespace

// {type} is "time" or "mileage"; any other is 404.
// GET    /api/entries/new?type=&date=           the form for a new entry (time and today by default)
// GET    /api/entries/{type}/{id}               the form of an entry with its billed notice; 404 when missing
// POST   /api/entries/{type}                    the form -> {"id"}; 400 "invalid" with the first failed check
// PUT    /api/entries/{type}/{id}               the same for an entry; 400 when billed, 404 when missing
// POST   /api/entries/{type}/{id}/delete-check  {"date"} -> {} when the entry may go, else 400 with why
// DELETE /api/entries/{type}/{id}               {"date"} -> {}; the same checks, then the entry is gone
void add_entry_routes(RouteTable& routes, ApiContext& context) {
    routes.json("GET", "/api/entries/new", [&context](const http::Request& request) {
        WorkKind kind = kind_of(request.query_value("type").value_or("time"));
        return new_entry_view(context.stores.store(), kind, request.query_value("date").value_or(""));
    });

    routes.json("GET", "/api/entries/([^/]+)/([^/]+)", [&context](const http::Request& request) {
        WorkKind kind = kind_of(request.captures.at(0));
        auto view = entry_view(context.stores.store(), kind, request.captures.at(1));
        if (!view)
            throw Failure("There is no such entry.", FailureKind::not_found);
        return *view;
    });

    routes.json("POST", "/api/entries/([^/]+)", [&context](const http::Request& request) {
        check_editor_lease(context, request);
        WorkKind kind = kind_of(request.captures.at(0));
        EntryForm form = entry_form_from_json(request_json(request));
        return Json{{"id", save_entry(context.stores.store(), kind, "", form)}};
    });

    routes.json("PUT", "/api/entries/([^/]+)/([^/]+)", [&context](const http::Request& request) {
        check_editor_lease(context, request);
        WorkKind kind = kind_of(request.captures.at(0));
        EntryForm form = entry_form_from_json(request_json(request));
        return Json{{"id", save_entry(context.stores.store(), kind, request.captures.at(1), form)}};
    });

    routes.json("POST", "/api/entries/([^/]+)/([^/]+)/delete-check",
                [&context](const http::Request& request) {
                    WorkKind kind = kind_of(request.captures.at(0));
                    delete_entry(context.stores.store(), kind, request.captures.at(1),
                                 text_in(request_json(request), "date"), Deletion::check_only);
                    return Json::object();
                });

    routes.json("DELETE", "/api/entries/([^/]+)/([^/]+)", [&context](const http::Request& request) {
        check_editor_lease(context, request);
        WorkKind kind = kind_of(request.captures.at(0));
        delete_entry(context.stores.store(), kind, request.captures.at(1),
                     text_in(request_json(request), "date"), Deletion::remove);
        return Json::object();
    });
}

} // namespace brindle
