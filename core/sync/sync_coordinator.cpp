/*
 * Keeps this device's store in step with one sync file in Google Drive and holds the edit lease
 * that decides which device may edit. Connection changes, timers, store commits and lease calls
 * decide when a transfer is due; start_transfer() then runs push() or pull() as a job, one at a
 * time under m_transfer_mutex. The paths share counters and flags guarded by m_mutex, and timers
 * are cancelled only after that mutex is released. Status changes reach the listener through
 * change_state(). Nothing syncs before start(), and stop() cancels timers, waits for transfers and
 * then stops the Drive queue.
 */
#include "core/sync/sync_coordinator.h"

#include "core/audit/audit_log.h"
#include "core/audit/audit_view.h"
#include "core/base/failure.h"
#include "core/base/log.h"
#include "core/base/uuid.h"
#include "core/domain/connection.h"
#include "core/exchange/export_document.h"
#include "core/format/calendar.h"
#include "core/format/utc_time.h"
#include "core/store/data_directory.h"
#include "core/store/pre_upgrade.h"
#include "core/store/preferences.h"
#include "core/store/schema.h"
#include "core/store/store.h"
#include "core/store/store_copy.h"
#include "core/store/temporary_file.h"
#include "core/sync/baseline.h"
#include "core/sync/edit_lease.h"

#include <algorithm>
#include <fstream>

namespace brindle {

namespace {

constexpr std::string_view sync_check_failed = "Sync check failed";
constexpr std::string_view sync_failed = "Sync failed";
constexpr std::string_view not_synced_yet = "Changes not synced yet: ";
constexpr std::string_view closing_message = "Brindle is closing.";

// Scheduler::cancel of a task that was never scheduled (id 0) would wait for a task to run.
void cancel(Scheduler& scheduler, TaskId id) {
    if (id != 0)
        scheduler.cancel(id);
}

// A missing key reads as an empty string. A lease file without a deviceId therefore does not match
// this device, whose own id device_id() keeps non-empty, and a sync file without a baseline takes
// the empty branch in pull().
std::string property(const AppProperties& properties, const std::string& key) {
    auto found = properties.find(key);
    return found == properties.end() ? std::string() : found->second;
}

// A live lease names an expiry later than now; one without a readable expiry has expired.
bool is_live(const LeaseFile& lease, Instant now) {
    // The comparison is strict, so a lease whose expiresAt equals now has already run out and may
    // be taken over.
    auto expires = parse_utc_time(property(lease.app_properties, "expiresAt"));
    return expires && *expires > now;
}

// What a failure of `error` says, or nothing when it is no Failure (its text is not for the screen).
std::string failure_text(const std::exception& error) {
    // Only a Failure carries wording meant for the user. Other exceptions are logged here, and
    // callers put their own general text in place of the empty result.
    if (dynamic_cast<const Failure*>(&error))
        return error.what();
    log_line(std::string("Sync failed: ") + error.what());
    return {};
}

std::string version_text(const Json& version) {
    if (version.is_number_integer())
        return std::to_string(version.get<std::int64_t>());
    return version.dump();
}

// The sync file's own version gate: the schema of the data it holds must be one this build can read.
void check_sync_file_version(const Json& header) {
    // A file with no data object, or with a databaseVersion that is not a number, keeps 0 here and
    // is held against the minimum like a stated version.
    Json version = 0;
    if (auto data = header.find("data"); data != header.end() && data->is_object())
        if (auto found = data->find("databaseVersion"); found != data->end() && found->is_number())
            version = *found;
    // Compared as a double so that a fraction is not cut off: with a current schema of 7, a file
    // saying 7.5 is refused as newer instead of passing as 7.
    double number = version.get<double>();
    if (number < minimum_restorable_schema_version)
        throw Failure("Sync file uses schema v" + version_text(version) + ", which is too old (minimum v" +
                          std::to_string(minimum_restorable_schema_version) + ").",
                      FailureKind::invalid);
    if (number > current_schema_version)
        throw Failure("Sync file uses schema v" + version_text(version) + ", newer than this app (v" +
                          std::to_string(current_schema_version) + "). Please update Brindle.",
                      FailureKind::invalid);
}

// The detail is a copy, so the caller's object stays as it was. Where both hold the same key, the
// count replaces the detail's value.
Json with_counts(Json detail, const Json& counts) {
    for (const auto& [key, value] : counts.items())
        detail[key] = value;
    return detail;
}

} // namespace

std::string_view sync_status_name(SyncStatus status) {
    switch (status) {
    case SyncStatus::idle:
        return "idle";
    case SyncStatus::pushing:
        return "pushing";
    case SyncStatus::synced:
        return "synced";
    case SyncStatus::pulling:
        return "pulling";
    case SyncStatus::available:
        return "available";
    case SyncStatus::error:
        return "error";
    }
    return "idle";
}

Json sync_state_json(const SyncState& state) {
    Json json{{"status", sync_status_name(state.status)}};
    if (state.status == SyncStatus::error)
        json["error"] = state.message;
    // A device that has not synced yet reports an explicit null here, while error and keptCopy are
    // left out when they do not apply.
    json["lastSyncedAt"] = state.last_synced_at ? Json(iso_utc_text(*state.last_synced_at)) : Json(nullptr);
    if (!state.kept_copy.empty())
        json["keptCopy"] = state.kept_copy;
    return json;
}

// Members initialise in declaration order and m_drive reads m_services, so m_services must stay
// declared before m_drive.
SyncCoordinator::SyncCoordinator(Services services, std::string device_label, Listener listener)
    : m_services(std::move(services)), m_label(std::move(device_label)), m_listener(std::move(listener)),
      m_drive(m_services.ticker) {
    Preferences& preferences = m_services.preferences;
    if (auto synced = preferences.get(sync_preference::last_synced_at))
        m_state.last_synced_at = parse_utc_time(*synced);
    // The key's presence is the flag, whatever its text. mark_unpushed() sets it and
    // record_synced() removes it, so a coordinator built later on the same preferences still knows
    // that changes are waiting.
    m_unpushed = preferences.get(sync_preference::unpushed_changes).has_value();
}

// Timers, queued tasks and jobs capture this object, so they have to be finished before its
// members go.
SyncCoordinator::~SyncCoordinator() {
    stop();
}

// ---- The connection ----------------------------------------------------------------------------------

bool SyncCoordinator::read_connected() {
    try {
        return is_google_connected(m_services.store());
    } catch (const std::exception&) {
        return false; // no store open: nothing to sync
    }
}

void SyncCoordinator::start() {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        // Set before update_connection() runs, because that method does nothing until the
        // coordinator has started. The lock is dropped first since update_connection() takes
        // m_mutex itself.
        m_started = true;
    }
    update_connection();
}

