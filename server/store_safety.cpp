#include "server/store_safety.h"

#include "core/audit/audit_log.h"
#include "core/audit/audit_view.h"
#include "core/base/log.h"
#include "core/exchange/backup.h"
#include "core/format/calendar.h"
#include "core/store/data_directory.h"
#include "core/store/pre_upgrade.h"
#include "core/store/schema.h"
#include "server/store_host.h"

namespace brindle {

namespace {
constexpr std::chrono::hours daily_check_interval{1};

std::string local_day(Instant instant) {
    return format_date(instant, "yyyy-MM-dd");
}
} // namespace

StoreSafety::StoreSafety(std::filesystem::path data_directory, Preferences& preferences, AuditLog& audit,
                         const Clock& clock, Scheduler& scheduler)
    : m_data_directory(std::move(data_directory)), m_preferences(preferences), m_audit(audit), m_clock(clock),
      m_scheduler(scheduler) {}

StoreSafety::~StoreSafety() {
    stop();
}

void StoreSafety::stop() {
    // The opener schedules the daily check once the store is open, so it ends first.
    if (m_opener.joinable())
        m_opener.join();
    TaskId check;
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        check = m_daily_check;
    }
    // Not under the lock: a check under way takes it, and cancel waits for it.
    if (check)
        m_scheduler.cancel(check);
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
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        m_store_file = stores.store().file();
        m_daily_check = m_scheduler.every(daily_check_interval, [this] { copy_if_new_day(); });
    }
    copy_if_new_day();
}

void StoreSafety::copy_if_new_day() {
    Instant now = m_clock.now();
    std::string day = local_day(now);
    std::lock_guard lock(m_mutex);
    if (m_stopped || day == m_copied_day)
        return;
    m_copied_day = day;
    m_wanted = now;
    if (m_copying)
        return; // the copier makes it next
    // A copier that is not copying has ended, or is about to return.
    if (m_copier.joinable())
        m_copier.join();
    m_copying = true;
    m_copier = std::thread([this] { make_copies(); });
}

void StoreSafety::make_copies() {
    for (;;) {
        Instant now;
        {
            // A copy asked for before stopping is still made: the day's copy of a run that ends at once
            // is not lost. Stopping asks for no more.
            std::lock_guard lock(m_mutex);
            if (!m_wanted) {
                m_copying = false;
                return;
            }
            now = *m_wanted;
            m_wanted.reset();
        }
        if (!make_copy(now)) {
            // The next check tries again.
            std::lock_guard lock(m_mutex);
            if (m_copied_day == local_day(now))
                m_copied_day.clear();
        }
    }
}

bool StoreSafety::make_copy(Instant now) {
    try {
        auto made = make_daily_copy(m_store_file, daily_copies_directory(m_data_directory), now);
        if (made)
            m_audit.append(audit_action::daily_copy_saved, actor_auto,
                           Json{{"file", "backups/" + made->filename().string()}});
        return true;
    } catch (const std::exception& error) {
        log_line(std::string("Brindle could not make today's copy of its data: ") + error.what());
        return false;
    }
}

void StoreSafety::show_upgrade_overlay(std::string& page) {
    // Only the hidden attribute goes; a page without this exact text stays as it is.
    const std::string hidden = "id=\"upgrade-overlay\" hidden";
    if (auto at = page.find(hidden); at != std::string::npos)
        page.replace(at, hidden.size(), "id=\"upgrade-overlay\"");
}

} // namespace brindle
