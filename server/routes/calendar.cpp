#include "server/routes/calendar.h"

#include "core/domain/clients.h"
#include "core/format/time_zone.h"
#include "core/google/calendar_client.h"
#include "core/google/google_account.h"
#include "core/google/google_services.h"
#include "core/store/store.h"
#include "server/api.h"
#include "server/store_host.h"

namespace brindle {

namespace {

// The account and a Calendar client on its tokens, found afresh for each request (the store may have
// been replaced).
template <typename Action> auto with_calendar(ApiContext& context, Action&& action) {
    Store& store = context.stores.store();
    SecretServiceVault vault(store.file().parent_path());
    GoogleAccount account(context.google, store, vault);
    CalendarClient calendar(context.google.transport(), context.google.config(),
                            [&account] { return account.get_valid_access_token(); });
    return action(account, calendar);
}

std::optional<std::vector<std::string>> granted_scopes(GoogleAccount& account) {
    Json status = account.status();
    if (!status.value("connected", false))
        return std::nullopt;
    std::vector<std::string> scopes;
    for (const Json& scope : status.value("scopes", Json::array()))
        if (scope.is_string())
            scopes.push_back(scope.get<std::string>());
    return scopes;
}

int integer_in(const Json& body, const char* name, int fallback) {
    auto found = body.find(name);
    return found != body.end() && found->is_number_integer() ? found->get<int>() : fallback;
}

Json calendar_json(const OwnedCalendar& calendar) {
    return Json{{"id", calendar.id}, {"summary", calendar.summary}, {"primary", calendar.primary}};
}

} // namespace

// GET    /api/calendar/access      {"ok":true} or {"ok":false,"reason","message"}: the message is the form's
// GET    /api/calendar/calendars   {"calendars":[{"id","summary","primary"}]}: the calendars the user owns
// POST   /api/calendar/calendars   creates the "Brindle" calendar -> {"id","summary","primary"}
// POST   /api/calendar/events      {"calendarId","name","cycle":{"frequency","anchorDay","anchorMonth"}}
//                                  -> {"calendarEventId"}: the reminder of the client being typed
// DELETE /api/calendar/events      {"calendarId","calendarEventId"}
// None of them writes a client: the form records what they answer and the client's save keeps it.
void add_calendar_routes(RouteTable& routes, ApiContext& context) {
    routes.json("GET", "/api/calendar/access", [&context](const http::Request&) {
        return with_calendar(context, [](GoogleAccount& account, CalendarClient& calendar) {
            CalendarAccess access = calendar.check_access(granted_scopes(account));
            if (access.ok)
                return Json{{"ok", true}};
            return Json{{"ok", false},
                        {"reason", access.reason},
                        {"message", calendar_access_message(access.reason)}};
        });
    });

    routes.json("GET", "/api/calendar/calendars", [&context](const http::Request&) {
        return with_calendar(context, [](GoogleAccount&, CalendarClient& calendar) {
            Json list = Json::array();
            for (const OwnedCalendar& owned : calendar.list_owned_calendars())
                list.push_back(calendar_json(owned));
            return Json{{"calendars", std::move(list)}};
        });
    });

    routes.json("POST", "/api/calendar/calendars", [&context](const http::Request&) {
        return with_calendar(context, [](GoogleAccount&, CalendarClient& calendar) {
            return calendar_json(calendar.create_reminder_calendar());
        });
    });

    routes.json("POST", "/api/calendar/events", [&context](const http::Request& request) {
        Json body = request_json(request);
        std::string calendar_id = text_in(body, "calendarId");
        Json cycle = body.value("cycle", Json::object());
        if (!cycle.is_object())
            cycle = Json::object();
        Json client =
            provisional_client(text_in(body, "name"), text_in(cycle, "frequency"),
                               integer_in(cycle, "anchorDay", 1), integer_in(cycle, "anchorMonth", 1));
        auto event = reminder_event(client, context.stores.store().clock().now(), device_time_zone_name());
        if (calendar_id.empty() || !event)
            throw Failure("Choose a calendar and an invoice cycle first.", FailureKind::invalid);
        return with_calendar(context, [&](GoogleAccount&, CalendarClient& calendar) {
            return Json{{"calendarEventId", calendar.create_event(calendar_id, *event)}};
        });
    });

    routes.json("DELETE", "/api/calendar/events", [&context](const http::Request& request) {
        Json body = request_json(request);
        return with_calendar(context, [&](GoogleAccount&, CalendarClient& calendar) {
            calendar.delete_event(text_in(body, "calendarId"), text_in(body, "calendarEventId"));
            return Json::object();
        });
    });
}

void keep_client_reminder_in_step(ApiContext& context, const ClientForm& form) {
    if (!form.cycle.calendar)
        return;
    with_calendar(context, [&](GoogleAccount& account, CalendarClient& calendar) {
        // Without a connection the save leaves the reminder out; the event stays in Calendar.
        if (!account.status().value("connected", false))
            return;
        try {
            keep_reminder_in_step(calendar, form, context.stores.store().clock().now(),
                                  device_time_zone_name());
        } catch (const Failure&) {
            // A token that cannot be refreshed or no network: the client is saved all the same.
        }
    });
}

} // namespace brindle