void SyncCoordinator::update_connection() {
    // Held from reading the connection to applying it, so that of two simultaneous callers the one
    // with the older reading cannot overwrite the newer. It is taken before m_mutex; keep that
    // order.
    std::lock_guard reading(m_connection_mutex);
    bool connected = read_connected();
    TaskId check_timer = 0, renewal_timer = 0;
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped || !m_started || connected == m_connected)
            return;
        m_connected = connected;
        if (connected) {
            // The timer callback only posts; the Drive request itself runs on m_drive's queue.
            m_check_timer = m_services.scheduler.every(
                sync_timing::check_interval, [this] { m_drive.post([this] { periodic_check(); }); });
            // True only for the first connection in this object's life; later ones get
            // periodic_check().
            first = !m_start_check_done;
            m_start_check_done = true;
        } else {
            // The ids are swapped out under the lock but cancelled after it is released, since a
            // timer callback can need m_mutex itself, as the one in show_synced() does.
            check_timer = std::exchange(m_check_timer, 0);
            renewal_timer = std::exchange(m_renewal_timer, 0);
            if (m_held) {
                // Without an account nothing renews the lease on Drive; the editors' tickets end.
                m_held = false;
                // A renewal already queued carries the old generation and drops out in renew().
                ++m_lease_generation;
                // Called with m_mutex held, here and in renew(), so nothing it reaches on this
                // thread may call back into a method that locks m_mutex.
                m_services.lease.lost();
            }
        }
    }
    if (connected) {
        // Reconnecting runs no second start check, but pushes what is still unsynced.
        m_drive.post([this, first] { first ? start_check() : periodic_check(); });
        return;
    }
    cancel(m_services.scheduler, check_timer);
    cancel(m_services.scheduler, renewal_timer);
    set_status(SyncStatus::idle);
}

void SyncCoordinator::store_changed(const Change& change) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_started || m_stopped)
            return;
    }
    // Done before marking, so that mark_unpushed() judges the change by the current connection.
    if (change.store_replaced || change.tables.contains("connections"))
        update_connection();
    // The pull's own replacement is the sync file's content, not a change of this device's.
    if (change.store_replaced && m_replacing_thread.load() == std::this_thread::get_id())
        return;
    // A commit touching only "connections" does not count as content; one that touches
    // "connections" and another table does, and so does a replacement of the whole store.
    bool content =
        change.store_replaced || std::any_of(change.tables.begin(), change.tables.end(),
                                             [](const std::string& table) { return table != "connections"; });
    if (content)
        mark_unpushed(Marking::while_connected);
}

