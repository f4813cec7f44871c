/*
 * Shares one provider lease among the editors of this device by handing out tickets. The state
 * goes from idle through acquiring to held, and through releasing back to idle; the two states in
 * between mark a provider call running with the mutex unlocked, and m_settled wakes the threads
 * waiting for it to end. Tickets are added by acquire and extended by renew, and the lease goes
 * back when release or sweep finds the map empty. Time is looked at only inside calls, so a
 * vanished editor's ticket ends at the next renew, check or sweep.
 */
#include "core/sync/edit_lease.h"

#include "core/base/failure.h"
#include "core/base/log.h"
#include "core/base/uuid.h"
#include "core/domain/connection.h"

namespace brindle {

namespace {

// A Failure to report, with the generic text when it has none.
[[noreturn]] void fail_with(const Failure& failure) {
    if (std::string(failure.what()).empty())
        throw Failure(std::string(edit_failed_message), failure.kind());
    // Throws a copy of type Failure: text and kind survive, a derived type would not.
    throw failure;
}

// Whatever is neither a Failure nor a std::exception passes through unchanged.
void run(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        fail_with(failure);
    } catch (const std::exception& error) {
        log_line(std::string("A change under the edit lease failed: ") + error.what());
        throw Failure(std::string(edit_failed_message));
    }
}

} // namespace

std::string_view lease_answer_name(LeaseAnswer answer) {
    switch (answer) {
    case LeaseAnswer::skipped:
        return "skipped";
    case LeaseAnswer::acquired:
        return "acquired";
    case LeaseAnswer::held_by_other:
        return "held-by-other";
    }
    return "skipped";
}

void EditLease::set_provider(LeaseProvider* provider) {
    std::unique_lock lock(m_mutex);
    // A running provider call uses the old pointer without the mutex, so the swap waits until that
    // call has ended.
    m_settled.wait(lock, [this] { return m_state != State::acquiring && m_state != State::releasing; });
    m_provider = provider;
    m_state = State::idle;
    m_tickets.clear();
}

bool EditLease::lease_needed(Store& store) {
    {
        // Held only for this look, so that the store is not read under the mutex. The provider can
        // change afterwards, which is why acquire tests it again.
        std::lock_guard lock(m_mutex);
        if (!m_provider)
            return false;
    }
    return is_google_connected(store);
}

EditLease::Grant EditLease::acquire(Store& store) {
    if (!lease_needed(store))
        return {};
    std::unique_lock lock(m_mutex);
    // One request for the lease at a time: the provider keeps a single lease for the device, and a
    // lease being given back is pushed before it can be taken again.
    m_settled.wait(lock, [this] { return m_state != State::acquiring && m_state != State::releasing; });
    if (!m_provider)
        return {};
    // In state held the provider is not asked again; the editor just gets another ticket.
    if (m_state == State::idle) {
        m_state = State::acquiring;
        LeaseProvider* provider = m_provider;
        LeaseResult result = LeaseResult::held_by_other;
        lock.unlock();
        try {
            result = provider->acquire();
        } catch (...) {
            // Without the return to idle and the wake-up, threads waiting on m_settled would wait
            // for ever.
            lock.lock();
            m_state = State::idle;
            m_settled.notify_all();
            throw;
        }
        lock.lock();
        m_state = result == LeaseResult::acquired ? State::held : State::idle;
        m_settled.notify_all();
        if (result == LeaseResult::held_by_other)
            return {LeaseAnswer::held_by_other, {}};
    }
    std::string ticket = random_hex(16);
    m_tickets.emplace(ticket, m_clock.now() + ticket_lifetime);
    return {LeaseAnswer::acquired, std::move(ticket)};
}

void EditLease::end_expired_tickets() {
    Instant now = m_clock.now();
    // An expiry equal to now has passed: a ticket issued at 0 is live at 59,999 and gone at
    // 60,000.
    std::erase_if(m_tickets, [now](const auto& ticket) { return ticket.second <= now; });
}

bool EditLease::renew(std::string_view ticket) {
    std::lock_guard lock(m_mutex);
    end_expired_tickets();
    auto found = m_tickets.find(ticket);
    if (found == m_tickets.end() || m_state != State::held)
        return false;
    found->second = m_clock.now() + ticket_lifetime;
    return true;
}

// The caller holds the lock on entry and on return, but not in between, so anything it read before
// may have changed.
void EditLease::give_back_if_unused(std::unique_lock<std::mutex>& lock) {
    if (m_state != State::held || !m_tickets.empty())
        return;
    m_state = State::releasing;
    LeaseProvider* provider = m_provider;
    lock.unlock();
    try {
        provider->release();
    } catch (const std::exception& error) {
        log_line(std::string("Giving back the edit lease failed: ") + error.what());
    }
    lock.lock();
    m_state = State::idle;
    m_settled.notify_all();
}

void EditLease::release(std::string_view ticket) {
    std::unique_lock lock(m_mutex);
    auto found = m_tickets.find(ticket);
    if (found == m_tickets.end())
        return;
    // Other editors' expired tickets still count here; sweep clears those.
    m_tickets.erase(found);
    give_back_if_unused(lock);
}

void EditLease::check(Store& store, std::string_view ticket) {
    if (!lease_needed(store))
        return;
    std::lock_guard lock(m_mutex);
    end_expired_tickets();
    if (m_state != State::held || ticket.empty() || !m_tickets.contains(ticket))
        throw Failure(std::string(lease_held_message), FailureKind::lease_refused);
}

void EditLease::sweep() {
    std::unique_lock lock(m_mutex);
    end_expired_tickets();
    give_back_if_unused(lock);
}

void EditLease::lost() {
    std::lock_guard lock(m_mutex);
    m_tickets.clear();
    // While a provider call runs, the state is left to the thread making it; idle here would let a
    // second call start.
    if (m_state == State::held)
        m_state = State::idle;
}

bool EditLease::holding() const {
    std::lock_guard lock(m_mutex);
    return m_state == State::held;
}

void EditLease::with_edit_lease(Store& store, const std::function<void()>& action) {
    Grant grant;
    try {
        grant = acquire(store);
    } catch (const Failure& failure) {
        fail_with(failure);
    }
    if (grant.answer == LeaseAnswer::held_by_other)
        throw Failure(std::string(lease_held_message), FailureKind::lease_refused);
    if (grant.answer == LeaseAnswer::skipped)
        return run(action);
    try {
        run(action);
    } catch (...) {
        // Release logs a provider's std::exception instead of throwing it, so the action's own
        // failure reaches the caller.
        release(grant.ticket);
        throw;
    }
    release(grant.ticket);
}

} // namespace brindle
