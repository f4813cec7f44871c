/*
 * Tests the calendar reminder of a client's invoicing cycle through the HTTP API, checking the
 * server's answers, the stored client and the events a fake Google holds. Each test seeds a store
 * and a keyring token with start(), then sends requests to the running server. save() goes the way
 * of an edited form: take the lease, read the client, change it, write it back, release, read
 * again. The outcomes covered are a connected account, no connection, and a connection without the
 * calendar scope.
 */
#include "core/google/token_vault.h"
#include "core/store/value.h"
#include "server/testing/live_server.h"
#include "tests/fakes/fake_google_service.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace brindle {
namespace {

using testing::LiveServer;

const char* const all_scopes[] = {"https://www.googleapis.com/auth/drive.appdata",
                                  "https://www.googleapis.com/auth/calendar", "openid"};
const std::string primary = "sam.taylor@example.com";

// The whole server against the fake Calendar, with an account connected through the keyring.
class CalendarRoutes : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing::start_private_keyring(); }

    // Set before the test body builds its server and unset only after it: the server is a local of
    // the body, so it is destroyed before TearDown runs.
    void SetUp() override { setenv("BRINDLE_GOOGLE_BASE_URL", google.base_url().c_str(), 1); }
    void TearDown() override { unsetenv("BRINDLE_GOOGLE_BASE_URL"); }

    std::unique_ptr<LiveServer> start(bool connected, Json scopes = Json(all_scopes)) {
        std::string token = google.grant_access_token();
        return std::make_unique<LiveServer>(
            [&](Store& store) {
                // Only this record separates connected from disconnected, as the token is saved to
                // the keyring either way. The expiry is the start of 2100 in UTC milliseconds, far
                // past the test clock's 2025.
                if (connected)
                    store.put("connections", Json{{"id", "google"},
                                                  {"email", primary},
                                                  {"scopes", scopes},
                                                  {"clientKind", "desktop"},
                                                  {"expiresAt", instant_value(4102444800000)}});
                store.put("clients", Json{{"id", "c1"},
                                          {"name", "Acme"},
                                          {"contacts", Json::array()},
                                          {"hourlyRates", Json::array()},
                                          {"address", Json::object()}});
            },
            [&, token](ServerOptions& options) {
                // The vault is opened on the server's own data directory, and the token is the one
                // the fake has just granted.
                SecretServiceVault(options.data_directory).save({token, "1//refresh"});
            });
    }

    static Json answer(const testing::RawAnswer& raw) {
        // An expectation does not end the function, so an error answer is reported with its body
        // and then still parsed.
        EXPECT_EQ(raw.status, 200) << raw.body;
        return Json::parse(raw.body);
    }

    // Saves the client form `c1` with `cycle`, under the edit lease when one is needed.
    static Json save(LiveServer& server, const Json& cycle, const std::string& name = "Acme") {
        // An answer without a ticket gives an empty one, and the save then sends an empty header
        // value.
        std::string ticket =
            Json::parse(server.request("POST", "/api/lease/acquire").body).value("ticket", "");
        // The whole client is read and sent back, so fields not set here keep their stored values.
        Json form = answer(server.get("/api/clients/c1"));
        form["name"] = name;
        form["rates"] = Json::array({Json{{"description", "Standard"}, {"amount", "50"}}});
        form["cycle"] = cycle;
        auto saved =
            server.request("PUT", "/api/clients/c1", form.dump(), "X-Brindle-Lease: " + ticket + "\r\n");
        // Given back before the status is checked, so the next save in the same test can take the
        // lease.
        server.request("POST", "/api/lease/release", Json{{"ticket", ticket}}.dump());
        EXPECT_EQ(saved.status, 200) << saved.body;
        return stored_client(server);
    }

    static Json stored_client(LiveServer& server) { return answer(server.get("/api/clients/c1")); }

    // A snapshot keyed by event id, so it must be fetched again after each request that changes an
    // event.
    Json events() { return google.control("calendar")["events"][primary]; }

    int calendar_requests() {
        int count = 0;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test; requests to other Google services are not counted.
        for (const Json& request : google.requests())
            count += request["path"].get<std::string>().rfind("/calendar/v3/", 0) == 0;
        return count;
    }

    testing::FakeGoogleService google;
};

// Day 0 is Monday here: the rule expected for this cycle is BYDAY=MO. The month plays no part in a
// weekly rule.
Json weekly_cycle(const Json& calendar = nullptr) {
    return Json{{"frequency", "weekly"}, {"anchorDay", 0}, {"anchorMonth", 1}, {"calendar", calendar}};
}