void SyncCoordinator::mark_unpushed(Marking marking) {
    std::lock_guard lock(m_mutex);
    if (m_stopped || (marking == Marking::while_connected && !m_connected))
        return;
    // Counted even when the flag is already set, because record_synced() compares counts to notice
    // commits made during a transfer. The preference is written only when the flag first goes up.
    ++m_changes;
    if (!m_unpushed) {
        m_unpushed = true;
        m_services.preferences.set(sync_preference::unpushed_changes, "true");
    }
}

bool SyncCoordinator::unpushed() const {
    std::lock_guard lock(m_mutex);
    return m_unpushed;
}

// ---- Checks --------------------------------------------------------------------------------------------

bool SyncCoordinator::newer_than_last_pull(const SyncFileInfo& info) {
    auto last_pulled = m_services.preferences.get(sync_preference::last_pulled_at);
    std::optional<Instant> at = last_pulled ? parse_utc_time(*last_pulled) : std::nullopt;
    // With no readable time of a last pull, whatever is in Drive counts as newer, so a device that
    // has not synced before does not overwrite it. Equal times are not newer: record_synced()
    // stores the file's own modified time, so a device's own push does not look like another's.
    return !at || info.modified_at > *at;
}

void SyncCoordinator::start_check() {
    // One lookup settles the outcome: no file leads to a push, a newer file to a pull, and
    // otherwise changes left from before are pushed.
    std::optional<SyncFileInfo> info;
    try {
        info = m_services.drive.sync_file_info();
    } catch (const std::exception& error) {
        std::string text = failure_text(error);
        // Shown to the user here, whereas periodic_check() passes over a failed lookup and leaves
        // the status alone.
        set_status(SyncStatus::error, text.empty() ? std::string(sync_check_failed) : text);
        return;
    }
    if (!info) {
        // Nothing of this device's data is in Drive yet: until a push succeeds, all of it is unsynced.
        mark_unpushed(Marking::always);
        start_transfer("push", Exclusive::no,
                       [this](Job& job) { return push(job, PushReason::start_check); });
        return;
    }
    if (newer_than_last_pull(*info)) {
        {
            std::lock_guard lock(m_mutex);
            // A pull already queued or running will bring the newer file, so a second one is not
            // started.
            if (m_pulls > 0)
                return;
        }
        start_transfer("pull", Exclusive::yes, [this](Job& job) { return pull(job, sync_check_failed); });
        return;
    }
    bool push_again = false;
    {
        std::lock_guard lock(m_mutex);
        // While the lease is held the push is left to release(), and a transfer under way makes
        // another unnecessary for now.
        push_again = m_unpushed && !m_held && m_transfers == 0;
    }
    if (push_again)
        start_transfer("push", Exclusive::no, [this](Job& job) { return push(job, PushReason::check); });
}

void SyncCoordinator::periodic_check() {
    {
        std::lock_guard lock(m_mutex);
        // The task may have been queued before the account was disconnected or stop() was called.
        if (!m_connected || m_stopped)
            return;
    }
    std::optional<SyncFileInfo> info;
    try {
        info = m_services.drive.sync_file_info();
    } catch (const std::exception&) {
        return; // tried again at the next check
    }
    // No sync file counts as not newer, so waiting changes can still be pushed and create it.
    bool newer = info && newer_than_last_pull(*info);
    bool push_again = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_transfers > 0) // a push or pull under way says more than this check can
            return;
        push_again = !newer && m_unpushed && !m_held;
    }
    // Unlike start_check(), a newer file is only announced here; replacing the local data is left
    // to pull_now(). It also holds back the push, which would find the same newer file and stop.
    if (newer)
        set_status(SyncStatus::available);
    else if (push_again)
        start_transfer("push", Exclusive::no, [this](Job& job) { return push(job, PushReason::check); });
}

void SyncCoordinator::window_hidden() {
    {
        std::lock_guard lock(m_mutex);
        // Unpushed changes made under a held lease are left for release() to push, and a transfer
        // in progress is not doubled.
        if (m_stopped || !m_connected || m_held || !m_unpushed || m_transfers > 0)
            return;
    }
    start_transfer("push", Exclusive::no, [this](Job& job) { return push(job, PushReason::hide); });
}

JobState SyncCoordinator::pull_now() {
    {
        std::lock_guard lock(m_mutex);
        // A repeated request gets the state of the pull already running. If the recorded job is
        // not found running, a new pull is started and waits its turn in start_transfer().
        if (m_pulls > 0)
            if (auto running = m_services.jobs.find(m_pull_job);
                running && running->status == JobState::Status::running)
                return *running;
    }
    return start_transfer("pull", Exclusive::yes, [this](Job& job) { return pull(job, sync_failed); });
}

