/*
 * Checks the calendar client and the reminder functions by sending real HTTP requests through
 * CurlTransport to a fake Google service, then comparing what that service kept and logged with
 * JSON written out by hand. The service is one shared instance, so the fixture resets it and
 * grants a fresh token before each of its tests. The client asks for the token through a callback,
 * which lets a test drop or replace it halfway and see the same client react. The tests outside
 * the fixture call plain functions and need no service.
 */
#include "core/base/failure.h"
#include "core/domain/clients.h"
#include "core/format/calendar.h"
#include "core/format/time_zone.h"
#include "core/google/calendar_client.h"
#include "tests/fakes/fake_google_service.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

using testing::FakeGoogleService;

FakeGoogleService& fake() {
    static FakeGoogleService service;
    return service;
}

// A run that throws nothing gives "no failure", which then shows up in the failed comparison
// instead of passing unseen. Exceptions of other types are not caught here and fail the test by
// themselves.
std::string failure_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "no failure";
}

Instant at(int year, int month, int day, int hours = 0) {
    return local_midnight(year, month, day) + hours * 3'600'000LL;
}

const char* const calendar_scope = "https://www.googleapis.com/auth/calendar";

class CalendarClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake().reset();
        token = fake().grant_access_token();
    }

    // The callback captures the fixture and not the token's value, so a later token.reset() or
    // assignment reaches a client already made.
    CalendarClient client() {
        return CalendarClient(transport, fake().config(), [this] { return token; });
    }

    // The events Calendar keeps in one calendar, by id.
    Json events_in(const std::string& calendar_id) {
        return fake().control("calendar")["events"][calendar_id];
    }

    // Lists the Calendar calls as "METHOD path", without the query, in the order logged. Tests use
    // back() for the latest call and the size to prove that nothing extra was sent.
    std::vector<std::string> calendar_request_paths() {
        std::vector<std::string> paths;
        for (const Json& request : fake().requests())
            if (request["path"].get<std::string>().rfind("/calendar/v3/", 0) == 0)
                paths.push_back(request["method"].get<std::string>() + " " +
                                request["path"].get<std::string>());
        return paths;
    }

    CurlTransport transport;
    std::optional<std::string> token;
};

// The expected event in full, written out by hand so that a change in reminder_event cannot change
// the expectation with it. Only the day, the rule, the zone and the name vary.
Json reminder_event_body(const std::string& day, const std::string& rule,
                         const std::string& zone = "Europe/Paris", const std::string& name = "Acme Ltd") {
    return Json{
        {"summary", "Invoice " + name},
        {"start", {{"dateTime", day + "T08:00:00"}, {"timeZone", zone}}},
        {"end", {{"dateTime", day + "T08:30:00"}, {"timeZone", zone}}},
        {"recurrence", Json::array({rule})},
        {"reminders",
         {{"useDefault", false},
          {"overrides",
           Json::array({{{"method", "email"}, {"minutes", 0}}, {{"method", "popup"}, {"minutes", 0}}})}}},
    };
}

// What Calendar keeps of an event, without the members it adds itself.
Json as_sent(Json event) {
    event.erase("id");
    event.erase("status");
    return event;
}

// The id holds '#', '/' and '@': sent raw, '#' would start a fragment and '/' another path
// segment, so the request would name a different resource.
TEST_F(CalendarClientTest, AddsTheReminderToAnOwnedCalendarWithItsIdEncodedInThePath) {
    const std::string team = "team#work/2@group.calendar.google.com";
    fake().control("calendar/add", {{"id", team}, {"summary", "Work"}});
    // The reader role marks a calendar the account can see but does not own; the list of two below
    // proves that it is filtered out.
    fake().control("calendar/add",
                   {{"id", "shared@example.com"}, {"summary", "Shared"}, {"accessRole", "reader"}});
    CalendarClient calendar = client();

    auto owned = calendar.list_owned_calendars();
    ASSERT_EQ(owned.size(), 2u);
    EXPECT_EQ(owned[0], (OwnedCalendar{"sam.taylor@example.com", "sam.taylor@example.com", true}));
    EXPECT_EQ(owned[1], (OwnedCalendar{team, "Work", false}));

    // The spaces around the name are trimmed. The anchor day 15 is the day of `now` itself, so the
    // first reminder falls a month later, on 15 April.
    Json client = provisional_client("  Acme Ltd ", "monthly", 15, 1);
    std::string id = calendar.create_event(team, *reminder_event(client, at(2027, 3, 15, 9), "Europe/Paris"));
    Json events = events_in(team);
    ASSERT_TRUE(events.contains(id));
    EXPECT_EQ(as_sent(events[id]), reminder_event_body("2027-04-15", "RRULE:FREQ=MONTHLY;BYMONTHDAY=15"));
    EXPECT_EQ(calendar_request_paths().back(),
              "POST /calendar/v3/calendars/team%23work%2F2%40group.calendar.google.com/events");
}

