/*
 * Checks EditLease with providers whose answers the tests choose and a clock they move by hand.
 * FakeProvider counts its calls, which shows when the device's lease is really taken or given back
 * and when only tickets change hands. SlowPush blocks inside release, so that a test can look at
 * the lease from other threads while a push is running. Whole changes go through ending_of and the
 * checks of an editor's save through refusal_of; both turn a thrown Failure into a value to
 * compare.
 */
#include "core/base/failure.h"
#include "core/store/store.h"
#include "core/sync/edit_lease.h"
#include "tests/support/temporary_directory.h"

#include <atomic>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace brindle {

namespace {

// A lease that answers what the test says, failing when given a failure text.
class FakeProvider final : public LeaseProvider {
  public:
    LeaseResult answer = LeaseResult::acquired;
    std::optional<std::string> failure;
    bool release_fails = false;
    int acquisitions = 0;
    int releases = 0;

    LeaseResult acquire() override {
        // Counted before the failure is thrown, so a failed attempt counts as well.
        ++acquisitions;
        if (failure)
            throw Failure(*failure);
        return answer;
    }
    void release() override {
        // Counts the attempt even when the release then fails.
        ++releases;
        if (release_fails)
            throw Failure("Drive refused the push");
    }
};

class EditLeaseTest : public ::testing::Test {
  protected:
    testing::TemporaryDirectory directory;
    // Starting at 0 makes the first tickets expire exactly at ticket_lifetime.
    FixedClock clock{0};
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);
    FakeProvider provider;

    // Together with a provider, this record is what makes a lease necessary.
    void connect() { store->put("connections", Json{{"id", "google"}, {"email", "me@example.test"}}); }
};

// How a change under the lease ended: completed, or the Failure's message and kind.
struct Ending {
    bool completed = true;
    std::string message;
    FailureKind kind = FailureKind::failed;
};

// Only a Failure becomes an Ending; any other exception escapes and fails the test.
Ending ending_of(EditLease& lease, Store& store, const std::function<void()>& action) {
    try {
        lease.with_edit_lease(store, action);
        return {};
    } catch (const Failure& failure) {
        return {false, failure.what(), failure.kind()};
    }
}

} // namespace

TEST_F(EditLeaseTest, NoLeaseWithoutAProviderOrAnAccount) {
    struct Case {
        const char* what;
        bool with_provider;
        bool connected;
    };
    const Case cases[] = {
        {"no provider, no account", false, false},
        {"no provider, account connected", false, true},
        {"provider, no account", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one store, so an account connected by an earlier case must go first.
        store->write({"connections"}, [](Transaction& t) { t.clear("connections"); });
        if (c.connected)
            connect();
        EditLease lease(clock, c.with_provider ? &provider : nullptr);
        EXPECT_EQ(lease.acquire(*store).answer, LeaseAnswer::skipped);
        EXPECT_NO_THROW(lease.check(*store, "")); // no lease needed, so a save needs no ticket
        bool ran = false;
        EXPECT_TRUE(ending_of(lease, *store, [&ran] { ran = true; }).completed);
        EXPECT_TRUE(ran);
        // Without a lease the action's Failure still comes out with its own text and kind.
        Ending ending =
            ending_of(lease, *store, [] { throw Failure("Invoice not found", FailureKind::not_found); });
        EXPECT_FALSE(ending.completed);
        EXPECT_EQ(ending.message, "Invoice not found");
        EXPECT_EQ(ending.kind, FailureKind::not_found);
        // An empty ticket is not in the map, so this must not reach the provider.
        lease.release("");
        // One sum covers both counters: neither call was made in any of the cases.
        EXPECT_EQ(provider.acquisitions + provider.releases, 0);
    }
}

TEST_F(EditLeaseTest, EditorAcquiresAndReleasesOnlyWhatItHolds) {
    connect();
    EditLease lease(clock, &provider);

    provider.answer = LeaseResult::held_by_other;
    EditLease::Grant refused = lease.acquire(*store);
    EXPECT_EQ(refused.answer, LeaseAnswer::held_by_other);
    EXPECT_EQ(refused.ticket, "");
    // A refused editor has an empty ticket; returning it must not give back a lease this device
    // does not hold.
    lease.release(refused.ticket);
    EXPECT_EQ(provider.releases, 0);

    // The failure takes precedence over `answer` in the fake, so this attempt throws.
    provider.failure = "Lease lookup failed";
    try {
        lease.acquire(*store);
        ADD_FAILURE() << "acquired";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "Lease lookup failed");
    }
    EXPECT_FALSE(lease.holding());

    provider.failure.reset();
    provider.answer = LeaseResult::acquired;
    // Works only if the failed attempt put the state back to idle; otherwise this call would wait
    // for ever.
    EditLease::Grant grant = lease.acquire(*store);
    EXPECT_EQ(grant.answer, LeaseAnswer::acquired);
    EXPECT_FALSE(grant.ticket.empty());
    EXPECT_TRUE(lease.holding());
    provider.release_fails = true; // not reported
    lease.release(grant.ticket);
    // The ticket went with the first release, so the second does nothing and the count stays at 1.
    lease.release(grant.ticket);
    EXPECT_EQ(provider.releases, 1);
    EXPECT_FALSE(lease.holding());
    // The refused, the failed and the granted attempt each asked the provider.
    EXPECT_EQ(provider.acquisitions, 3);
}