// ---- The lease -----------------------------------------------------------------------------------------

std::string SyncCoordinator::device_id() {
    // Takes m_mutex, so callers fetch the id before locking. The first call reads or creates the
    // id and later calls use the cached one; a stored but empty id is replaced as well.
    std::lock_guard lock(m_mutex);
    if (!m_device_id) {
        m_device_id = m_services.preferences.get(sync_preference::device_id);
        if (!m_device_id || m_device_id->empty()) {
            m_device_id = new_uuid();
            m_services.preferences.set(sync_preference::device_id, *m_device_id);
        }
    }
    return *m_device_id;
}

AppProperties SyncCoordinator::lease_properties(const std::string& device) {
    // The expiry is counted anew from this device's clock at each call, so each write of the lease
    // extends it by a full lease_length.
    return {{"deviceId", device},
            {"expiresAt", iso_utc_text(m_services.clock.now() + sync_timing::lease_length)}};
}

LeaseResult SyncCoordinator::acquire() {
    {
        // A lease being given back is pushed first, and data being pulled is not edited meanwhile.
        std::unique_lock lock(m_mutex);
        // m_exclusive covers pulls and the handing back of a lease, queued ones included. The
        // caller's thread blocks here until they finish or stop() wakes it. The lock is then
        // dropped so that Drive requests do not run under m_mutex.
        m_settled.wait(lock, [this] { return m_stopped || m_exclusive == 0; });
        if (m_stopped)
            throw Failure(std::string(closing_message));
    }
    std::string device = device_id();
    try {
        auto files = m_services.drive.find_lease_files(sync_timing::lease_request_limit);
        std::optional<std::string> id;
        if (!files.empty()) {
            // Only the first listed file counts as the lease, the same rule renew() follows.
            // Another device's live lease blocks this one; this device's own lease, or an expired
            // one, is taken by writing to the same file id.
            const LeaseFile& lease = files.front();
            if (is_live(lease, m_services.clock.now()) &&
                property(lease.app_properties, "deviceId") != device)
                return LeaseResult::held_by_other;
            id = lease.id;
        }
        m_services.drive.write_lease(id, lease_properties(device), sync_timing::lease_request_limit);
    } catch (const Failure& failure) {
        // Drive's refusals and silences are the lease's own texts; anything else (no usable token)
        // also shows on the strip.
        if (failure.kind() != FailureKind::offline && failure.kind() != FailureKind::refused_by_service)
            set_status(SyncStatus::error, failure.what());
        throw;
    }
    TaskId replaced = 0;
    {
        std::lock_guard lock(m_mutex);
        // stop() may have run during the Drive requests. Starting a renewal timer now would leave
        // one that stop() has already passed by.
        if (m_stopped)
            throw Failure(std::string(closing_message));
        m_held = true;
        // Each acquisition gets its own number. If this one becomes 5, a renew(4) still queued
        // from an earlier holding finds the mismatch and returns.
        std::uint64_t generation = ++m_lease_generation;
        // Acquiring again while already holding the lease replaces the running timer, so only one
        // keeps renewing; the old id is cancelled once the lock is released.
        replaced = std::exchange(
            m_renewal_timer, m_services.scheduler.every(sync_timing::renewal_interval, [this, generation] {
                m_drive.post([this, generation] { renew(generation); });
            }));
    }
    cancel(m_services.scheduler, replaced);
    return LeaseResult::acquired;
}

void SyncCoordinator::renew(std::uint64_t generation) {
    std::string device = device_id();
    {
        std::lock_guard lock(m_mutex);
        // Both tests are needed: the lease may have been given back since the timer fired, or
        // given back and acquired anew under another generation.
        if (!m_held || m_lease_generation != generation)
            return;
    }
    std::vector<LeaseFile> files;
    try {
        files = m_services.drive.find_lease_files(std::nullopt);
    } catch (const std::exception&) {
        return; // the lease lasts 30 seconds past the last renewal; the next one may get through
    }
    if (files.empty() || property(files.front().app_properties, "deviceId") != device) {
        // Another device took the lease over (and may have given it back since): this one no longer
        // holds it, and every editor must ask again.
        TaskId renewal = 0;
        {
            std::lock_guard lock(m_mutex);
            // Checked again because release() or a new acquire() may have run during the Drive
            // request. Without this, a stale answer could end a lease that was just obtained.
            if (!m_held || m_lease_generation != generation)
                return;
            m_held = false;
            ++m_lease_generation;
            renewal = std::exchange(m_renewal_timer, 0);
            m_services.lease.lost();
        }
        cancel(m_services.scheduler, renewal);
        return;
    }
    try {
        m_services.drive.write_lease(files.front().id, lease_properties(device), std::nullopt);
        // Two devices that found no lease at the same moment each created one; the first listed is the
        // lease, and its holder removes the others.
        for (std::size_t i = 1; i < files.size(); ++i)
            m_services.drive.delete_file(files[i].id);
    } catch (const std::exception& error) {
        log_line(std::string("Renewing the edit lease failed: ") + error.what());
    }
}

