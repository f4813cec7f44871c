#pragma once

#include "core/base/clock.h"
#include "core/google/google_config.h"
#include "core/google/http_transport.h"
#include "core/store/value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

struct ClientForm;

inline constexpr const char* calendar_permission_message =
    "Calendar permission not granted. Disconnect and reconnect your Google account in Settings to enable "
    "calendar features.";
inline constexpr const char* calendar_delete_not_connected_message = "Not connected to Google.";

// One calendar the user owns, as the "Choose Calendar" sheet lists it.
struct OwnedCalendar {
    std::string id;
    std::string summary;
    bool primary = false;
    bool operator==(const OwnedCalendar&) const = default;
};

// The name of the calendar the program offers to create for its reminders.
inline constexpr std::string_view reminder_calendar_name = "Brindle";

struct CalendarAccess {
    bool ok = false;
    std::string reason; // when not ok
};

// Google Calendar API v3 at `config.api_base` + "/calendar/v3", for the invoice reminders. Each call
// asks `access_token` for a token; nothing means there is no account (a refresh that fails throws
// as GoogleAccount::get_valid_access_token does). No answer fails offline as the transport does.
class CalendarClient {
  public:
    using AccessToken = std::function<std::optional<std::string>()>;

    CalendarClient(HttpTransport& transport, GoogleConfig config, AccessToken access_token);

    // `scopes` are the connection's granted scopes, nothing without a connection. Checks, in order: a
    // connection, a scope naming "calendar", a token, then a probe of the calendar list. A connection
    // without the scope is answered here, before any request.
    CalendarAccess check_access(const std::optional<std::vector<std::string>>& scopes);

    // Sends `method` `path` (below the API's base) with a JSON body when one is given. Fails without a
    // token (not_connected_message), on 403 (calendar_permission_message) and on any other status
    // that is not 2xx ("Calendar API error (STATUS): " + the answer's text), kind refused_by_service
    // for the answers.
    HttpResponse request(std::string_view method, const std::string& path, const std::string& body = {});

    std::vector<OwnedCalendar> list_owned_calendars();
    // Creates the calendar named reminder_calendar_name.
    OwnedCalendar create_reminder_calendar();
    // Answers the new event's id.
    std::string create_event(const std::string& calendar_id, const Json& event);
    // A full replacement of the event.
    void update_event(const std::string& calendar_id, const std::string& event_id, const Json& event);
    // An event already gone (404 or 410) counts as deleted. Fails without a token
    // (calendar_delete_not_connected_message) and on any other refusal ("Failed to delete calendar
    // event (STATUS)").
    void delete_event(const std::string& calendar_id, const std::string& event_id);

  private:
    HttpRequest base_request(std::string_view method, const std::string& path,
                             const std::string& token) const;

    HttpTransport& m_transport;
    GoogleConfig m_config;
    AccessToken m_access_token;
};

// `value` percent-encoded as a URI component (everything but A-Z a-z 0-9 - _ . ! ~ * ' ( )).
std::string uri_component(std::string_view value);

// The reminder event of a client (`name`, `invoiceCycle`): "Invoice " + name, 08:00 to 08:30 in
// `time_zone` on the first reminder date after `now`, the cycle's rule, an e-mail and a pop-up at the
// start. Nothing when the client has no cycle.
std::optional<Json> reminder_event(const Json& client, Instant now, std::string_view time_zone);

// The client the reminder is made from while the form is being typed: the trimmed name ("Client" when
// empty) and the cycle as chosen.
Json provisional_client(std::string_view name, std::string_view frequency, int anchor_day, int anchor_month);

// The text the form shows when the access check fails.
std::string calendar_access_message(const std::string& reason);

// Keeps the client's recorded event in step before the client is saved: with a cycle the event is
// replaced by one made from the form at `now`, without one it is deleted. Does nothing when no event
// is recorded; every failure is ignored (the client is saved as built). Call only while connected.
void keep_reminder_in_step(CalendarClient& calendar, const ClientForm& form, Instant now,
                           std::string_view time_zone);

} // namespace brindle