TEST_F(CalendarRoutes, AnEventAddedFromTheFormIsKeptInStepByEachSave) {
    auto server = start(true);
    EXPECT_EQ(answer(server->get("/api/calendar/access")), (Json{{"ok", true}}));
    Json listed = answer(server->get("/api/calendar/calendars"))["calendars"];
    EXPECT_EQ(listed,
              Json::parse(
                  R"([{"id":"sam.taylor@example.com","summary":"sam.taylor@example.com","primary":true}])"));
    Json brindle = answer(server->request("POST", "/api/calendar/calendars"));
    EXPECT_EQ(brindle["summary"], "Brindle");

    // Added while the form is typed: the event exists, the client records nothing until saved.
    Json added = answer(
        server->request("POST", "/api/calendar/events",
                        Json{{"calendarId", primary},
                             {"name", " Acme "},
                             {"cycle", {{"frequency", "quarterly"}, {"anchorDay", 15}, {"anchorMonth", 11}}}}
                            .dump()));
    std::string id = added["calendarEventId"];
    Json event = events()[id];
    // The name was sent with spaces around it, so this also shows that it is trimmed.
    EXPECT_EQ(event["summary"], "Invoice Acme");
    // Quarters counted from November fall in November, February, May and August. On 6 March the 15
    // February date has passed, so the first is 15 May.
    EXPECT_EQ(event["start"], (Json{{"dateTime", "2025-05-15T08:00:00"}, {"timeZone", "Europe/London"}}));
    EXPECT_EQ(event["recurrence"],
              Json::array({"RRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTH=11,2,5,8;BYMONTHDAY=15"}));
    EXPECT_TRUE(stored_client(*server)["cycle"]["calendar"].is_null());

    // Saved with a new cycle and name: the event is replaced, its start recomputed from today.
    Json recorded = {{"calendarId", primary}, {"calendarEventId", id}, {"calendarName", primary}};
    // Moves the clock from 6 to 13 March. Without this the next Monday would be 10 March, so the
    // 17 March expected below shows that the start follows the clock.
    server->clock().set(LiveServer::march_6_2025 + 7 * 86'400'000LL);
    Json saved = save(*server, weekly_cycle(recorded), "Acme Trading");
    EXPECT_EQ(saved["cycle"]["calendar"], recorded);
    // Looked up under the same id: the save changes the event in place, and the client's recorded
    // id stays valid.
    event = events()[id];
    EXPECT_EQ(event["summary"], "Invoice Acme Trading");
    EXPECT_EQ(event["start"]["dateTime"], "2025-03-17T08:00:00"); // the Monday after Thursday 13 March
    EXPECT_EQ(event["recurrence"], Json::array({"RRULE:FREQ=WEEKLY;BYDAY=MO"}));

    // A failing Calendar does not stop the save.
    google.fail({{"method", "PUT"}, {"mode", "error"}, {"status", 500}});
    EXPECT_EQ(save(*server, weekly_cycle(recorded), "Acme Ltd")["name"], "Acme Ltd");

    // Frequency None: the event is deleted and the client keeps no cycle; an event already gone (410)
    // is no obstacle either.
    Json none = {{"frequency", ""}, {"anchorDay", 1}, {"anchorMonth", 1}, {"calendar", recorded}};
    Json without = save(*server, none);
    EXPECT_EQ(without["cycle"]["frequency"], "");
    EXPECT_TRUE(without["cycle"]["calendar"].is_null());
    EXPECT_EQ(events()[id]["status"], "cancelled");
    // The form names the reminder again although the stored client no longer has one, so this save
    // meets an event that is already cancelled.
    save(*server, none);
    // The last request to Calendar (sync's checks reach Drive in the meantime).
    Json last_to_calendar;
    // Each match overwrites the one before, leaving the latest; with no match the value stays null
    // and the check below fails.
    for (const auto& request : google.requests())
        if (request.value("path", "").starts_with("/calendar/"))
            last_to_calendar = request;
    EXPECT_EQ(last_to_calendar["method"], "DELETE");

    // Removing from the form: 404 and 410 both count as done.
    EXPECT_EQ(answer(server->request("DELETE", "/api/calendar/events",
                                     Json{{"calendarId", primary}, {"calendarEventId", id}}.dump())),
              Json::object());
}

TEST_F(CalendarRoutes, DisconnectedTheSaveDropsTheReminderButLeavesTheEvent) {
    auto server = start(false);
    // Counted after the server has started, so only requests caused by the save can make a
    // difference.
    int before = calendar_requests();
    Json saved =
        save(*server,
             weekly_cycle({{"calendarId", primary}, {"calendarEventId", "e1"}, {"calendarName", "Mine"}}));
    EXPECT_EQ(saved["cycle"]["frequency"], "weekly");
    EXPECT_TRUE(saved["cycle"]["calendar"].is_null());
    EXPECT_EQ(calendar_requests(), before);
    EXPECT_EQ(answer(server->get("/api/calendar/access"))["reason"], "No Google connection found.");
}

TEST_F(CalendarRoutes, WithoutTheCalendarScopeTheAccessCheckAnswersBeforeAnyRequest) {
    auto server = start(true, Json::array({"https://www.googleapis.com/auth/drive.appdata"}));
    // A refused access check is still a 200 answer; the refusal is in its body, as ok and message.
    Json access = answer(server->get("/api/calendar/access"));
    EXPECT_EQ(access["ok"], false);
    EXPECT_EQ(access["message"],
              "Calendar access not available: Calendar scope not in granted scopes: "
              "https://www.googleapis.com/auth/drive.appdata Reconnect your Google account "
              "in Settings to enable calendar features.");
    EXPECT_EQ(calendar_requests(), 0);
}

} // namespace
} // namespace brindle
