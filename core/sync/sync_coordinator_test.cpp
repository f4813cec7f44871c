/*
 * Tests the sync coordinator end to end against a fake Drive, with a clock and a ticker that move
 * only when a test moves them. Each simulated installation wires a real store, preferences, audit
 * log, edit lease, scheduler and job board to one coordinator, and two of them can share one Drive
 * to act as two devices. A test commits changes or takes the lease, advances time, waits for the
 * jobs that this starts, then checks the published statuses, the files in Drive, the preferences
 * and the audit events. Pushes and pulls run on job threads, so an assertion about their outcome
 * has to come after that wait. Table tests build a fresh Drive and directory for each case, which
 * keeps files and call counts from leaking between cases.
 */
#include "core/audit/audit_log.h"
#include "core/audit/audit_view.h"
#include "core/base/failure.h"
#include "core/base/job_board.h"
#include "core/base/scheduler.h"
#include "core/exchange/export_document.h"
#include "core/store/data_directory.h"
#include "core/store/pre_upgrade.h"
#include "core/store/preferences.h"
#include "core/store/store.h"
#include "core/sync/baseline.h"
#include "core/sync/edit_lease.h"
#include "core/sync/sync_coordinator.h"
#include "core/sync/testing/fake_drive.h"
#include "tests/support/temporary_directory.h"

#include <condition_variable>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>

namespace brindle {

namespace {

using testing::FakeDrive;
using testing::TemporaryDirectory;
using Op = FakeDrive::Operation;
using namespace std::chrono_literals;

// In milliseconds. Expected values are derived from it: a lease taken now expires at start_time +
// 30'000, and the copy kept by a pull carries 2025-12-15-143000 in its file name.
constexpr Instant start_time = 1765809000000; // 2025-12-15T14:30:00Z by the devices' clocks
// SyncTest::device() labels the installation with this id "Desktop" and one with another id "Web",
// so the id also decides which pushedBy a test finds in the sync file.
const std::string device_a = "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa";
const std::string device_b = "bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb";
// A baseline as the preferences and the sync file's "baseline" property carry it; the audit log
// describes this one as "backup #6 (1 Dec 2025)".
const std::string restore_six = R"({"type":"restore","backupNumber":6,"date":"1 Dec 2025"})";

// One installation: its data directory, store, preferences, audit log, lease, scheduler, job board and
// coordinator, on the test's clock, ticker and Drive.
class Device {
    // Before what calls them: the job board's threads still publish the end of a job that a test saw
    // end, until the board stops.
    std::mutex m_mutex;
    std::condition_variable m_job_changed;
    std::vector<SyncStatus> m_statuses; // each change of the status published
    // Starts as idle, like SyncState, so a first published state that is still idle does not count
    // as a change.
    SyncStatus m_last_status = SyncStatus::idle;

  public:
    // The members are initialised in the order of their declaration, directory first. The others
    // take their paths from this->directory because the parameter has been moved from by then.
    Device(FakeDrive& drive, FixedClock& clock, ManualTicker& ticker, std::filesystem::path data_directory,
           std::string label, const std::string& id)
        : directory(std::move(data_directory)), store(Store::open(store_file(this->directory), clock)),
          preferences(preferences_file(this->directory)), audit(audit_store_file(this->directory), clock),
          lease(clock), scheduler(ticker), jobs([this](const JobState&) { m_job_changed.notify_all(); }) {
        // Set before the coordinator exists, so that the leases it writes carry the id the tests
        // compare with.
        preferences.set(sync_preference::device_id, id);
        coordinator = std::make_unique<SyncCoordinator>(
            SyncCoordinator::Services{drive, [this]() -> Store& { return *store; }, preferences, audit, lease,
                                      scheduler, ticker, jobs, clock, this->directory},
            std::move(label), [this](const SyncState& state) {
                std::lock_guard lock(m_mutex);
                // States that differ only in message, time or kept copy are skipped, so the list
                // holds transitions such as pushing, synced, idle and not each publication.
                if (state.status != m_last_status)
                    m_statuses.push_back(state.status);
                m_last_status = state.status;
            });
        lease.set_provider(coordinator.get());
        // Subscribed before start(): a connection row already in the store is found by start(),
        // and one committed later arrives through the feed. The coordinator has to exist by then,
        // because the callback uses it without a check.
        m_feed =
            store->changes().subscribe([this](const Change& change) { coordinator->store_changed(change); });
        coordinator->start();
    }
    // The feed goes first so that no later commit reaches a coordinator that is stopping. stop()
    // then waits for pushes and pulls under way, which still use the store, preferences and audit
    // log, before those members are destroyed.
    ~Device() {
        store->changes().unsubscribe(m_feed);
        coordinator->stop();
    }