void SyncCoordinator::release() {
    TaskId renewal = 0;
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        // Without a held lease there is nothing to hand back, so a second release, or one after
        // the lease was lost, does nothing.
        if (!m_held)
            return;
        // Cleared before any Drive work, so that a renewal still queued sees the change and does
        // not extend a lease that is being given back.
        m_held = false;
        ++m_lease_generation;
        renewal = std::exchange(m_renewal_timer, 0);
        changed = m_unpushed;
    }
    cancel(m_services.scheduler, renewal);
    if (!changed) {
        // Nothing to push: the sync file already holds this device's data (or a later push that the
        // lease kept from being replaced). The next acquisition waits for the deletion.
        {
            std::lock_guard lock(m_mutex);
            // No transfer job runs in this branch, so the count that makes acquire() wait is
            // raised by hand and lowered by the posted task. give_back_lease() runs outside the
            // lock because device_id() takes m_mutex.
            ++m_exclusive;
        }
        m_drive.post([this] {
            give_back_lease();
            std::lock_guard lock(m_mutex);
            --m_exclusive;
            m_settled.notify_all();
        });
        return;
    }
    // The push always comes before the lease file goes, so the next holder starts from it.
    start_transfer("push", Exclusive::yes, [this](Job& job) {
        // The destructor deletes the lease file once push() has returned or thrown, so a failed
        // push does not keep the lease. It runs before start_transfer() lowers m_exclusive, so
        // acquire() stays blocked until the deletion has been tried. An exception escaping a
        // destructor would end the program, hence the catch.
        struct GiveBack {
            SyncCoordinator& coordinator;
            ~GiveBack() {
                try {
                    coordinator.give_back_lease();
                } catch (const std::exception& error) {
                    log_line(std::string("Giving back the edit lease failed: ") + error.what());
                }
            }
        } give_back{*this};
        return push(job, PushReason::release);
    });
}

void SyncCoordinator::give_back_lease() {
    if (m_stopping)
        return; // left to expire
    std::string device = device_id();
    try {
        // Every file carrying this device's id is deleted, not just the first. Another device's
        // files stay, which matters when it has taken the lease over in the meantime.
        for (const auto& file : m_services.drive.find_lease_files(std::nullopt))
            if (property(file.app_properties, "deviceId") == device)
                m_services.drive.delete_file(file.id);
    } catch (const std::exception& error) {
        log_line(std::string("Giving back the edit lease failed: ") + error.what());
    }
}

// ---- Pushes and pulls ----------------------------------------------------------------------------------

JobState SyncCoordinator::start_transfer(std::string kind, Exclusive exclusive,
                                         std::function<std::string(Job&)> work) {
    // Read now because kind is moved away below.
    bool is_pull = kind == "pull";
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped) {
            JobState refused;
            refused.kind = std::move(kind);
            refused.status = JobState::Status::failed;
            refused.message = std::string(closing_message);
            return refused;
        }
        // Raised before the job exists, so checks see a queued transfer and acquire() waits for it
        // from this moment. The bool comparisons add 0 or 1 to the other two counters.
        ++m_transfers;
        m_exclusive += exclusive == Exclusive::yes;
        m_pulls += is_pull;
    }
    // Has to run exactly once for each time the counters were raised: through the guard inside the
    // job, or directly below when the job was not run.
    auto finish = [this, exclusive, is_pull] {
        std::lock_guard lock(m_mutex);
        --m_transfers;
        m_exclusive -= exclusive == Exclusive::yes;
        m_pulls -= is_pull;
        m_settled.notify_all();
    };
    JobState state = m_services.jobs.start(std::move(kind), [this, work = std::move(work), finish](Job& job) {
        // Declared before the transfer lock and so destroyed after it: m_transfer_mutex is free
        // again before the counters fall and stop() can go on to let the object be destroyed.
        struct Finish {
            const decltype(finish)& run;
            ~Finish() { run(); }
        } at_end{finish};
        // Tried without blocking first, so that the waiting phase appears only when another
        // transfer really is in the way.
        std::unique_lock transfer(m_transfer_mutex, std::try_to_lock);
        if (!transfer.owns_lock()) {
            job.phase("Waiting for the transfer under way");
            transfer.lock();
        }
        // The wait for the mutex may have been long enough for stop() to begin.
        if (m_stopping)
            throw Failure(std::string(closing_message));
        return work(job);
    });
    if (state.status != JobState::Status::running) {
        finish(); // the board is closing and never ran it
        return state;
    }
    if (is_pull) {
        // Remembered so that pull_now() can hand out this job's state.
        std::lock_guard lock(m_mutex);
        m_pull_job = state.id;
    }
    return state;
}

