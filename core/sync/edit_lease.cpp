/*
 * Runs changes under a lease obtained from a replaceable provider and gives a Failure without a
 * text a generic one. A single change goes through acquire, the action and release in that order,
 * while an editor calls acquire and release itself. The mutex guards the provider pointer and the
 * holding flag and stays locked during calls to the provider. It is not held while an action runs,
 * so an action may ask holding().
 */
#include "core/sync/edit_lease.h"

#include "core/base/failure.h"
#include "core/base/log.h"
#include "core/domain/connection.h"

namespace brindle {

namespace {

// A Failure to report, with the generic text when it has none.
[[noreturn]] void fail_with(const Failure& failure) {
    if (std::string(failure.what()).empty())
        throw Failure(std::string(edit_failed_message), failure.kind());
    throw failure;
}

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
    std::lock_guard lock(m_mutex);
    m_provider = provider;
    // A lease from the previous provider no longer counts, so a later release does not hand it to
    // the new one.
    m_holding = false;
}

LeaseAnswer EditLease::acquire(Store& store) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_provider)
            return LeaseAnswer::skipped;
    }
    // The store is read without the mutex, so other callers need not wait for it. The provider can
    // change meanwhile, which is why it is tested again below.
    bool connected = is_google_connected(store);
    // One request for the lease at a time: the provider keeps a single lease for the device.
    std::lock_guard lock(m_mutex);
    if (!m_provider || !connected)
        return LeaseAnswer::skipped;
    if (m_provider->acquire() == LeaseResult::held_by_other)
        return LeaseAnswer::held_by_other;
    // Reached only when the provider grants the lease; a refusal or an exception leaves the flag
    // as it was.
    m_holding = true;
    return LeaseAnswer::acquired;
}

void EditLease::release() {
    std::lock_guard lock(m_mutex);
    if (!m_holding || !m_provider)
        return;
    // Cleared before the call, so a release that throws still ends the holding and is not tried
    // again by the next release.
    m_holding = false;
    try {
        m_provider->release();
    } catch (const std::exception& error) {
        log_line(std::string("Giving back the edit lease failed: ") + error.what());
    }
}

bool EditLease::holding() const {
    std::lock_guard lock(m_mutex);
    return m_holding;
}

void EditLease::with_edit_lease(Store& store, const std::function<void()>& action) {
    LeaseAnswer answer = LeaseAnswer::skipped;
    try {
        answer = acquire(store);
    } catch (const Failure& failure) {
        fail_with(failure);
    }
    if (answer == LeaseAnswer::held_by_other)
        throw Failure(std::string(lease_held_message), FailureKind::lease_refused);
    if (answer == LeaseAnswer::skipped)
        return run(action);
    try {
        run(action);
    } catch (...) {
        // Released before the exception travels on. A std::exception from the provider is
        // swallowed in release, so the caller still sees the action's own failure.
        release();
        throw;
    }
    release();
}

} // namespace brindle