    // Waits for the jobs under way; answers whether there were any.
    bool wait_for_jobs() {
        auto running = [this] {
            for (const auto& job : jobs.current())
                if (job.status == JobState::Status::running)
                    return true;
            return false;
        };
        std::unique_lock lock(m_mutex);
        // Noted before the wait, because afterwards nothing is running. settle() needs to know
        // whether there was work, since a finished job may have led to new timers.
        bool any = running();
        m_job_changed.wait(lock, [&] { return !running(); });
        return any;
    }
    std::vector<SyncStatus> statuses() {
        std::lock_guard lock(m_mutex);
        // Emptied on reading, so each assertion sees the transitions since the previous call, and
        // tests call this without using the result to discard those of their setup. m_last_status
        // stays: after a drained "synced", another "synced" is not recorded, but "idle" is.
        return std::exchange(m_statuses, {});
    }
    std::optional<JobState> last_job(std::string_view kind) {
        for (const auto& job : jobs.current())
            if (job.kind == kind)
                return job;
        return std::nullopt;
    }

    // Committing this row is what connects the account: the change feed hands it to
    // store_changed(). The start check that follows needs the ticker advanced, if only by 0ms, and
    // its job awaited.
    void connect() { store->put("connections", Json{{"id", "google"}, {"email", "me@example.test"}}); }
    void add_client(const std::string& name) {
        // The id comes from the name, so a test can look a client up again, as with "client-Local
        // edit" in a kept copy.
        store->put("clients", Json{{"id", "client-" + name}, {"name", name}});
    }
    std::vector<std::string> clients() {
        std::vector<std::string> names;
        for (const auto& client : store->read({"clients"}, [](Transaction& t) { return t.all("clients"); }))
            names.push_back(client["name"]);
        return names;
    }
    // A missing key reads as "(none)", which keeps it apart from a key that is present with an
    // empty value.
    std::string preference(const char* key) { return preferences.get(key).value_or("(none)"); }
    std::vector<Json> audited(std::string_view action) {
        std::vector<Json> details;
        // Looks at the newest 100 events at most, which is ample for the few that one test
        // produces.
        for (const auto& event : audit.newest(0, 100))
            if (event.action == action)
                details.push_back(event.detail);
        return details;
    }

    std::filesystem::path directory;
    std::unique_ptr<Store> store;
    Preferences preferences;
    AuditLog audit;
    EditLease lease;
    Scheduler scheduler;
    JobBoard jobs;
    // Declared after the members it holds references to, so it is destroyed before them.
    std::unique_ptr<SyncCoordinator> coordinator;

  private:
    int m_feed = 0;
};

// The devices are declared last and so destroyed first, while the Drive, clock, ticker and
// directories they refer to still exist. Both devices share those first three, so one step of time
// moves both.
class SyncTest : public ::testing::Test {
  protected:
    FakeDrive drive;
    FixedClock clock{start_time};
    ManualTicker ticker;
    TemporaryDirectory directory_a, directory_b;
    std::unique_ptr<Device> a, b;

    // Table tests pass a Drive of their own for each case. Calling this again with the same
    // directory and id, once the earlier device is gone, simulates a restart of the app.
    std::unique_ptr<Device> device(const TemporaryDirectory& directory, const std::string& id,
                                   FakeDrive* other_drive = nullptr) {
        return std::make_unique<Device>(other_drive ? *other_drive : drive, clock, ticker, directory.path(),
                                        id == device_a ? "Desktop" : "Web", id);
    }
    // Runs every timer due and every job started, until nothing more happens.
    void settle() {
        // Timers start jobs, and finished jobs set timers, so one round is not enough. The loop
        // ends after a round in which neither device had a job running. It looks at a and b only;
        // tests with a local device advance the ticker and wait for its jobs themselves.
        for (;;) {
            ticker.advance(0ms);
            bool waited = false;
            for (Device* each : {a.get(), b.get()})
                if (each)
                    waited = each->wait_for_jobs() || waited;
            if (!waited)
                return;
        }
    }
    void pass(std::chrono::milliseconds time) {
        // The clock moves before the ticker, so a timer that fires reads the new time: a renewal
        // after pass(15s) writes start_time + 45'000. Tests that call ticker.advance() directly
        // leave the clock at start_time.
        clock.set(clock.now() + time.count());
        ticker.advance(time);
        settle();
    }
};

// The export document of a store holding one client of each name.
std::string document_with_clients(const std::vector<std::string>& names) {
    // The store is declared after its directory and therefore closes before the directory is
    // removed.
    TemporaryDirectory directory;
    FixedClock clock(start_time);
    auto store = Store::open(store_file(directory.path()), clock);
    for (const auto& name : names)
        store->put("clients", Json{{"id", "client-" + name}, {"name", name}});
    return export_store_text(*store);
}

// What another device's push leaves in Drive.
void push_from_elsewhere(FakeDrive& drive, const std::string& document, const AppProperties& properties) {
    TemporaryDirectory directory;
    // The stream is a temporary, closed at the end of this statement, so the whole document is on
    // disk before the upload reads it.
    std::ofstream(directory / "document.json") << document;
    // An existing sync file is replaced under its own id; otherwise a new one is created. Either
    // way the fake counts an upload, so tests that count a device's uploads take their starting
    // number after this call or allow for it.
    auto existing = drive.sync_file_info();
    drive.upload_sync_file(existing ? std::optional<std::string>(existing->id) : std::nullopt,
                           directory / "document.json", properties,
                           [](std::int64_t, std::int64_t) { return true; });
}

AppProperties pushed_by_web(std::string baseline = "") {
    return {{"dbVersion", "9"}, {"baseline", std::move(baseline)}, {"pushedBy", "Web"}};
}

// Turns the text of a thrown Failure into a value to compare, "(none)" when the action succeeds.
// Other exceptions pass through and fail the test.
std::string failure_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "(none)";
}

} // namespace