TransferProgress SyncCoordinator::progress_of(Job& job) {
    job.unit("bytes");
    // The callback keeps a reference to the job, so it must not outlive the job's run. Returning
    // false asks the transfer to stop, after a cancel or once the coordinator is closing.
    return [this, &job](std::int64_t done, std::int64_t total) {
        job.progress(done, total);
        return !job.cancelled() && !m_stopping;
    };
}

// Called once a push or pull has succeeded, with the value m_changes had before the export or
// import. last_pulled_at takes Drive's time and serves comparisons; last_synced_at takes this
// device's time and is what the state reports.
Instant SyncCoordinator::record_synced(const std::string& modified_time, std::uint64_t changes_before) {
    Instant now = m_services.clock.now();
    Preferences& preferences = m_services.preferences;
    // Drive's own time of the file: a device whose clock runs behind Drive's would otherwise find its
    // own push or pull newer than itself at every check.
    preferences.set(sync_preference::last_pulled_at, modified_time);
    preferences.set(sync_preference::last_synced_at, iso_utc_text(now));
    std::lock_guard lock(m_mutex);
    // A commit since the export or import began stays to be pushed.
    if (m_changes == changes_before && m_unpushed) {
        m_unpushed = false;
        preferences.remove(sync_preference::unpushed_changes);
    }
    return now;
}

std::string SyncCoordinator::push(Job& job, PushReason reason) {
    // The hide push changes no status.
    bool shown = reason != PushReason::hide;
    try {
        Store& store = m_services.store();
        job.phase("Checking Drive");
        // Looked up again although a check may just have done so, because the job may have waited
        // behind another transfer while a different device pushed.
        std::optional<SyncFileInfo> existing = m_services.drive.sync_file_info();
        if (existing && newer_than_last_pull(*existing)) {
            // Another device pushed after this device's last pull: its data is not replaced. The pull that
            // brings it keeps a copy of this device's changes.
            if (shown)
                set_status(SyncStatus::available);
            // The job ends normally with pushed set to false, and the unpushed mark stays, so the
            // changes are still known to be waiting.
            return Json{{"pushed", false}}.dump();
        }
        if (shown)
            change_state([](SyncState& state) {
                state.status = SyncStatus::pushing;
                state.message.clear();
                state.kept_copy.clear();
                return true;
            });

        job.phase("Preparing your data");
        std::uint64_t changes_before = 0;
        {
            std::lock_guard lock(m_mutex);
            // Read before the export begins. If it is 7 here and a commit during the upload makes
            // it 8, record_synced() sees the difference and keeps the unpushed mark, since the
            // export may lack that commit.
            changes_before = m_changes;
        }
        TemporaryFile document(m_services.data_directory, "sync-push-");
        Json counts;
        {
            std::ofstream out(document.path(), std::ios::binary | std::ios::trunc);
            counts = export_store(store, out);
            // Closing flushes what is still buffered, so a write that fails only then shows in the
            // stream test below, and the file is complete before the upload reads it.
            out.close();
            if (!out)
                throw Failure("Could not write this device's data for Drive.");
        }
        std::string baseline = m_services.preferences.get(sync_preference::baseline).value_or("");
        AppProperties properties{{"dbVersion", std::to_string(current_schema_version)},
                                 {"baseline", baseline_property(baseline)},
                                 {"pushedBy", m_label}};

        job.phase("Uploading your data");
        SyncFileInfo pushed = m_services.drive.upload_sync_file(
            existing ? std::optional<std::string>(existing->id) : std::nullopt, document.path(), properties,
            progress_of(job));
        m_services.preferences.set(sync_preference::pushed_by, m_label);

        Json detail{{"schemaVersion", current_schema_version}};
        if (auto based_on = describe_baseline(baseline))
            detail["basedOn"] = *based_on;
        // The old baseline goes first and the new one second: here the replaced file's and this
        // device's own, in pull() this device's previous one and the file's.
        add_provenance(detail, existing ? property(existing->app_properties, "baseline") : "", baseline);
        append_audit(audit_action::sync_pushed, with_counts(detail, counts));
        Instant synced_at = record_synced(pushed.modified_time, changes_before);
        if (shown) {
            show_synced(synced_at);
        } else {
            // A push on hiding moves the last synced time but leaves status and message as they
            // are.
            change_state([synced_at](SyncState& state) {
                state.last_synced_at = synced_at;
                return true;
            });
        }
        return Json{{"pushed", true}, {"counts", counts}}.dump();
    } catch (const std::exception& error) {
        std::string text = failure_text(error);
        if (reason == PushReason::start_check)
            set_status(SyncStatus::error, text.empty() ? std::string(sync_check_failed) : text);
        else if (shown)
            set_status(SyncStatus::error,
                       std::string(not_synced_yet) + (text.empty() ? "the push failed" : text));
        // Rethrown so that the job itself ends as failed, not just the status line.
        throw;
    }
}

