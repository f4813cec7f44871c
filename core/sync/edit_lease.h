#pragma once

#include "core/base/clock.h"
#include "core/sync/lease_provider.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace brindle {

class Store;

// What an editor is told when it asks for the lease: "skipped" when no lease is needed (no provider,
// or no Google account connected), "acquired", or "held-by-other".
enum class LeaseAnswer { skipped, acquired, held_by_other };
std::string_view lease_answer_name(LeaseAnswer answer);

inline constexpr std::string_view lease_held_message = "Being edited on another device. Try again shortly.";
inline constexpr std::string_view edit_failed_message = "Failed to sync";

// The device's one edit lease, shared by every editor (the window, browser tabs) and every single
// change. Each holder gets a ticket; the device keeps the lease while any ticket is out and gives it
// back when the last one is returned or has expired. A ticket not renewed for `ticket_lifetime` has
// expired, so an editor that went away without a word (a closed tab) cannot keep the lease for ever.
// The provider is never called with the lease's mutex held: a push of the whole store takes seconds,
// and meanwhile other editors' checks and renewals answer at once. Safe to use from several threads.
class EditLease {
  public:
    static constexpr Instant ticket_lifetime = 60'000;

    explicit EditLease(const Clock& clock, LeaseProvider* provider = nullptr)
        : m_clock(clock), m_provider(provider) {}

    // The sync coordinator plugs itself in here; nullptr takes it out again. Every ticket ends.
    void set_provider(LeaseProvider* provider);

    struct Grant {
        LeaseAnswer answer = LeaseAnswer::skipped;
        std::string ticket; // only with `acquired`
    };
    // Asks for the lease for an editor. Throws the provider's Failure when the lease cannot be had.
    Grant acquire(Store& store);
    // Keeps a ticket alive for another `ticket_lifetime`; false when it is not live (expired, returned,
    // or the lease was lost), and the editor must acquire again.
    bool renew(std::string_view ticket);
    // Returns a ticket; the lease is given back (the provider pushes first) once no ticket is out. An
    // unknown ticket does nothing. A failure to give the lease back is logged, not reported: the sync
    // coordinator deals with it.
    void release(std::string_view ticket);
    // Lets a save of an editor through when no lease is needed now or `ticket` is live; otherwise fails
    // with the lease's message (kind `lease_refused`) before anything is written.
    void check(Store& store, std::string_view ticket);
    // Ends expired tickets and gives the lease back when none is left; run now and then.
    void sweep();
    // The lease was lost (another device took it over after a failed renewal): every ticket ends.
    void lost();
    bool holding() const;

    // Runs `action` under the lease: at once when no lease is needed; otherwise between acquiring and
    // releasing, the release happening whether the action succeeds or fails. Fails without running it
    // when another device holds the lease (kind `lease_refused`) or the lease cannot be had. A Failure
    // of the action passes on ("Failed to sync" when it has no text); anything else it throws is logged
    // and becomes the Failure "Failed to sync".
    void with_edit_lease(Store& store, const std::function<void()>& action);

  private:
    enum class State { idle, acquiring, held, releasing };

    bool lease_needed(Store& store);
    void end_expired_tickets();
    // Gives the lease back when it is held and no ticket is out; unlocks while the provider works.
    void give_back_if_unused(std::unique_lock<std::mutex>& lock);

    const Clock& m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_settled; // the state left acquiring or releasing
    LeaseProvider* m_provider;
    State m_state = State::idle;
    std::map<std::string, Instant, std::less<>> m_tickets; // ticket → expiry
};

} // namespace brindle
