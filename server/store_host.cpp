#include "server/store_host.h"

#include "core/base/failure.h"
#include "core/base/log.h"
#include "core/domain/settings_view.h"
#include "core/exchange/backup.h"
#include "core/store/seeding.h"
#include "server/api.h"

namespace brindle {

StoreHost::StoreHost(std::filesystem::path file, const Clock& clock,
                     std::function<void(const Change&)> on_change)
    : m_file(std::move(file)), m_clock(clock), m_on_change(std::move(on_change)) {}

void StoreHost::expect_open() {
    std::lock_guard lock(m_mutex);
    m_opening = true;
}

void StoreHost::when_opened(std::function<void()> action) {
    std::lock_guard lock(m_mutex);
    m_when_opened = std::move(action);
}

std::optional<std::string> StoreHost::open() {
    std::function<void()> when_opened;
    auto failure = open_once(when_opened);
    // Outside the lock: what it starts asks for the store.
    if (when_opened)
        when_opened();
    return failure;
}

std::optional<std::string> StoreHost::open_once(std::function<void()>& when_opened) {
    std::lock_guard lock(m_mutex);
    struct Opened {
        StoreHost& host;
        ~Opened() {
            host.m_opening = false;
            host.m_opened.notify_all();
        }
    } opened{*this};
    if (m_store)
        return std::nullopt;
    try {
        // A damaged or emptied store is not opened: writing into it, or making a new store in its
        // place, would soon push the good daily copies out.
        if (auto damage = store_damage_at_start(m_file, daily_copies_directory(m_file.parent_path())))
            throw Failure(*damage, FailureKind::unavailable);
        auto store = Store::open(m_file, m_clock);
        // The single rows, one after the other: the store runs one transaction at a time anyway.
        ensure_settings(*store);
        ensure_company_profile(*store);
        follow_settings_time_zone(*store);
        // A restore, an import or a sync pull may bring settings naming another zone.
        store->changes().subscribe([this, opened_store = store.get()](const Change& change) {
            if (change.store_replaced || change.tables.contains("settings"))
                follow_settings_time_zone(*opened_store);
            m_on_change(change);
        });
        m_store = std::move(store);
        m_failure.clear();
        when_opened = m_when_opened;
        return std::nullopt;
    } catch (const Failure& failure) {
        m_failure = failure.what();
    } catch (const std::exception& error) {
        m_failure = std::string("Brindle could not open its data: ") + error.what();
    }
    log_line(m_failure);
    return m_failure;
}

Store& StoreHost::store() {
    std::unique_lock lock(m_mutex);
    m_opened.wait(lock, [this] { return !m_opening; });
    if (!m_store)
        throw Failure(m_failure.empty() ? "Brindle's data is not open." : m_failure,
                      FailureKind::unavailable);
    return *m_store;
}

} // namespace brindle