std::string SyncCoordinator::keep_unsynced_changes(Store& store) {
    // An empty name tells pull() that no copy was needed.
    if (!unpushed())
        return {};
    Instant now = m_services.clock.now();
    std::string name = "brindle-before-sync-pull-" + format_date(now, "yyyy-MM-dd-HHmmss") + ".db";
    try {
        copy_store_file(store.file(), m_services.data_directory / name);
    } catch (const Failure& failure) {
        // Thrown before the import begins, so a copy that cannot be written stops the pull with
        // the store untouched.
        throw Failure("Could not save a copy of this device's unsynced changes. Nothing was pulled — your "
                      "data is unchanged. (" +
                      std::string(failure.what()) + ")");
    }
    append_audit(audit_action::sync_local_copy_kept,
                 with_counts(Json{{"safetyCopy", name}, {"schemaVersion", current_schema_version}},
                             count_records(store)));
    return name;
}

std::string SyncCoordinator::pull(Job& job, std::string_view default_failure) {
    // The previous pull's copy name is cleared along with the old message, so the state does not
    // report a copy this pull did not make.
    change_state([](SyncState& state) {
        state.status = SyncStatus::pulling;
        state.message.clear();
        state.kept_copy.clear();
        return true;
    });
    try {
        Store& store = m_services.store();
        job.phase("Checking Drive");
        std::optional<SyncFileInfo> info = m_services.drive.sync_file_info();
        if (!info)
            throw Failure("No sync data found in Drive.", FailureKind::not_found);

        job.phase("Downloading");
        TemporaryFile document(m_services.data_directory, "sync-pull-");
        m_services.drive.download_sync_file(info->id, document.path(), progress_of(job));

        // The import's first pass reads the whole file with bounded memory; nothing is written before
        // it and the version gate have passed.
        job.phase("Checking the file");
        DocumentSource source = DocumentSource::file(document.path());
        DocumentOutline outline = read_document_outline(source);
        check_export_header(outline);
        check_sync_file_version(outline.header);

        job.phase("Replacing your data");
        // Made after the file has passed its checks and before the import, so a rejected file
        // leaves no copy behind and an accepted one cannot replace changes that were not saved.
        std::string kept_copy = keep_unsynced_changes(store);
        std::string previous = m_services.preferences.get(sync_preference::baseline).value_or("");
        std::uint64_t changes_before = 0;
        {
            std::lock_guard lock(m_mutex);
            changes_before = m_changes;
        }
        // Lets store_changed() recognise the import's own replacement, which depends on the store
        // reporting it on this thread. Commits from other threads still count as changes of this
        // device.
        m_replacing_thread = std::this_thread::get_id();
        try {
            import_store(store, source, outline);
        } catch (...) {
            // Cleared on failure too; otherwise a later replacement made on the same thread would
            // be taken for the pull's and not marked as unpushed.
            m_replacing_thread = std::thread::id();
            throw;
        }
        m_replacing_thread = std::thread::id();
        Json counts = count_records(store);

        Preferences& preferences = m_services.preferences;
        // The file carries the text that baseline_property() made of the pusher's record. The
        // local record is put through the same function before comparing, so a match keeps the
        // fuller local text. A file without one gets a new baseline based on the current time.
        std::string incoming = property(info->app_properties, "baseline");
        if (incoming.empty())
            preferences.set(sync_preference::baseline, sync_pull_baseline(m_services.clock.now()));
        else if (baseline_property(previous) != incoming) // the same record, maybe shortened: keep it whole
            preferences.set(sync_preference::baseline, incoming);
        // A file that names no pusher removes the stored name, which would otherwise still credit
        // the previous one.
        if (auto pushed_by = info->app_properties.find("pushedBy"); pushed_by != info->app_properties.end())
            preferences.set(sync_preference::pushed_by, pushed_by->second);
        else
            preferences.remove(sync_preference::pushed_by);

        Json detail{{"schemaVersion", outline.header["data"]["databaseVersion"]}};
        if (auto based_on = describe_baseline(incoming))
            detail["basedOn"] = *based_on;
        add_provenance(detail, previous, incoming);
        append_audit(audit_action::sync_pulled, with_counts(detail, counts));
        // The modified time comes from the lookup before the download. If another device pushes in
        // between, its file has a later time and the next check still finds it newer.
        Instant synced_at = record_synced(info->modified_time, changes_before);
        change_state([&kept_copy, synced_at](SyncState& state) {
            state.last_synced_at = synced_at;
            // A pull ends in idle, not synced, so no timer is needed to clear it; kept_copy stays
            // in the state until the next shown push or pull starts.
            state.status = SyncStatus::idle;
            state.message.clear();
            state.kept_copy = kept_copy;
            return true;
        });
        Json result{{"counts", counts}};
        if (!kept_copy.empty())
            result["keptCopy"] = kept_copy;
        return result.dump();
    } catch (const std::exception& error) {
        std::string text = failure_text(error);
        set_status(SyncStatus::error, text.empty() ? std::string(default_failure) : text);
        throw;
    }
}