// The refusal a save without a live ticket meets, or nothing when it goes through.
std::string refusal_of(EditLease& lease, Store& store, std::string_view ticket) {
    try {
        lease.check(store, ticket);
        return "";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::lease_refused);
        return failure.what();
    }
}

TEST_F(EditLeaseTest, TheLeaseIsHeldWhileAnyTicketIsOut) {
    connect();
    EditLease lease(clock, &provider);
    std::string window = lease.acquire(*store).ticket;
    std::string tab = lease.acquire(*store).ticket;
    EXPECT_NE(window, tab);
    EXPECT_EQ(provider.acquisitions, 1); // the second editor shares the device's lease

    const std::string held(lease_held_message);
    EXPECT_EQ(refusal_of(lease, *store, window), "");
    EXPECT_EQ(refusal_of(lease, *store, tab), "");
    EXPECT_EQ(refusal_of(lease, *store, ""), held);
    // Looks like a ticket but was not issued by this lease.
    EXPECT_EQ(refusal_of(lease, *store, "0123456789abcdef0123456789abcdef"), held);

    lease.release(window);
    EXPECT_EQ(provider.releases, 0);
    EXPECT_TRUE(lease.holding());
    EXPECT_EQ(refusal_of(lease, *store, window), held);
    EXPECT_EQ(refusal_of(lease, *store, tab), "");
    lease.release(tab);
    EXPECT_EQ(provider.releases, 1);
    EXPECT_FALSE(lease.holding());
    // An account and a provider are still there, so a lease is needed and the returned ticket no
    // longer serves.
    EXPECT_EQ(refusal_of(lease, *store, tab), held);
}

TEST_F(EditLeaseTest, TicketsExpireUnlessRenewed) {
    connect();
    EditLease lease(clock, &provider);
    std::string kept = lease.acquire(*store).ticket;
    std::string forgotten = lease.acquire(*store).ticket;

    // Both tickets were issued at 0 and expire at 60,000. Renewing at 59,999 moves the first one's
    // expiry to 119,999, counted from the moment of renewal.
    clock.set(EditLease::ticket_lifetime - 1);
    EXPECT_TRUE(lease.renew(kept));
    clock.set(EditLease::ticket_lifetime); // the forgotten one's last moment has passed
    EXPECT_FALSE(lease.renew(forgotten));
    EXPECT_NE(refusal_of(lease, *store, forgotten), "");
    lease.sweep();
    EXPECT_EQ(provider.releases, 0); // the renewed ticket still holds it

    // 120,000 lies just past the renewed expiry of 119,999.
    clock.set(2 * EditLease::ticket_lifetime);
    EXPECT_NE(refusal_of(lease, *store, kept), "");
    // The check above already dropped the expired ticket, but only a sweep or a release gives the
    // lease back.
    lease.sweep();
    EXPECT_EQ(provider.releases, 1);
    EXPECT_FALSE(lease.holding());

    std::string after_loss = lease.acquire(*store).ticket;
    // Ends the ticket well before its time, so the renewal below fails for that reason and not by
    // expiry.
    lease.lost();
    EXPECT_FALSE(lease.renew(after_loss));
    EXPECT_FALSE(lease.holding());
}

// A provider whose push waits until the test lets it go.
class SlowPush final : public LeaseProvider {
  public:
    // Set once the push has begun. A promise can be fulfilled only once, so release may run just
    // once for each SlowPush.
    std::promise<void> pushing;
    std::promise<void> let_go;
    // Atomic because acquire runs on a thread other than the one that built the provider.
    std::atomic<int> acquisitions = 0;

