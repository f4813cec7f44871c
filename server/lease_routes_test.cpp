/*
 * Drives the edit lease through HTTP requests to a live server whose lease provider only counts
 * its calls. Two signed-in sessions take tickets, save clients with them and give them back. The
 * tests compare the answers with the provider's counts and the stored clients, so a refused save
 * must also leave nothing behind.
 */
#include "core/sync/edit_lease.h"
#include "server/testing/live_server.h"

#include <atomic>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace brindle {

namespace {

using testing::LiveServer;
using testing::RawAnswer;

class CountingProvider final : public LeaseProvider {
  public:
    // Atomic, so the test body can read the counts even while a server thread calls the provider.
    std::atomic<int> acquisitions = 0;
    std::atomic<int> releases = 0;

    LeaseResult acquire() override {
        ++acquisitions;
        return LeaseResult::acquired;
    }
    void release() override { ++releases; }
};

// A server whose store has a Google account connected, so every save needs the lease.
class LeaseRoutes : public ::testing::Test {
  protected:
    // Declared before the server, which is handed its address, so it is built first and destroyed
    // last. The sessions below need the server already running.
    CountingProvider provider;
    LiveServer server{[](Store& store) {
                          store.put("connections", Json{{"id", "google"}});
                      },
                      [this](ServerOptions& options) { options.lease_provider = &provider; }};
    std::string window = server.sign_in();
    std::string tab = server.sign_in();

    std::string acquire(const std::string& session) {
        Json answer = Json::parse(server.request("POST", "/api/lease/acquire", "{}", "", session).body);
        // A failed expectation does not stop the test; a missing ticket comes back empty, and
        // add_client then sends no lease header.
        EXPECT_EQ(answer["result"], "acquired");
        return answer.value("ticket", "");
    }
    RawAnswer add_client(const std::string& name, const std::string& ticket, const std::string& session) {
        std::string header = ticket.empty() ? "" : "X-Brindle-Lease: " + ticket + "\r\n";
        Json form{{"name", name},
                  {"contacts", Json::array()},
                  {"rates", Json::array({Json{{"description", "Standard"}, {"amount", "50"}}})},
                  {"items", Json::array()},
                  {"cycle", Json::object()}};
        return server.request("POST", "/api/clients", form.dump(), header, session);
    }
    std::size_t clients() { return Json::parse(server.get("/api/clients").body)["clients"].size(); }
};

} // namespace

TEST_F(LeaseRoutes, TwoEditorsShareTheLeaseUntilBothAreDone) {
    std::string window_ticket = acquire(window);
    std::string tab_ticket = acquire(tab);
    EXPECT_NE(window_ticket, tab_ticket);
    // The second editor joins the lease already held, so the provider is asked once for two
    // tickets.
    EXPECT_EQ(provider.acquisitions, 1);

    EXPECT_EQ(add_client("From the window", window_ticket, window).status, 200);
    EXPECT_EQ(add_client("From the tab", tab_ticket, tab).status, 200);

    server.request("POST", "/api/lease/release", Json{{"ticket", window_ticket}}.dump(), "", window);
    EXPECT_EQ(provider.releases, 0);
    // A released ticket is dead at once, even though the other editor still keeps the lease held.
    EXPECT_EQ(add_client("Window after its release", window_ticket, window).status, 409);
    EXPECT_EQ(add_client("Tab still editing", tab_ticket, tab).status, 200);
    server.request("POST", "/api/lease/release", Json{{"ticket", tab_ticket}}.dump(), "", tab);
    EXPECT_EQ(provider.releases, 1);
    // Three of the four saves count: one from the window and two from the tab.
    EXPECT_EQ(clients(), 3u);
}

TEST_F(LeaseRoutes, ASaveWithoutALiveTicketIsRefusedAndWritesNothing) {
    std::string ticket = acquire(window);
    const std::string held(lease_held_message);

    struct Case {
        const char* what;
        std::string ticket;
    };
    const Case cases[] = {{"no ticket", ""}, {"a made-up ticket", "0123456789abcdef0123456789abcdef"}};
    for (const auto& c : cases) {
        RawAnswer refused = add_client("Not written", c.ticket, window);
        EXPECT_EQ(refused.status, 409) << c.what;
        EXPECT_EQ(Json::parse(refused.body)["error"]["message"], held) << c.what;
    }

    // Renewed, the ticket outlives its first minute; forgotten, it ends.
    server.clock().set(server.clock().now() + EditLease::ticket_lifetime - 1);
    EXPECT_EQ(
        Json::parse(server.request("POST", "/api/lease/renew", Json{{"ticket", ticket}}.dump()).body)["live"],
        true);
    // With lifetime L and the ticket taken at 0, the renewal at L-1 moves its end to 2L-1. This
    // save comes at 2L-2, and the next step lands on 2L, just past the end.
    server.clock().set(server.clock().now() + EditLease::ticket_lifetime - 1);
    EXPECT_EQ(add_client("Renewed", ticket, window).status, 200);
    server.clock().set(server.clock().now() + 2);
    RawAnswer expired = add_client("Expired", ticket, window);
    EXPECT_EQ(expired.status, 409);
    EXPECT_EQ(Json::parse(expired.body)["error"]["message"], held);
    // Renewing cannot revive an expired ticket.
    EXPECT_EQ(
        Json::parse(server.request("POST", "/api/lease/renew", Json{{"ticket", ticket}}.dump()).body)["live"],
        false);
    EXPECT_EQ(clients(), 1u);
}

} // namespace brindle
