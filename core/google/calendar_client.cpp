/*
 * Talks to the Google Calendar API to find or create calendars and to write the repeating invoice
 * reminder of a client. Most calls go through request, which fetches a token, sends and turns a
 * bad status into a Failure; check_access and delete_event send for themselves because they treat
 * failing statuses differently. The free functions below the class build the event from a client's
 * invoice cycle, and keep_reminder_in_step joins both halves when a client form is saved.
 */
#include "core/google/calendar_client.h"

#include "core/base/failure.h"
#include "core/base/text.h"
#include "core/domain/clients.h"
#include "core/domain/invoice_cycle.h"
#include "core/google/google_account.h"

#include <charconv>

namespace brindle {

namespace {

constexpr std::string_view calendar_path = "/calendar/v3";

// 24 characters hold any 64-bit number with its sign, so the conversion cannot run out of room.
std::string status_number(long status) {
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, status);
    return std::string(digits, end);
}

// A member that is absent, null or of another type reads as an empty string, so callers test for
// emptiness and need no type check of their own.
std::string text_of(const Json& object, const char* name) {
    auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

Json answer_of(const HttpResponse& response) {
    // With exceptions off, broken JSON comes back as a discarded value. That is no object either,
    // so the one check below covers both malformed text and an answer of the wrong shape.
    Json answer = Json::parse(response.body, nullptr, false);
    if (!answer.is_object())
        throw Failure("Calendar API error (" + status_number(response.status) +
                          "): the answer could not be read",
                      FailureKind::refused_by_service);
    return answer;
}

// Both ids are encoded because they become single path segments: an @ turns into %40, and a slash
// would otherwise split the path.
std::string event_path(const std::string& calendar_id, const std::string& event_id = {}) {
    std::string path = "/calendars/" + uri_component(calendar_id) + "/events";
    if (!event_id.empty())
        path += "/" + uri_component(event_id);
    return path;
}

} // namespace

// Keeps the same characters as JavaScript's encodeURIComponent and writes each other byte as % and
// two hex digits. Text in UTF-8 is encoded byte by byte, so é (C3 A9) becomes %C3%A9.
std::string uri_component(std::string_view value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : value) {
        // Where char is signed, bytes from 0x80 up are negative, and the shift below would index
        // outside the hex table.
        auto byte = static_cast<unsigned char>(c);
        bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') ||
                          std::string_view("-_.!~*'()").find(c) != std::string_view::npos;
        if (unreserved) {
            out += c;
            continue;
        }
        out += '%';
        out += hex[byte >> 4];
        out += hex[byte & 15];
    }
    return out;
}

CalendarClient::CalendarClient(HttpTransport& transport, GoogleConfig config, AccessToken access_token)
    : m_transport(transport), m_config(std::move(config)), m_access_token(std::move(access_token)) {}

// The path is appended as it stands, so it must already be encoded and carry its own query.
HttpRequest CalendarClient::base_request(std::string_view method, const std::string& path,
                                         const std::string& token) const {
    HttpRequest request;
    request.method = std::string(method);
    request.url = m_config.api_base + std::string(calendar_path) + path;
    request.headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
    request.stall_timeout = m_config.stall_timeout;
    request.connect_timeout = m_config.connect_timeout;
    return request;
}

// Goes from the cheapest test to the dearest: the granted scopes, then a token, then one real
// request. Each refusal comes back as a reason to show rather than as an exception.
CalendarAccess CalendarClient::check_access(const std::optional<std::vector<std::string>>& scopes) {
    if (!scopes)
        return {false, "No Google connection found."};
    bool granted = false;
    std::string listed;
    for (const std::string& scope : *scopes) {
        // Any scope with "calendar" in its text counts as granted. The loop goes on after a match,
        // but the list it builds is used only when there was none.
        granted = granted || scope.find("calendar") != std::string::npos;
        listed += (listed.empty() ? "" : ", ") + scope;
    }
    if (!granted)
        return {false, "Calendar scope not in granted scopes: " + listed};
    std::optional<std::string> token;
    try {
        token = m_access_token();
    } catch (const Failure& failure) {
        // Being offline says nothing about access, so it goes on to the caller. Other failures
        // leave the token empty and end in the answer below.
        if (failure.kind() == FailureKind::offline)
            throw;
    }
    if (!token)
        return {false, "Could not get a valid token."};
    // Asks for a single entry, since only the status matters here.
    HttpResponse response =
        m_transport.send(base_request("GET", "/users/me/calendarList?maxResults=1", *token));
    if (!response.ok())
        return {false, "Calendar API probe returned " + status_number(response.status) + "."};
    return {true, {}};
}

// The token is fetched anew for each call, and nothing is sent without one. A 403 gets the
// permission message; other failing statuses carry the service's own answer in the text.
HttpResponse CalendarClient::request(std::string_view method, const std::string& path,
                                     const std::string& body) {
    std::optional<std::string> token = m_access_token();
    if (!token)
        throw Failure(not_connected_message);
    HttpRequest request = base_request(method, path, *token);
    request.body = body;
    HttpResponse response = m_transport.send(request);
    if (response.status == 403)
        throw Failure(calendar_permission_message, FailureKind::refused_by_service);
    if (!response.ok())
        throw Failure("Calendar API error (" + status_number(response.status) + "): " + response.body,
                      FailureKind::refused_by_service);
    return response;
}

