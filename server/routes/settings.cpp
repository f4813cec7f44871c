#include "core/domain/quarterly_updates.h"
#include "core/domain/settings_view.h"
#include "core/store/preferences.h"
#include "core/store/seeding.h"
#include "core/store/store.h"
#include "core/sync/edit_lease.h"
#include "server/api.h"
#include "server/store_host.h"

namespace brindle {

extern const char* const license_text; // the repository's LICENSE, compiled in

namespace {

std::string text_in(const Json& body, const char* name, const char* unreadable) {
    auto member = body.is_object() ? body.find(name) : body.end();
    if (member == body.end() || !member->is_string())
        throw Failure(unreadable, FailureKind::invalid);
    return member->get<std::string>();
}

} // namespace

// GET /api/about                             {"version", "licence"}: the About screen
// GET /api/settings                          {"mileageRateInPence", "detailedEntryStatus",
//                                            "quarterlyPeriods", "theme"}
// PUT /api/settings/mileage-rate {"text"}    the rate field's text as typed -> {"saved": bool}; text that
//                                            reads as no rate above 0 saves nothing. Runs under the edit
//                                            lease.
// PUT /api/settings/detailed-entry-status {"value": bool}: shows invoice statuses on log entries.
// PUT /api/settings/quarterly-periods {"value"} "standard" or "calendar": the quarters of Making Tax
//                                            Digital updates. Runs under the edit lease.
// PUT /api/settings/theme {"theme"}           "system", "light" or "dark", kept on this device
void add_settings_routes(RouteTable& routes, ApiContext& context) {
    routes.json("GET", "/api/about", [](const http::Request&) {
        return Json{{"version", BRINDLE_VERSION}, {"licence", license_text}};
    });

    routes.json("GET", "/api/settings", [&context](const http::Request&) {
        Json view = settings_view(context.stores.store());
        view["theme"] = context.preferences.theme();
        return view;
    });

    routes.json("PUT", "/api/settings/mileage-rate", [&context](const http::Request& request) {
        std::string text = text_in(request_json(request), "text", "The mileage rate could not be read.");
        auto pence = read_mileage_rate(text);
        if (!pence)
            return Json{{"saved", false}};
        Store& store = context.stores.store();
        context.lease.with_edit_lease(store, [&] { save_mileage_rate(store, *pence); });
        return Json{{"saved", true}};
    });

    routes.json("PUT", "/api/settings/detailed-entry-status", [&context](const http::Request& request) {
        Json body = request_json(request);
        auto value = body.find("value");
        if (value == body.end() || !value->is_boolean())
            throw Failure("Detailed entry status must be on or off.");
        Store& store = context.stores.store();
        ensure_settings(store);
        store.update("settings", 1, Json{{"detailedEntryStatus", value->get<bool>()}});
        return Json::object();
    });

    routes.json("PUT", "/api/settings/quarterly-periods", [&context](const http::Request& request) {
        auto periods = quarter_periods_named(
            text_in(request_json(request), "value", "Choose standard or calendar periods."));
        if (!periods)
            throw Failure("Choose standard or calendar periods.", FailureKind::invalid);
        Store& store = context.stores.store();
        context.lease.with_edit_lease(store, [&] { save_quarter_periods(store, *periods); });
        return Json::object();
    });

    routes.json("PUT", "/api/settings/theme", [&context](const http::Request& request) {
        std::string theme = text_in(request_json(request), "theme", "Choose System, Light or Dark.");
        if (theme != "system" && theme != "light" && theme != "dark")
            throw Failure("Choose System, Light or Dark.", FailureKind::invalid);
        context.preferences.set("brindle-theme", theme);
        return Json{{"theme", theme}};
    });
}

} // namespace brindle