TEST_F(CalendarClientTest, CreatesTheBrindleCalendarAndAddsTheReminderToIt) {
    CalendarClient calendar = client();
    OwnedCalendar created = calendar.create_reminder_calendar();
    EXPECT_EQ(created.summary, "Brindle");
    EXPECT_FALSE(created.id.empty());

    // 4 January 2027 is a Monday and anchor day 0 means Monday, so the first date is the Monday
    // after, 11 January. The empty name becomes "Client".
    std::string id = calendar.create_event(created.id, *reminder_event(provisional_client("", "weekly", 0, 1),
                                                                       at(2027, 1, 4, 12), "Europe/London"));
    EXPECT_EQ(as_sent(events_in(created.id)[id]),
              reminder_event_body("2027-01-11", "RRULE:FREQ=WEEKLY;BYDAY=MO", "Europe/London", "Client"));
    auto owned = calendar.list_owned_calendars();
    ASSERT_EQ(owned.size(), 2u);
    EXPECT_EQ(owned[1], (OwnedCalendar{created.id, "Brindle", false}));
}

TEST(ReminderEvent, CarriesTheCycleRuleAndTheFirstReminderDate) {
    struct Case {
        const char* frequency;
        int anchor_day;
        int anchor_month;
        Instant now;
        const char* day;
        const char* rule;
    };
    // Quarterly months count on by three from the anchor and wrap after December: 11 gives 11, 2,
    // 5, 8. From 15 March the next of these dates is 15 May. The weekly row has `now` at 07:00 on
    // a Monday, before the 08:00 start, and still expects the next Monday, so a date equal to
    // today is passed over.
    const Case cases[] = {
        {"quarterly", 15, 11, at(2027, 3, 15, 10), "2027-05-15",
         "RRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTH=11,2,5,8;BYMONTHDAY=15"},
        {"quarterly", 1, 4, at(2027, 12, 2), "2028-01-01",
         "RRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTH=4,7,10,1;BYMONTHDAY=1"},
        {"weekly", 0, 1, at(2027, 1, 4, 7), "2027-01-11", "RRULE:FREQ=WEEKLY;BYDAY=MO"},
        {"fortnightly", 4, 1, at(2027, 1, 6), "2027-01-08", "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=FR"},
        {"monthly", 15, 1, at(2027, 3, 14, 23), "2027-03-15", "RRULE:FREQ=MONTHLY;BYMONTHDAY=15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        auto event = reminder_event(provisional_client("Acme Ltd", c.frequency, c.anchor_day, c.anchor_month),
                                    c.now, "America/New_York");
        ASSERT_TRUE(event);
        EXPECT_EQ(*event, reminder_event_body(c.day, c.rule, "America/New_York"));
    }
    EXPECT_FALSE(reminder_event(provisional_client("Acme Ltd", "", 1, 1), at(2027, 1, 1), "Europe/London"));
}

