#pragma once

#include "core/base/clock.h"
#include "core/base/job_board.h"
#include "core/base/scheduler.h"
#include "core/google/sync_drive.h"
#include "core/store/change_feed.h"
#include "core/store/value.h"
#include "core/sync/lease_provider.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace brindle {

class AuditLog;
class EditLease;
class Preferences;
class Store;

enum class SyncStatus { idle, pushing, synced, pulling, available, error };
std::string_view sync_status_name(SyncStatus status);

// What the frame draws its strip and banner from.
struct SyncState {
    SyncStatus status = SyncStatus::idle;
    std::string message; // with `error`: the text to show
    std::optional<Instant> last_synced_at;
    // The copy of this device's unsynced changes that the last pull kept (a file name in the data
    // directory); empty when it kept none.
    std::string kept_copy;
};
// {"status", "error" (with "error" only), "lastSyncedAt" (ISO 8601 UTC, or null), "keptCopy" (when set)}.
Json sync_state_json(const SyncState& state);

// What the coordinator keeps in the device preferences.
namespace sync_preference {
inline constexpr const char* device_id = "brindle.deviceId";
inline constexpr const char* baseline = "brindle.sync.baseline";
inline constexpr const char* pushed_by = "brindle.sync.pushedBy";
// The sync file's modification time (Drive's clock) after which the local data equals it.
inline constexpr const char* last_pulled_at = "brindle.sync.lastPulledAt";
// This device's time of the last push or pull, shown as "Last synced".
inline constexpr const char* last_synced_at = "brindle.sync.lastSyncedAt";
// Present while the store holds changes committed since the last successful push or pull.
inline constexpr const char* unpushed_changes = "brindle.sync.unpushedChanges";
} // namespace sync_preference

