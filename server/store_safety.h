#pragma once

#include "core/base/clock.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace brindle {

class AuditLog;
class Preferences;
class StoreHost;

// The copies start-up makes to keep the user's data safe: the snapshot taken before a schema upgrade
// and the rolling daily copy. Neither ever stops the start: a failure is a diagnostic line.
class StoreSafety {
  public:
    StoreSafety(std::filesystem::path data_directory, Preferences& preferences, AuditLog& audit,
                const Clock& clock);
    // Waits for the work it started.
    ~StoreSafety();

    // Opens the store. When an upgrade is due it answers at once and, on a thread of its own, takes
    // the pre-upgrade snapshot, leaves the upgrade marker and opens (upgrades) the store, while the
    // page shows the "Upgrading" overlay and requests for the store wait. Once the store is open, the
    // day's copy is made in the background.
    void open_store(StoreHost& stores);
    // Whether an upgrade is under way (the page then shows the overlay).
    bool upgrading() const { return m_upgrading; }

    // Shows the page shell's overlay, hidden by default.
    static void show_upgrade_overlay(std::string& page);

  private:
    void open_and_copy(StoreHost& stores);

    std::filesystem::path m_data_directory;
    Preferences& m_preferences;
    AuditLog& m_audit;
    const Clock& m_clock;
    std::atomic<bool> m_upgrading = false;
    std::thread m_opener;
    std::thread m_copier;
};

} // namespace brindle