TEST_F(CalendarClientTest, ReplacesAndDeletesTheEventWithGoneEventsCountingAsDeleted) {
    CalendarClient calendar = client();
    const std::string primary = "sam.taylor@example.com";
    std::string id =
        calendar.create_event(primary, *reminder_event(provisional_client("Acme Ltd", "weekly", 0, 1),
                                                       at(2027, 1, 4), "Europe/Paris"));
    Json changed =
        reminder_event_body("2027-02-05", "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=FR", "Europe/Paris", "Acme");
    calendar.update_event(primary, id, changed);
    EXPECT_EQ(as_sent(events_in(primary)[id]), changed);
    EXPECT_EQ(calendar_request_paths().back(),
              "PUT /calendar/v3/calendars/sam.taylor%40example.com/events/" + id);

    // The service keeps a deleted event with the status "cancelled", which is why the second
    // delete meets 410, while an unknown id meets 404.
    calendar.delete_event(primary, id);
    EXPECT_EQ(events_in(primary)[id]["status"], "cancelled");
    calendar.delete_event(primary, id);            // 410 Gone: deleted in Calendar already
    calendar.delete_event(primary, "never-there"); // 404
    // One POST, one PUT and three DELETEs: a delete that finds the event gone is neither repeated
    // nor looked up first.
    EXPECT_EQ(calendar_request_paths().size(), 5u);

    fake().fail({{"method", "DELETE"}, {"mode", "error"}, {"status", 500}});
    EXPECT_EQ(failure_text([&] { calendar.delete_event(primary, id); }),
              "Failed to delete calendar event (500)");
    token.reset();
    EXPECT_EQ(failure_text([&] { calendar.delete_event(primary, id); }), "Not connected to Google.");
}

TEST_F(CalendarClientTest, RequestFailuresCarryTheirTexts) {
    CalendarClient calendar = client();
    fake().fail({{"path", "/calendar/v3/calendars"}, {"mode", "error"}, {"status", 500}});
    std::string text = failure_text([&] { calendar.create_reminder_calendar(); });
    EXPECT_EQ(text.rfind("Calendar API error (500): {", 0), 0u) << text;
    EXPECT_NE(text.find("The service is currently unavailable."), std::string::npos) << text;

    // This token is valid but lacks the calendar scope, so the service answers 403 and the client
    // gives the permission text without a status.
    token =
        fake().control("grant", {{"scope", "https://www.googleapis.com/auth/drive.appdata"}})["access_token"];
    EXPECT_EQ(failure_text([&] { calendar.list_owned_calendars(); }), calendar_permission_message);

    token.reset();
    EXPECT_EQ(failure_text([&] { calendar.list_owned_calendars(); }),
              "Not connected to Google. Please connect your account first.");

    // No server answers at this address, so the token's value does not matter; the failure must
    // keep the kind offline, which callers can tell from a refusal.
    GoogleConfig unreachable = fake().config();
    unreachable.api_base = testing::unreachable_base_url();
    CalendarClient offline(transport, unreachable, [] { return std::optional<std::string>("x"); });
    try {
        offline.list_owned_calendars();
        ADD_FAILURE();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::offline);
    }
}

TEST_F(CalendarClientTest, AccessCheckAnswersWithItsOwnReasons) {
    CalendarClient calendar = client();
    std::vector<std::string> granted = {"openid", calendar_scope};
    EXPECT_EQ(calendar.check_access(std::nullopt).reason, "No Google connection found.");
    // A connection made without the calendar scope is answered before any request.
    auto refused = calendar.check_access(
        std::vector<std::string>{"openid", "https://www.googleapis.com/auth/drive.appdata"});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.reason,
              "Calendar scope not in granted scopes: openid, https://www.googleapis.com/auth/drive.appdata");
    EXPECT_TRUE(calendar_request_paths().empty());
    EXPECT_EQ(
        calendar_access_message(refused.reason),
        "Calendar access not available: Calendar scope not in granted scopes: openid, "
        "https://www.googleapis.com/auth/drive.appdata Reconnect your Google account in Settings to enable "
        "calendar features.");

    // The probe is a single GET that asks for one entry, enough to learn whether the token is
    // accepted.
    EXPECT_TRUE(calendar.check_access(granted).ok);
    EXPECT_EQ(calendar_request_paths(), std::vector<std::string>{"GET /calendar/v3/users/me/calendarList"});
    EXPECT_EQ(fake().requests().back()["query"], (Json{{"maxResults", "1"}}));

    fake().control("expire", {{"token", *token}});
    EXPECT_EQ(calendar.check_access(granted).reason, "Calendar API probe returned 401.");
    token.reset();
    EXPECT_EQ(calendar.check_access(granted).reason, "Could not get a valid token.");
    // A callback that throws and one that gives nothing lead to the same reason, so the refresh
    // error's own text does not reach it.
    CalendarClient refusing(transport, fake().config(), []() -> std::optional<std::string> {
        throw Failure("Token refresh failed: 400", FailureKind::refused_by_service);
    });
    EXPECT_EQ(refusing.check_access(granted).reason, "Could not get a valid token.");
}