namespace sync_timing {
inline constexpr Instant lease_length = 30'000;
inline constexpr std::chrono::milliseconds lease_request_limit{5'000}; // each Drive request of an acquisition
inline constexpr std::chrono::milliseconds renewal_interval{15'000};
inline constexpr std::chrono::milliseconds check_interval{300'000};
inline constexpr std::chrono::milliseconds synced_shown{3'000};
} // namespace sync_timing

// Keeps this device's store and the sync file in Drive in step while a Google account is connected:
// the start check (push when Drive has no sync file, pull when it is newer than the last pull), the
// check every five minutes ("available" when another device pushed; a push of changes still unsynced),
// the edit lease with its renewal every 15 seconds, the push when the lease is given back or the
// window is hidden, and "Sync now". Timers run on the shared scheduler, Drive requests of the checks
// and renewals on a thread of the coordinator's own, pushes and pulls as jobs ("push", "pull") on the
// job board, one at a time. Every change of the state goes to the listener, on any thread, in order;
// the listener must not call back into the coordinator.
//
// The store keeps a mark "changed since the last successful push", set by every commit while
// connected (except a pull's own replacement and the connection row's) and kept in the device
// preferences across restarts. A push that fails leaves the mark and the status "error" with
// "Changes not synced yet: " and the reason; the next check pushes again. A pull over marked changes
// first keeps a copy of the store in the data directory. No push replaces a sync file that is newer
// than this device's last pull: the status becomes "available" instead, and the pull that follows
// keeps the copy.
class SyncCoordinator final : public LeaseProvider {
  public:
    struct Services {
        SyncDrive& drive;
        std::function<Store&()> store; // the open store; throws a Failure when there is none
        Preferences& preferences;      // the device preferences
        AuditLog& audit;
        EditLease& lease; // told when the lease was lost to another device
        Scheduler& scheduler;
        Ticker& ticker; // the scheduler's, for the coordinator's own thread
        JobBoard& jobs;
        const Clock& clock;
        std::filesystem::path data_directory; // for temporary files and the copies a pull keeps
    };
    using Listener = std::function<void(const SyncState&)>;

    // `device_label` names this device in the sync file ("Desktop", "Web").
    SyncCoordinator(Services services, std::string device_label, Listener listener);
    ~SyncCoordinator() override; // stop()
    SyncCoordinator(const SyncCoordinator&) = delete;
    SyncCoordinator& operator=(const SyncCoordinator&) = delete;

    // Reads whether an account is connected and, when it is, runs the start check. From then on the
    // coordinator follows the connection through store_changed(). Call it once the store is open; a
    // second call (a store opened late, after an upgrade) only reads the connection again.
    void start();
    // Every committed change of the store, from its change feed on the committing thread: sets the
    // unsynced mark, and follows the connection record (connecting runs the start check once per run,
    // later the periodic check; disconnecting stops the timers and drops the lease).
    void store_changed(const Change& change);
    // The window was hidden: pushes unsynced changes unless the lease is held or the sync file is newer
    // than the last pull. The status does not change; failures are ignored (the mark stays).
    void window_hidden();
    // "Sync now": pulls the sync file as a job (the one already under way when there is one).
    JobState pull_now();
    SyncState state() const;
    // Ends the timers, stops the pushes and pulls under way and waits for them; nothing starts after.
    // The lease, if held, is left to expire.
    void stop();

    // LeaseProvider. acquire() waits for a pull or a release under way. A failure other than a Drive
    // refusal or a missing answer (no usable token) also sets the status "error".
    LeaseResult acquire() override;
    // Answers at once: the push (when anything changed) and the deletion of the lease file run as a
    // job, and the next acquire() waits for them.
    void release() override;

  private:
    enum class PushReason { start_check, check, release, hide };
    enum class Exclusive { no, yes }; // whether acquisitions wait for the transfer

    bool read_connected();
    void update_connection();
    void start_check();
    void periodic_check();
    void renew(std::uint64_t generation);
    void give_back_lease();
    std::string device_id();
    AppProperties lease_properties(const std::string& device);

    JobState start_transfer(std::string kind, Exclusive exclusive, std::function<std::string(Job&)> work);
    std::string push(Job& job, PushReason reason);
    std::string pull(Job& job, std::string_view default_failure);
    std::string keep_unsynced_changes(Store& store);
    TransferProgress progress_of(Job& job);
    bool newer_than_last_pull(const SyncFileInfo& info);
    // Records a push or pull of the sync file whose modification time is given; answers this device's time.
    Instant record_synced(const std::string& modified_time, std::uint64_t changes_before);
    enum class Marking { while_connected, always };
    void mark_unpushed(Marking marking);
    bool unpushed() const;

    void change_state(const std::function<bool(SyncState&)>& edit);
    void set_status(SyncStatus status, std::string message = {});
    void show_synced(Instant synced_at); // "synced", and "idle" three seconds later
    void append_audit(std::string_view action, const Json& detail);

    Services m_services;
    std::string m_label;
    Listener m_listener;

    mutable std::mutex m_mutex;        // guards what follows, up to the next blank line
    std::condition_variable m_settled; // a transfer ended, or stopping
    SyncState m_state;
    bool m_started = false;
    bool m_stopped = false;
    bool m_connected = false;
    bool m_start_check_done = false;
    bool m_held = false;
    std::uint64_t m_lease_generation = 0; // each acquisition and giving back counts one
    std::uint64_t m_synced_count = 0;     // each "synced" shown counts one
    TaskId m_check_timer = 0;
    TaskId m_renewal_timer = 0;
    TaskId m_synced_timer = 0;
    int m_transfers = 0;         // pushes and pulls started and not ended
    int m_exclusive = 0;         // of those (and lease deletions), the ones acquisitions wait for
    int m_pulls = 0;             // of those, the pulls
    std::string m_pull_job;      // the last pull started
    bool m_unpushed = false;     // the mark, as kept in the preferences
    std::uint64_t m_changes = 0; // marked commits so far
    std::optional<std::string> m_device_id;

    std::atomic<bool> m_stopping = false;
    std::atomic<std::thread::id> m_replacing_thread; // the thread whose pull replaces the store
    std::mutex m_connection_mutex;                   // one reading of the connection at a time
    std::mutex m_transfer_mutex;                     // one push or pull at a time
    std::mutex m_publish_mutex;                      // states go out in the order they were set
    Scheduler m_drive;                               // Drive requests of checks and renewals
};

} // namespace brindle
