#include "server/store_host.h"

#include "core/base/failure.h"
#include "core/base/log.h"
#include "core/store/seeding.h"
#include "server/api.h"

#include <thread>

namespace brindle {

StoreHost::StoreHost(std::filesystem::path file, const Clock& clock,
                     std::function<void(const Change&)> on_change)
    : m_file(std::move(file)), m_clock(clock), m_on_change(std::move(on_change)) {}

std::optional<std::string> StoreHost::open() {
    std::lock_guard lock(m_mutex);
    if (m_store)
        return std::nullopt;
    try {
        auto store = Store::open(m_file, m_clock);
        // The two single rows are seeded together, before the first screen.
        std::exception_ptr seeding_failure;
        std::thread company([&] {
            try {
                ensure_company_profile(*store);
            } catch (...) {
                seeding_failure = std::current_exception();
            }
        });
        ensure_settings(*store);
        company.join();
        if (seeding_failure)
            std::rethrow_exception(seeding_failure);
        store->changes().subscribe(m_on_change);
        m_store = std::move(store);
        m_failure.clear();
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
    std::lock_guard lock(m_mutex);
    if (!m_store)
        throw StoreUnavailable(m_failure.empty() ? "Brindle's data is not open." : m_failure);
    return *m_store;
}

} // namespace brindle