// A lease another device holds is left alone; one that has expired, exactly now included, or that this
// device wrote before a restart is taken with a fresh expiry, 30 seconds on. Each request is limited
// to five seconds.
TEST_F(SyncTest, TakesTheLeaseUnlessAnotherDeviceHoldsItLive) {
    struct Case {
        const char* what;
        std::optional<AppProperties> lease;
        LeaseResult result;
    };
    // The two expiry rows fix the boundary: a lease that expires at exactly start_time is free,
    // one that expires at start_time + 1 is held. The last row has 20 seconds left and is still
    // taken, because the device id matches.
    const Case cases[] = {
        {"no lease file", std::nullopt, LeaseResult::acquired},
        {"another device's, expired exactly now",
         AppProperties{{"deviceId", device_b}, {"expiresAt", iso_utc_text(start_time)}},
         LeaseResult::acquired},
        {"another device's, without an expiry", AppProperties{{"deviceId", device_b}}, LeaseResult::acquired},
        {"another device's, live a millisecond more",
         AppProperties{{"deviceId", device_b}, {"expiresAt", iso_utc_text(start_time + 1)}},
         LeaseResult::held_by_other},
        {"this device's, still live after a restart",
         AppProperties{{"deviceId", device_a}, {"expiresAt", iso_utc_text(start_time + 20'000)}},
         LeaseResult::acquired},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDrive own_drive;
        TemporaryDirectory directory;
        // No account is connected here, and acquire() is called on the coordinator directly, so no
        // start check or renewal adds requests to the counts.
        auto device = this->device(directory, device_a, &own_drive);
        std::string existing = c.lease ? own_drive.add_file(std::string(lease_file_name), *c.lease) : "";
        EXPECT_EQ(device->coordinator->acquire(), c.result);
        auto leases = own_drive.files(lease_file_name);
        // A free lease file is rewritten in place, as the id comparison below shows, so there is
        // one file whether or not one existed before. A refused acquisition leaves the other
        // device's properties as they were and writes nothing.
        ASSERT_EQ(leases.size(), 1u);
        if (c.result == LeaseResult::held_by_other) {
            EXPECT_EQ(leases[0].app_properties, *c.lease);
            EXPECT_EQ(own_drive.calls(Op::write_lease), 0);
        } else {
            if (c.lease) {
                EXPECT_EQ(leases[0].id, existing);
            }
            EXPECT_EQ(
                leases[0].app_properties,
                (AppProperties{{"deviceId", device_a}, {"expiresAt", iso_utc_text(start_time + 30'000)}}));
        }
        for (const auto& limit : own_drive.lease_limits())
            EXPECT_EQ(limit, std::optional(5000ms));
    }
}

// A lease that cannot be looked up or written fails with Drive's text for the gate to show; only a
// failure that is no answer of Drive's (no usable token) shows on the strip as well.
TEST_F(SyncTest, AcquisitionFailuresGoToTheCaller) {
    struct Case {
        const char* what;
        bool lease_exists;
        Op failing;
        Failure failure;
        bool shown_on_strip;
    };
    // The last row is the one built without a FailureKind, and the one that must reach the strip.
    // Op::write_lease stands for creating as well as rewriting the file; which of the two fails
    // depends on lease_exists.
    const Case cases[] = {
        {"lookup refused", false, Op::find_lease,
         Failure("Drive lease check failed: 403", FailureKind::refused_by_service), false},
        {"write refused", true, Op::write_lease,
         Failure("Drive lease write failed: 500", FailureKind::refused_by_service), false},
        {"creation refused", false, Op::write_lease,
         Failure("Drive lease create failed: 403", FailureKind::refused_by_service), false},
        {"lookup too slow", false, Op::find_lease,
         Failure("Request timed out after 5s", FailureKind::offline), false},
        {"no usable token", false, Op::find_lease,
         Failure("Not connected to Google. Please connect your account first."), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDrive own_drive;
        TemporaryDirectory directory;
        auto device = this->device(directory, device_a, &own_drive);
        // This lease has no expiry and so is free to take. Acquisition gets past the lookup and
        // meets the failure at the write, instead of answering held_by_other.
        if (c.lease_exists)
            own_drive.add_file(std::string(lease_file_name), {{"deviceId", device_b}});
        own_drive.fail(c.failing, c.failure);
        EXPECT_EQ(failure_of([&] { device->coordinator->acquire(); }), c.failure.what());
        SyncState state = device->coordinator->state();
        EXPECT_EQ(state.status, c.shown_on_strip ? SyncStatus::error : SyncStatus::idle);
        EXPECT_EQ(state.message, c.shown_on_strip ? c.failure.what() : "");
    }
}

// Every 15 seconds the holder writes a fresh expiry and removes the lease files that a simultaneous
// creation left after the first.
TEST_F(SyncTest, RenewalKeepsTheLeaseAndRemovesDuplicates) {
    a = device(directory_a, device_a);
    a->connect();
    settle();
    EditLease::Grant grant = a->lease.acquire(*a->store);
    ASSERT_EQ(grant.answer, LeaseAnswer::acquired);
    std::string lease_id = drive.files(lease_file_name).at(0).id;
    // The duplicate belongs to another device and would be live for another 15 seconds at the
    // renewal. It is removed all the same, because the file that came first decides who holds the
    // lease.
    drive.add_file(std::string(lease_file_name),
                   {{"deviceId", device_b}, {"expiresAt", iso_utc_text(start_time + 30'000)}});

    // One renewal interval. The clock then reads start_time + 15'000, and adding the lease length
    // of 30'000 gives the start_time + 45'000 expected below.
    pass(15s);
    auto leases = drive.files(lease_file_name);
    ASSERT_EQ(leases.size(), 1u);
    EXPECT_EQ(leases[0].id, lease_id);
    EXPECT_EQ(leases[0].app_properties.at("expiresAt"), iso_utc_text(start_time + 45'000));
    EXPECT_TRUE(a->lease.renew(grant.ticket));
}

// A renewal that finds the lease gone to another device, or gone altogether (another device took it
// over after renewals failed, and gave it back), ends every ticket and renews no more.
TEST_F(SyncTest, RenewalFindingTheLeaseLostEndsTheEditors) {
    struct Case {
        const char* what;
        std::function<void(FakeDrive&, const std::string&)> meanwhile;
    };
    // The first case rewrites the same file with another device's id, the second removes the file.
    // Neither is announced to the device, which finds out at its next renewal.
    const Case cases[] = {
        {"taken over",
         [](FakeDrive& folder, const std::string& id) {
             folder.set_properties(
                 id, {{"deviceId", device_b}, {"expiresAt", iso_utc_text(start_time + 40'000)}});
         }},
        {"vanished", [](FakeDrive& folder, const std::string& id) { folder.delete_file(id); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDrive own_drive;
        TemporaryDirectory directory;
        auto device = this->device(directory, device_a, &own_drive);
        device->connect();
        ticker.advance(0ms);
        device->wait_for_jobs();
        EditLease::Grant grant = device->lease.acquire(*device->store);
        ASSERT_EQ(grant.answer, LeaseAnswer::acquired);
        c.meanwhile(own_drive, own_drive.files(lease_file_name).at(0).id);
        ticker.advance(15s);
        EXPECT_FALSE(device->lease.holding());
        EXPECT_FALSE(device->lease.renew(grant.ticket));
        // Counted after the renewal that found the loss. A further interval must add neither a
        // lookup nor a write, which shows that the renewal timer has ended and that the device
        // does not take the lease back by itself.
        int lookups = own_drive.calls(Op::find_lease);
        int writes = own_drive.calls(Op::write_lease);
        ticker.advance(15s);
        EXPECT_EQ(own_drive.calls(Op::find_lease), lookups);
        EXPECT_EQ(own_drive.calls(Op::write_lease), writes);
    }
}

// The first connection of a run looks at the sync file: pushes when there is none, pulls one newer
// than the last pull, leaves one that is not newer alone.
TEST_F(SyncTest, StartCheckPushesPullsOrLeavesAlone) {
    struct Case {
        const char* what;
        bool file_in_drive;
        Instant last_pulled_before_file = 0; // how long before the file's time the device last pulled
        bool ever_pulled = false;
        std::optional<Failure> lookup_failure;
        std::vector<SyncStatus> statuses;
        std::vector<std::string> clients;
    };
    // The client's name tells which data won: "Local" when the store was kept, "Remote" when it
    // was replaced. The third and fourth rows fix the comparison: a last pull 1 ms before the
    // file's time leads to a pull, one at exactly that time to nothing.
    const Case cases[] = {
        {"no sync file: pushes",
         false,
         0,
         false,
         std::nullopt,
         {SyncStatus::pushing, SyncStatus::synced},
         {"Local"}},
        {"never pulled: pulls",
         true,
         0,
         false,
         std::nullopt,
         {SyncStatus::pulling, SyncStatus::idle},
         {"Remote"}},
        {"newer than the last pull: pulls",
         true,
         1,
         true,
         std::nullopt,
         {SyncStatus::pulling, SyncStatus::idle},
         {"Remote"}},
        {"pulled at the file's time: nothing", true, 0, true, std::nullopt, {}, {"Local"}},
        {"lookup refused",
         true,
         0,
         false,
         Failure("Drive list failed: 500", FailureKind::refused_by_service),
         {SyncStatus::error},
         {"Local"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDrive own_drive;
        TemporaryDirectory directory;
        if (c.file_in_drive)
            push_from_elsewhere(own_drive, document_with_clients({"Remote"}), pushed_by_web());
        std::string file_time = c.file_in_drive ? own_drive.sync_file_info()->modified_time : "";
        if (c.ever_pulled) {
            // A temporary object writes the preference and is gone before the device opens the
            // same file.
            Preferences(preferences_file(directory.path()))
                .set(sync_preference::last_pulled_at,
                     iso_utc_text(own_drive.sync_file_info()->modified_at - c.last_pulled_before_file));
        }
        if (c.lookup_failure)
            own_drive.fail(Op::sync_info, *c.lookup_failure);
        auto device = this->device(directory, device_a, &own_drive);
        // Committed before the account is connected, so it does not set the unsynced mark. The row
        // that expects nothing to happen therefore has no change waiting to be pushed.
        device->add_client("Local");
        device->connect();
        ticker.advance(0ms);
        device->wait_for_jobs();
        EXPECT_EQ(device->statuses(), c.statuses);
        EXPECT_EQ(device->clients(), c.clients);
        if (c.lookup_failure) {
            EXPECT_EQ(device->coordinator->state().message, "Drive list failed: 500");
            continue;
        }
        if (c.statuses.empty()) {
            EXPECT_EQ(own_drive.calls(Op::upload) + own_drive.calls(Op::download), 1); // the setup's upload
            continue;
        }
        // Drive's own time of the file is the last pull, and this device's the last sync.
        EXPECT_EQ(device->preference(sync_preference::last_pulled_at),
                  own_drive.sync_file_info()->modified_time);
        EXPECT_EQ(device->preference(sync_preference::last_synced_at), iso_utc_text(start_time));
        EXPECT_EQ(device->coordinator->state().last_synced_at, start_time);
        if (c.statuses.front() == SyncStatus::pushing) {
            EXPECT_EQ(own_drive.sync_file()->app_properties,
                      (AppProperties{{"baseline", ""}, {"dbVersion", "9"}, {"pushedBy", "Desktop"}}));
            // "synced" is shown for 3000 ms: still there after 2999, idle one millisecond later.
            // The earlier statuses were drained above, so idle is the one transition left.
            ticker.advance(2999ms);
            EXPECT_EQ(device->coordinator->state().status, SyncStatus::synced);
            ticker.advance(1ms);
            EXPECT_EQ(device->statuses(), std::vector{SyncStatus::idle});
        } else {
            // The time was read before the device existed. That it still matches shows that the
            // pull recorded the file it found and did not write to Drive.
            EXPECT_EQ(device->preference(sync_preference::last_pulled_at), file_time);
            EXPECT_EQ(device->audited(audit_action::sync_pulled).size(), 1u);
        }
    }
}

// Drive's clock runs years ahead of the devices' here: the check compares Drive's times only.
TEST_F(SyncTest, PeriodicCheckReportsOtherDevicesPushesOnly) {
    a = device(directory_a, device_a);
    a->connect();
    settle();
    // Runs out the three seconds of "synced", so that its change to idle does not turn up in the
    // checks below. Each pass of five minutes after this covers one periodic check.
    pass(3s); // "synced" ends
    a->statuses();
    pass(5min);
    EXPECT_EQ(a->statuses(), std::vector<SyncStatus>{});

    // With nothing waiting to be pushed, a failed lookup in a periodic check leaves the status
    // alone, whereas the same failure in the start check shows as an error.
    drive.fail(Op::sync_info, Failure("Drive list failed: 500", FailureKind::refused_by_service));
    pass(5min);
    EXPECT_EQ(a->statuses(), std::vector<SyncStatus>{});
    drive.heal(Op::sync_info);

    push_from_elsewhere(drive, document_with_clients({"Remote"}), pushed_by_web());
    pass(5min);
    EXPECT_EQ(a->statuses(), std::vector{SyncStatus::available});
    // The check announces the newer file and leaves the download to the pull that the user asks
    // for.
    EXPECT_EQ(drive.calls(Op::download), 0);
}

// The pull takes over the file's baseline (or records a pull of its own) and its pusher's label, or
// forgets the label when the file names none.
TEST_F(SyncTest, PullTakesTheBaselineAndThePusherFromTheFile) {
    struct Case {
        const char* what;
        AppProperties properties;
        std::string baseline;
        std::string pushed_by;
    };
    // The clock does not move in this test, so a baseline that the pull records for itself carries
    // start_time.
    const Case cases[] = {
        {"both", {{"baseline", restore_six}, {"pushedBy", "Web"}}, restore_six, "Web"},
        {"no baseline", {{"baseline", ""}, {"pushedBy", "Web"}}, sync_pull_baseline(start_time), "Web"},
        {"no pushedBy", {{"baseline", restore_six}}, restore_six, "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDrive own_drive;
        TemporaryDirectory directory;
        {
            // Old values go in first, so the test can tell replaced from left alone: "Old" has to
            // become "Web", or disappear when the file names no pusher. The block closes this
            // object before the device opens the same file.
            Preferences preferences(preferences_file(directory.path()));
            preferences.set(sync_preference::baseline, R"({"type":"restore","backupNumber":2})");
            preferences.set(sync_preference::pushed_by, "Old");
        }
        AppProperties properties = c.properties;
        properties["dbVersion"] = "9";
        push_from_elsewhere(own_drive, document_with_clients({"Remote"}), properties);
        auto device = this->device(directory, device_a, &own_drive);
        device->connect();
        ticker.advance(0ms);
        device->wait_for_jobs();
        EXPECT_EQ(device->clients(), std::vector<std::string>{"Remote"});
        EXPECT_EQ(device->preference(sync_preference::baseline), c.baseline);
        EXPECT_EQ(device->preference(sync_preference::pushed_by), c.pushed_by);
    }
}

// The versions lie one step outside the accepted range of 4 to 9. A refused pull must leave the
// clients, the last pull time and the audit log as they were, and give the same reason in the
// status and in the job.
TEST_F(SyncTest, SyncFilesOfOtherSchemasAreRefusedWithTheDataUnchanged) {
    struct Case {
        const char* version;
        const char* message;
    };
    const Case cases[] = {
        {"3", "Sync file uses schema v3, which is too old (minimum v4)."},
        {"10", "Sync file uses schema v10, newer than this app (v9). Please update Brindle."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        FakeDrive own_drive;
        TemporaryDirectory directory;
        std::string document = document_with_clients({"Remote"});
        // Replaces the 19 characters of "databaseVersion":9, quotes included. If the export stops
        // containing that exact text, find() answers npos and replace() throws, so the test fails
        // instead of passing on an unchanged document.
        document.replace(document.find("\"databaseVersion\":9"), 19,
                         std::string("\"databaseVersion\":") + c.version);
        // The file's dbVersion property still says 9, so the refusal rests on the version inside
        // the document.
        push_from_elsewhere(own_drive, document, pushed_by_web());
        auto device = this->device(directory, device_a, &own_drive);
        device->add_client("Local");
        device->connect();
        ticker.advance(0ms);
        device->wait_for_jobs();
        EXPECT_EQ(device->clients(), std::vector<std::string>{"Local"});
        EXPECT_EQ(device->coordinator->state().status, SyncStatus::error);
        EXPECT_EQ(device->coordinator->state().message, c.message);
        EXPECT_EQ(device->last_job("pull")->message, c.message);
        EXPECT_EQ(device->preference(sync_preference::last_pulled_at), "(none)");
        EXPECT_TRUE(device->audited(audit_action::sync_pulled).empty());
    }
}

// A push refused when the lease is given back says so and keeps the changes marked: the lease still
// goes, and the next check pushes them.
TEST_F(SyncTest, AFailedReleasePushIsShownAndTriedAgain) {
    a = device(directory_a, device_a);
    a->connect();
    settle();
    EditLease::Grant grant = a->lease.acquire(*a->store);
    a->add_client("Acme");
    a->statuses();
    drive.fail(Op::upload, Failure("Drive sync push failed: 503", FailureKind::refused_by_service));
    // Returns before the push has run; settle() below waits for the job that pushes and then
    // deletes the lease file.
    a->lease.release(grant.ticket);
    settle();
    EXPECT_EQ(a->statuses(), (std::vector{SyncStatus::pushing, SyncStatus::error}));
    EXPECT_EQ(a->coordinator->state().message, "Changes not synced yet: Drive sync push failed: 503");
    EXPECT_TRUE(drive.files(lease_file_name).empty());
    EXPECT_EQ(drive.sync_file()->content.find("Acme"), std::string::npos);
    EXPECT_EQ(a->preference(sync_preference::unpushed_changes), "true");

    drive.heal(Op::upload);
    pass(5min);
    EXPECT_EQ(a->statuses(), (std::vector{SyncStatus::pushing, SyncStatus::synced}));
    EXPECT_NE(drive.sync_file()->content.find("Acme"), std::string::npos);
    EXPECT_EQ(a->preference(sync_preference::unpushed_changes), "(none)");
}

// The mark is kept across a restart; the next run's start check pushes what it marks.
TEST_F(SyncTest, UnsyncedChangesOutliveARestart) {
    a = device(directory_a, device_a);
    a->connect();
    settle();
    a->add_client("Acme");
    // Before a push from a hidden window the sync file's time is looked up, so this failure stops
    // the push and leaves the mark set. The new client is then known to this device alone when it
    // shuts down.
    drive.fail(Op::sync_info, Failure("Drive list failed: 503", FailureKind::refused_by_service));
    a->coordinator->window_hidden();
    settle();
    a.reset();

    drive.heal(Op::sync_info);
    // There is no connect() this time: the connection row is still in the store, and start() finds
    // it.
    a = device(directory_a, device_a);
    settle();
    EXPECT_NE(drive.sync_file()->content.find("Acme"), std::string::npos);
    EXPECT_EQ(a->preference(sync_preference::unpushed_changes), "(none)");
}

// Hiding the window pushes changes not yet synced, without a word on the strip; never over a later
// push of another device, and not while this device holds the lease.
TEST_F(SyncTest, HidingTheWindowPushesUnsyncedChangesOnly) {
    struct Case {
        const char* what;
        bool changed;
        bool later_push_elsewhere;
        bool holding;
        bool pushed;
    };
    const Case cases[] = {
        {"unsynced changes", true, false, false, true},
        {"nothing changed", false, false, false, false},
        {"another device pushed since", true, true, false, false},
        {"lease held", true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDrive own_drive;
        TemporaryDirectory directory;
        auto device = this->device(directory, device_a, &own_drive);
        device->connect();
        ticker.advance(0ms);
        device->wait_for_jobs();
        device->statuses();
        if (c.holding)
            device->lease.acquire(*device->store);
        if (c.changed)
            device->add_client("Acme");
        if (c.later_push_elsewhere)
            push_from_elsewhere(own_drive, document_with_clients({"Remote"}), pushed_by_web());
        // The start check and the simulated push have already been counted as uploads, so only the
        // difference from here on is compared.
        int uploads = own_drive.calls(Op::upload);
        device->coordinator->window_hidden();
        ticker.advance(0ms);
        device->wait_for_jobs();
        EXPECT_EQ(own_drive.calls(Op::upload) - uploads, c.pushed ? 1 : 0);
        EXPECT_EQ(device->statuses(), std::vector<SyncStatus>{});
        // The mark is gone after a push and was not set when nothing changed. In the two cases
        // where a change was held back it stays, so that a later push can still send it.
        EXPECT_EQ(device->preference(sync_preference::unpushed_changes),
                  c.pushed || !c.changed ? "(none)" : "true");
    }
}

// A pull over changes this device never pushed first keeps a copy of the store beside it, and says so.
TEST_F(SyncTest, APullOverUnsyncedChangesKeepsACopy) {
    a = device(directory_a, device_a);
    a->connect();
    settle();
    // Unlike a client added before connect(), this one is committed while connected and so sets
    // the mark that makes the pull keep a copy.
    a->add_client("Local edit");
    push_from_elsewhere(drive, document_with_clients({"Remote"}), pushed_by_web());
    JobState job = a->coordinator->pull_now();
    EXPECT_EQ(job.kind, "pull");
    settle();

    EXPECT_EQ(a->clients(), std::vector<std::string>{"Remote"});
    std::string copy_name = "brindle-before-sync-pull-2025-12-15-143000.db";
    EXPECT_EQ(a->coordinator->state().kept_copy, copy_name);
    EXPECT_EQ(Json::parse(a->jobs.find(job.id)->result_json)["keptCopy"], copy_name);
    {
        // Opening the copy as a store shows that it is a complete database, holding the client
        // that the pull has just removed from the live one.
        auto copy = Store::open(directory_a / copy_name, clock);
        EXPECT_TRUE(copy->get("clients", "client-Local edit"));
    }
    auto kept = a->audited(audit_action::sync_local_copy_kept);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["safetyCopy"], copy_name);
    EXPECT_EQ(kept[0]["clients"], 1);
    EXPECT_EQ(kept[0]["timeEntries"], 0);
    // The pull clears the mark, and its own replacement of the store does not set it again.
    // Otherwise each pull would be followed by a needless push.
    EXPECT_EQ(a->preference(sync_preference::unpushed_changes), "(none)");
}

// Each push and pull is audited with its counts, what the data is based on and, when that changes, the
// two origins. A description too long for Drive's property travels shortened without counting as a
// change, and the device that restored keeps its whole record.
TEST_F(SyncTest, AuditDetailsFollowTheBaselineAcrossDevices) {
    // The 100 characters of description make the record too long for a Drive property, so the sync
    // file gets the shortened form from baseline_property() while the device keeps this one.
    const std::string restore_seven =
        R"({"type":"restore","backupNumber":7,"date":"15 Dec 2025","description":")" + std::string(100, 'x') +
        "\"}";
    push_from_elsewhere(drive, document_with_clients({}), pushed_by_web(restore_six));
    a = device(directory_a, device_a);
    a->preferences.set(sync_preference::baseline, restore_seven);
    // Equal to the file's time, so the start check leaves the file alone. Drive then still names
    // backup 6 when the release pushes data based on backup 7.
    a->preferences.set(sync_preference::last_pulled_at, drive.sync_file_info()->modified_time);
    a->connect();
    settle();
    EditLease::Grant grant = a->lease.acquire(*a->store);
    a->add_client("Acme");
    a->lease.release(grant.ticket);
    settle();

    auto pushed = a->audited(audit_action::sync_pushed);
    ASSERT_EQ(pushed.size(), 1u);
    std::string seven_text = *describe_baseline(restore_seven);
    // Comparing the whole object also catches extra or missing fields. In a push, the previous
    // baseline is the one the sync file carried and the incoming one is this device's own.
    EXPECT_EQ(pushed[0], (Json{{"schemaVersion", 9},
                               {"basedOn", seven_text},
                               {"provenanceChanged", true},
                               {"previousBaseline", "backup #6 (1 Dec 2025)"},
                               {"incomingBaseline", seven_text},
                               {"clients", 1},
                               {"timeEntries", 0},
                               {"mileageEntries", 0},
                               {"invoices", 0},
                               {"expenses", 0}}));
    std::string property = drive.sync_file()->app_properties.at("baseline");
    EXPECT_EQ(property, baseline_property(restore_seven));

    b = device(directory_b, device_b);
    b->connect();
    settle();
    auto pulled = b->audited(audit_action::sync_pulled);
    ASSERT_EQ(pulled.size(), 1u);
    EXPECT_EQ(pulled[0]["schemaVersion"], 9);
    EXPECT_EQ(pulled[0]["basedOn"], *describe_baseline(property));
    // This device had no baseline before its first pull.
    EXPECT_EQ(pulled[0]["previousBaseline"], "unknown");
    EXPECT_EQ(pulled[0]["clients"], 1);

    grant = b->lease.acquire(*b->store);
    b->add_client("Bolt");
    b->lease.release(grant.ticket);
    settle();
    // Device b took the shortened baseline from the file and pushes it back unchanged, so there is
    // no change of origin to report.
    EXPECT_FALSE(b->audited(audit_action::sync_pushed).at(0).contains("provenanceChanged"));

    a->coordinator->pull_now();
    settle();
    auto pulled_back = a->audited(audit_action::sync_pulled);
    ASSERT_EQ(pulled_back.size(), 1u);
    EXPECT_FALSE(pulled_back[0].contains("provenanceChanged"));
    // The file brings back the shortened form of this device's own baseline. It counts as the same
    // origin, so the full record is not overwritten with the short one.
    EXPECT_EQ(a->preference(sync_preference::baseline), restore_seven);
    EXPECT_EQ(a->clients(), (std::vector<std::string>{"Acme", "Bolt"}));
}

// Two installations share one data set: the one that edits holds the lease, the other is kept out
// until it is given back, then learns of the push and pulls it.
TEST_F(SyncTest, TwoDevicesTakeTurnsUnderTheLease) {
    // The order matters: a finds no sync file and pushes, then b finds that file and pulls it, so
    // both start with the same data.
    a = device(directory_a, device_a);
    a->connect();
    settle();
    b = device(directory_b, device_b);
    b->connect();
    settle();

    EditLease::Grant grant = a->lease.acquire(*a->store);
    ASSERT_EQ(grant.answer, LeaseAnswer::acquired);
    a->lease.with_edit_lease(*a->store, [&] { a->add_client("Acme"); });

    EXPECT_EQ(b->lease.acquire(*b->store).answer, LeaseAnswer::held_by_other);
    bool ran = false;
    // The refusal comes before the work is run, so a device without the lease cannot leave a
    // half-made edit behind.
    EXPECT_EQ(failure_of([&] { b->lease.with_edit_lease(*b->store, [&] { ran = true; }); }),
              "Being edited on another device. Try again shortly.");
    EXPECT_FALSE(ran);
    pass(15s); // a renewal keeps it
    EXPECT_EQ(b->lease.acquire(*b->store).answer, LeaseAnswer::held_by_other);

    a->lease.release(grant.ticket);
    settle();
    EXPECT_TRUE(drive.files(lease_file_name).empty());
    EXPECT_EQ(drive.sync_file()->app_properties.at("pushedBy"), "Desktop");

    b->statuses();
    pass(5min);
    EXPECT_EQ(b->statuses(), std::vector{SyncStatus::available});
    b->coordinator->pull_now();
    settle();
    EXPECT_EQ(b->clients(), std::vector<std::string>{"Acme"});
    EXPECT_EQ(b->preference(sync_preference::pushed_by), "Desktop");

    // Given back without a change: nothing to push, and the lease goes.
    int uploads = drive.calls(Op::upload);
    // Taken and given back without a commit in between, so the mark is not set and the release job
    // has just the lease file to delete.
    grant = b->lease.acquire(*b->store);
    ASSERT_EQ(grant.answer, LeaseAnswer::acquired);
    b->lease.release(grant.ticket);
    settle();
    EXPECT_EQ(drive.calls(Op::upload), uploads);
    EXPECT_TRUE(drive.files(lease_file_name).empty());
    EXPECT_EQ(a->lease.acquire(*a->store).answer, LeaseAnswer::acquired);
}

// A device that edits without having pulled another's later push does not replace it: the status
// says changes are available, and pulling them keeps a copy of this device's.
TEST_F(SyncTest, NoPushReplacesALaterPushOfAnotherDevice) {
    a = device(directory_a, device_a);
    a->connect();
    settle();
    push_from_elsewhere(drive, document_with_clients({"Remote"}), pushed_by_web());
    // Granted although the sync file is newer than this device's last pull: the lease keeps two
    // devices from editing at once but does not show whether the data is current. That is checked
    // when the push is about to happen.
    EditLease::Grant grant = a->lease.acquire(*a->store);
    a->add_client("Acme");
    a->statuses();
    a->lease.release(grant.ticket);
    settle();
    // There is no "pushing" before it, because the file's time is compared before the push is
    // shown. The mark stays set, which is what makes a later pull keep a copy of "Acme".
    EXPECT_EQ(a->statuses(), std::vector{SyncStatus::available});
    EXPECT_EQ(drive.sync_file()->app_properties.at("pushedBy"), "Web");
    EXPECT_EQ(a->preference(sync_preference::unpushed_changes), "true");
}

} // namespace brindle