std::vector<OwnedCalendar> CalendarClient::list_owned_calendars() {
    Json answer = answer_of(request("GET", "/users/me/calendarList?minAccessRole=owner"));
    std::vector<OwnedCalendar> calendars;
    auto items = answer.find("items");
    // An answer without a list means no calendars, not a failure. Entries without an id are
    // skipped below, as no later call could address them.
    if (items == answer.end() || !items->is_array())
        return calendars;
    for (const Json& item : *items) {
        if (!item.is_object() || text_of(item, "id").empty())
            continue;
        auto primary = item.find("primary");
        calendars.push_back({text_of(item, "id"), text_of(item, "summary"),
                             primary != item.end() && primary->is_boolean() && primary->get<bool>()});
    }
    return calendars;
}

OwnedCalendar CalendarClient::create_reminder_calendar() {
    Json answer = answer_of(
        request("POST", "/calendars", Json{{"summary", std::string(reminder_calendar_name)}}.dump()));
    // A calendar just created is a secondary one, hence the fixed false.
    return {text_of(answer, "id"), text_of(answer, "summary"), false};
}

// Gives an empty string when the answer has no id, so a caller that stores the id should expect
// that.
std::string CalendarClient::create_event(const std::string& calendar_id, const Json& event) {
    Json answer = answer_of(request("POST", event_path(calendar_id), event.dump()));
    return text_of(answer, "id");
}

// PUT replaces the whole event, so the event passed must be complete: a field left out is not kept
// from before.
void CalendarClient::update_event(const std::string& calendar_id, const std::string& event_id,
                                  const Json& event) {
    request("PUT", event_path(calendar_id, event_id), event.dump());
}

// Does not use request, which would throw on the 404 and 410 that count as success here: the event
// is gone either way, so deleting twice does no harm.
void CalendarClient::delete_event(const std::string& calendar_id, const std::string& event_id) {
    std::optional<std::string> token = m_access_token();
    if (!token)
        throw Failure(calendar_delete_not_connected_message);
    HttpResponse response =
        m_transport.send(base_request("DELETE", event_path(calendar_id, event_id), *token));
    // Calendar answers 410 Gone for an event deleted before, 404 for one it never had.
    if (response.ok() || response.status == 404 || response.status == 410)
        return;
    throw Failure("Failed to delete calendar event (" + status_number(response.status) + ")",
                  FailureKind::refused_by_service);
}

// Gives nothing when the client's cycle yields no rule or no first date. The times carry no offset
// and name the zone beside them, so each repeat stays at 08:00 on the local clock when daylight
// time starts or ends.
std::optional<Json> reminder_event(const Json& client, Instant now, std::string_view time_zone) {
    std::string rule = cycle_recurrence_rule(client);
    std::string date = first_reminder_date(client, now);
    if (rule.empty() || date.empty())
        return std::nullopt;
    std::string zone(time_zone);
    return Json{
        {"summary", "Invoice " + text_of(client, "name")},
        {"start", {{"dateTime", date + "T08:00:00"}, {"timeZone", zone}}},
        {"end", {{"dateTime", date + "T08:30:00"}, {"timeZone", zone}}},
        {"recurrence", Json::array({rule})},
        {"reminders",
         {{"useDefault", false},
          {"overrides",
           Json::array({{{"method", "email"}, {"minutes", 0}}, {{"method", "popup"}, {"minutes", 0}}})}}},
    };
}

// Builds just the fields of a client that the reminder functions need, before there is a saved
// one. The anchor month is written only for quarterly cycles, and a blank name becomes "Client".
Json provisional_client(std::string_view name, std::string_view frequency, int anchor_day, int anchor_month) {
    std::string trimmed = trim(name);
    Json cycle = {{"frequency", std::string(frequency)}, {"anchorDay", anchor_day}};
    if (frequency == "quarterly")
        cycle["anchorMonth"] = anchor_month;
    return Json{{"name", trimmed.empty() ? std::string("Client") : trimmed},
                {"invoiceCycle", std::move(cycle)}};
}

std::string calendar_access_message(const std::string& reason) {
    return "Calendar access not available: " + reason +
           " Reconnect your Google account in Settings to enable calendar features.";
}

// Does nothing unless the form holds both the calendar's id and the event's. An empty frequency
// deletes the event, and any other rewrites it from the form's current values.
void keep_reminder_in_step(CalendarClient& calendar, const ClientForm& form, Instant now,
                           std::string_view time_zone) {
    if (!form.cycle.calendar || form.cycle.calendar->calendar_id.empty() ||
        form.cycle.calendar->calendar_event_id.empty())
        return;
    const CalendarReminder& reminder = *form.cycle.calendar;
    try {
        if (form.cycle.frequency.empty()) {
            calendar.delete_event(reminder.calendar_id, reminder.calendar_event_id);
            return;
        }
        Json client = provisional_client(form.name, form.cycle.frequency, form.cycle.anchor_day,
                                         form.cycle.anchor_month);
        // Puts the form's own trimmed name back in place of the "Client" that provisional_client
        // uses for a blank one.
        client["name"] = trim(form.name);
        // When the cycle yields no event, the one in the calendar is left as it was.
        if (auto event = reminder_event(client, now, time_zone))
            calendar.update_event(reminder.calendar_id, reminder.calendar_event_id, *event);
    } catch (const Failure&) {
        // The reminder is a convenience: the client is saved whatever Calendar answers.
    }
}

} // namespace brindle
