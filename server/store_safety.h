#pragma once

#include "core/base/clock.h"
#include "core/base/scheduler.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace brindle {

class AuditLog;
class Preferences;
class StoreHost;

// The copies that keep the user's data safe: the snapshot taken before a schema upgrade and the
// rolling daily copy. Neither ever stops the start: a failure is a diagnostic line.
class StoreSafety {
  public:
    StoreSafety(std::filesystem::path data_directory, Preferences& preferences, AuditLog& audit,
                const Clock& clock, Scheduler& scheduler);
    // stop()
    ~StoreSafety();

    // Opens the store. When an upgrade is due it answers at once and, on a thread of its own, takes
    // the pre-upgrade snapshot, leaves the upgrade marker and opens (upgrades) the store, while the
    // page shows the "Upgrading" overlay and requests for the store wait. Once the store is open, the
    // day's copy is made in the background, and the scheduler looks every hour for a new local day
    // to copy.
    void open_store(StoreHost& stores);
    // Waits for an upgrade and for the copy asked for (under way or about to begin); none is asked for
    // after.
    void stop();
    // Whether an upgrade is under way (the page then shows the overlay).
    bool upgrading() const { return m_upgrading; }

    // Shows the page shell's overlay, hidden by default.
    static void show_upgrade_overlay(std::string& page);

  private:
    void open_and_copy(StoreHost& stores);
    // Short, so it runs on the scheduler: the copy itself goes to the copier's thread.
    void copy_if_new_day();
    void make_copies();
    bool make_copy(Instant now);

    std::filesystem::path m_data_directory;
    Preferences& m_preferences;
    AuditLog& m_audit;
    const Clock& m_clock;
    Scheduler& m_scheduler;
    std::atomic<bool> m_upgrading = false;
    std::thread m_opener;

    std::mutex m_mutex; // guards what follows
    std::filesystem::path m_store_file;
    TaskId m_daily_check = 0;
    std::string m_copied_day; // the last day whose copy was asked for ("yyyy-MM-dd")
    // A copy asked for and not yet started. A later day's takes its place: made at the same moment,
    // both would hold the same data.
    std::optional<Instant> m_wanted;
    bool m_copying = false; // the copier's thread runs
    bool m_stopped = false;
    std::thread m_copier;
};

} // namespace brindle
