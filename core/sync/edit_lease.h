#pragma once

#include "core/sync/lease_provider.h"

#include <functional>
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

// The device's one edit lease, shared by every editor and every single change. Safe to use from
// several threads.
class EditLease {
  public:
    explicit EditLease(LeaseProvider* provider = nullptr) : m_provider(provider) {}

    // The sync coordinator plugs itself in here; nullptr takes it out again.
    void set_provider(LeaseProvider* provider);

    // Asks for the lease for an editor. Throws the provider's Failure when the lease cannot be had.
    LeaseAnswer acquire(Store& store);
    // Gives the lease back when this device holds it; otherwise does nothing. A failure to give it
    // back is logged, not reported: the sync coordinator deals with it.
    void release();
    bool holding() const;

    // Runs `action` under the lease: at once when no lease is needed; otherwise between acquiring and
    // releasing, the release happening whether the action succeeds or fails. Fails without running it
    // when another device holds the lease (kind `lease_refused`) or the lease cannot be had. A Failure
    // of the action passes on ("Failed to sync" when it has no text); anything else it throws is logged
    // and becomes the Failure "Failed to sync".
    void with_edit_lease(Store& store, const std::function<void()>& action);

  private:
    mutable std::mutex m_mutex;
    LeaseProvider* m_provider;
    bool m_holding = false;
};

} // namespace brindle