TEST_F(CalendarClientTest, SavingAClientKeepsItsEventInStepAndIgnoresFailures) {
    CalendarClient calendar = client();
    const std::string primary = "sam.taylor@example.com";
    std::string id =
        calendar.create_event(primary, *reminder_event(provisional_client("Acme", "weekly", 0, 1),
                                                       at(2027, 1, 4), "Europe/London"));

    ClientForm form;
    form.name = " Acme Trading ";
    form.cycle = {"quarterly", 15, 11, CalendarReminder{primary, id, primary}};
    keep_reminder_in_step(calendar, form, at(2027, 3, 15, 10), "Europe/London");
    EXPECT_EQ(as_sent(events_in(primary)[id]),
              reminder_event_body("2027-05-15",
                                  "RRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTH=11,2,5,8;BYMONTHDAY=15",
                                  "Europe/London", "Acme Trading"));
    // Saved again later: the start moves on to the next reminder.
    keep_reminder_in_step(calendar, form, at(2027, 5, 20), "Europe/London");
    // On 20 May the May date has passed, so the next of the months 11, 2, 5, 8 is August.
    EXPECT_EQ(events_in(primary)[id]["start"]["dateTime"], "2027-08-15T08:00:00");

    // From 1 September the next date would be 15 November. The refused PUT leaves 15 August in
    // place and raises nothing here.
    fake().fail({{"method", "PUT"}, {"mode", "error"}, {"status", 503}});
    keep_reminder_in_step(calendar, form, at(2027, 9, 1), "Europe/London");
    EXPECT_EQ(events_in(primary)[id]["start"]["dateTime"], "2027-08-15T08:00:00");

    form.cycle.frequency.clear();
    keep_reminder_in_step(calendar, form, at(2027, 9, 1), "Europe/London");
    EXPECT_EQ(events_in(primary)[id]["status"], "cancelled");
    keep_reminder_in_step(calendar, form, at(2027, 9, 1), "Europe/London"); // gone already: nothing to do
    // Without a token delete_event throws; the call has to swallow that for the test to pass.
    token.reset();
    keep_reminder_in_step(calendar, form, at(2027, 9, 1), "Europe/London");
}

TEST(DeviceTimeZoneName, ComesFromTzOrLocaltimeElseLondon) {
    const std::filesystem::path nowhere = "/nonexistent/localtime";
    EXPECT_EQ(device_time_zone_name("Europe/Paris", nowhere), "Europe/Paris");
    // The leading colon is dropped, and in the next case the zoneinfo directory is cut off,
    // leaving the bare zone name.
    EXPECT_EQ(device_time_zone_name(":America/New_York", nowhere), "America/New_York");
    EXPECT_EQ(device_time_zone_name("/usr/share/zoneinfo/Asia/Tokyo", nowhere), "Asia/Tokyo");
    // A POSIX rule holds no zone name, so it counts like a missing TZ and ends at the fallback.
    EXPECT_EQ(device_time_zone_name("GMT0BST,M3.5.0/1,M10.5.0", nowhere), "Europe/London");
    EXPECT_EQ(device_time_zone_name(nullptr, nowhere), "Europe/London");
    EXPECT_EQ(uri_component("a b/c#d@e.f~!*'()"), "a%20b%2Fc%23d%40e.f~!*'()");
}

} // namespace
} // namespace brindle