    LeaseResult acquire() override {
        ++acquisitions;
        return LeaseResult::acquired;
    }
    void release() override {
        pushing.set_value();
        let_go.get_future().wait();
    }
};

TEST_F(EditLeaseTest, OtherEditorsAreAnsweredWhileTheLeaseIsPushed) {
    connect();
    SlowPush slow;
    EditLease lease(clock, &slow);
    std::string ticket = lease.acquire(*store).ticket;
    std::thread giving_back([&] { lease.release(ticket); });
    // From here on the other thread is inside the provider's release, and the lease is in state
    // releasing.
    slow.pushing.get_future().wait();

    // None of these waits for the push.
    EXPECT_FALSE(lease.renew(ticket));
    // Were the mutex held during the push, these calls would hang, because the push is let go only
    // further down.
    EXPECT_NE(refusal_of(lease, *store, ticket), "");
    EXPECT_FALSE(lease.holding());

    // A new editor waits for the push to end, then takes the lease again.
    std::thread acquiring([&] { EXPECT_EQ(lease.acquire(*store).answer, LeaseAnswer::acquired); });
    // The new editor may ask before or after this point: it either waits for the push to end or
    // finds the lease idle, and the result is the same.
    slow.let_go.set_value();
    giving_back.join();
    acquiring.join();
    // The first lease really was given back, so the second editor had to ask the provider again.
    EXPECT_EQ(slow.acquisitions, 2);
    EXPECT_TRUE(lease.holding());
}

TEST_F(EditLeaseTest, SingleChangeUnderTheLease) {
    struct Case {
        const char* what;
        LeaseResult answer;
        // Empty means no failure, whereas a failure holding "" is thrown without a text and must
        // come out as "Failed to sync".
        std::optional<std::string> acquire_failure;
        std::optional<std::string> action_failure;
        bool release_fails;
        bool ran;
        bool completed;
        const char* message;
        // Expected calls to give the lease back: 0 where it was not obtained, 1 where the action
        // ran, even if it or the release failed.
        int releases;
    };
    const Case cases[] = {
        {"acquired", LeaseResult::acquired, {}, {}, false, true, true, "", 1},
        {"held by another device",
         LeaseResult::held_by_other,
         {},
         {},
         false,
         false,
         false,
         "Being edited on another device. Try again shortly.",
         0},
        {"lease cannot be had",
         LeaseResult::acquired,
         "Lease check timed out",
         {},
         false,
         false,
         false,
         "Lease check timed out",
         0},
        {"failure without a text", LeaseResult::acquired, "", {}, false, false, false, "Failed to sync", 0},
        {"action fails, lease still released",
         LeaseResult::acquired,
         {},
         "Invoice not found",
         false,
         true,
         false,
         "Invoice not found",
         1},
        {"action fails without a text",
         LeaseResult::acquired,
         {},
         "",
         false,
         true,
         false,
         "Failed to sync",
         1},
        {"failed release is not reported", LeaseResult::acquired, {}, {}, true, true, true, "", 1},
    };
    connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A provider and a lease of their own for each case, so the counters start from zero.
        FakeProvider fake;
        fake.answer = c.answer;
        fake.failure = c.acquire_failure;
        fake.release_fails = c.release_fails;
        EditLease lease(clock, &fake);
        bool ran = false;
        bool held_while_running = false;
        Ending ending = ending_of(lease, *store, [&] {
            ran = true;
            // This call takes the lease's mutex, so it also shows that the action runs without
            // that mutex held.
            held_while_running = lease.holding();
            if (c.action_failure)
                throw Failure(*c.action_failure);
        });
        EXPECT_EQ(ran, c.ran);
        // An account is connected in these cases, so an action that runs must find the lease held.
        EXPECT_EQ(held_while_running, c.ran);
        EXPECT_EQ(ending.completed, c.completed);
        EXPECT_EQ(ending.message, c.message);
        if (c.answer == LeaseResult::held_by_other) {
            EXPECT_EQ(ending.kind, FailureKind::lease_refused);
        }
        EXPECT_EQ(fake.releases, c.releases);
        // Holds in each case, including the one where the provider's release throws.
        EXPECT_FALSE(lease.holding());
    }
}

} // namespace brindle