// A failure to record is only logged, so it does not turn a finished transfer into a failed one.
void SyncCoordinator::append_audit(std::string_view action, const Json& detail) {
    try {
        m_services.audit.append(action, actor_auto, detail);
    } catch (const std::exception& error) {
        log_line("The audit log could not record " + std::string(action) + ": " + error.what());
    }
}

// ---- The state -----------------------------------------------------------------------------------------

SyncState SyncCoordinator::state() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

void SyncCoordinator::change_state(const std::function<bool(SyncState&)>& edit) {
    // Held until the listener returns, so states are published in the order they were made. The
    // listener may call state(), as m_mutex is free by then, but changing the state from inside it
    // would block on this mutex.
    std::lock_guard publishing(m_publish_mutex);
    SyncState published;
    {
        std::lock_guard lock(m_mutex);
        // The edit runs under m_mutex and must not lock it again. Returning false means nothing
        // changed, and the listener is not called.
        if (!edit(m_state))
            return;
        published = m_state;
    }
    if (!m_listener)
        return;
    try {
        m_listener(published);
    } catch (const std::exception& error) {
        log_line(std::string("The sync state could not be published: ") + error.what());
    }
}

void SyncCoordinator::set_status(SyncStatus status, std::string message) {
    change_state([status, &message](SyncState& state) {
        // Repeating the current status and message is not published, so periodic checks that keep
        // finding the same newer file do not notify again.
        if (state.status == status && state.message == message)
            return false;
        state.status = status;
        state.message = std::move(message);
        return true;
    });
}

void SyncCoordinator::show_synced(Instant synced_at) {
    change_state([synced_at](SyncState& state) {
        state.status = SyncStatus::synced;
        state.message.clear();
        state.last_synced_at = synced_at;
        return true;
    });
    TaskId replaced = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        // Numbers each showing of the synced status. If a second push succeeds while the first is
        // still shown, timer 1 finds the count at 2 and leaves the status alone; timer 2 returns
        // it to idle.
        std::uint64_t shown = ++m_synced_count;
        replaced = std::exchange(m_synced_timer,
                                 m_services.scheduler.after(sync_timing::synced_shown, [this, shown] {
                                     change_state([this, shown](SyncState& state) {
                                         // m_mutex is held while the state is edited.
                                         if (state.status != SyncStatus::synced || m_synced_count != shown)
                                             return false;
                                         state.status = SyncStatus::idle;
                                         return true;
                                     });
                                 }));
    }
    cancel(m_services.scheduler, replaced);
}

void SyncCoordinator::stop() {
    TaskId check_timer = 0, renewal_timer = 0, synced_timer = 0;
    {
        std::lock_guard lock(m_mutex);
        // m_stopped is read under m_mutex and keeps new work from starting; m_stopping is read
        // without it by transfers already running, so that they break off early.
        m_stopped = true;
        m_stopping = true;
        check_timer = std::exchange(m_check_timer, 0);
        renewal_timer = std::exchange(m_renewal_timer, 0);
        synced_timer = std::exchange(m_synced_timer, 0);
        // Wakes callers blocked in acquire(), which then throw the closing message.
        m_settled.notify_all();
    }
    cancel(m_services.scheduler, check_timer);
    cancel(m_services.scheduler, renewal_timer);
    cancel(m_services.scheduler, synced_timer);
    {
        std::unique_lock lock(m_mutex);
        // Jobs use this object until their counters fall. Calling stop() from inside a transfer
        // job would wait for that job itself.
        m_settled.wait(lock, [this] { return m_transfers == 0; });
    }
    // Comes last: tasks still on the queue may run until here, but with m_stopped set they can no
    // longer start a transfer.
    m_drive.stop();
}

} // namespace brindle
