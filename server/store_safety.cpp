/*
 * Opens the store at start-up and copies its file, on the calling thread when no upgrade is due
 * and on m_opener otherwise. Both paths end in open_and_copy(), which starts m_copier once the
 * store is open. The StoreHost passed in must outlive this object's threads, which the destructor
 * joins.
 */
#include "server/store_safety.h"

#include "core/audit/audit_log.h"
#include "core/audit/audit_view.h"
#include "core/base/log.h"
#include "core/exchange/backup.h"
#include "core/store/data_directory.h"
#include "core/store/pre_upgrade.h"
#include "core/store/schema.h"
#include "server/store_host.h"

namespace brindle {

StoreSafety::StoreSafety(std::filesystem::path data_directory, Preferences& preferences, AuditLog& audit,
                         const Clock& clock)
    : m_data_directory(std::move(data_directory)), m_preferences(preferences), m_audit(audit),
      m_clock(clock) {}

StoreSafety::~StoreSafety() {
    // m_opener comes first because it may still assign m_copier; once it has ended, the second
    // check sees the final value.
    if (m_opener.joinable())
        m_opener.join();
    if (m_copier.joinable())
        m_copier.join();
}

void StoreSafety::open_store(StoreHost& stores) {
    if (!check_for_upgrade(store_file(m_data_directory)).upgrading) {
        open_and_copy(stores);
        return;
    }
    // Both flags are set before the thread starts, so a request arriving straight after this call
    // finds the overlay on and waits for the store.
    m_upgrading = true;
    stores.expect_open();
    m_opener = std::thread([this, &stores] {
        UpgradeCheck check = pre_upgrade_check(m_data_directory, m_preferences, m_clock);
        if (check.snapshot_taken) {
            // A snapshot that cannot be logged must not keep the store from opening.
            try {
                m_audit.append(
                    audit_action::upgrade_snapshot, actor_auto,
                    Json{{"fromVersion", check.from_version}, {"toVersion", current_schema_version}});
            } catch (const std::exception& error) {
                log_line(std::string("[pre-upgrade] ") + error.what());
            }
        }
        open_and_copy(stores);
        // Cleared whether the store opened or not, so a failed upgrade also ends the overlay.
        m_upgrading = false;
    });
}

void StoreSafety::open_and_copy(StoreHost& stores) {
    if (stores.open())
        return;
    std::filesystem::path file = stores.store().file();
    // The path is captured by value because the local is gone before the copy ends.
    m_copier = std::thread([this, file] {
        try {
            auto made = make_daily_copy(file, daily_copies_directory(m_data_directory), m_clock.now());
            if (made)
                m_audit.append(audit_action::daily_copy_saved, actor_auto,
                               Json{{"file", "backups/" + made->filename().string()}});
        } catch (const std::exception& error) {
            log_line(std::string("Brindle could not make today's copy of its data: ") + error.what());
        }
    });
}

void StoreSafety::show_upgrade_overlay(std::string& page) {
    // Only the hidden attribute goes; a page without this exact text stays as it is.
    const std::string hidden = "id=\"upgrade-overlay\" hidden";
    if (auto at = page.find(hidden); at != std::string::npos)
        page.replace(at, hidden.size(), "id=\"upgrade-overlay\"");
}

} // namespace brindle
