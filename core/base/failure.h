#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace brindle {

// Why an operation ended, as far as the one who asked must know: the server answers each kind with
// its own status.
enum class FailureKind {
    invalid,       // a check the user can put right failed; the message says which
    not_found,     // the record asked for does not exist
    lease_refused, // another device holds the edit lease
    unavailable,   // the store is not open (a newer or damaged file, a failed upgrade)
    failed,        // anything else the user should read
    // Network work only. No answer came (no network, name not found, refused, dropped, stalled): the
    // user is offline, and background work tries again later.
    offline,
    // The service answered and refused; the message names the operation and the service's status.
    refused_by_service,
    disk_full, // a write found no room on the disk and left everything as it was
};

inline constexpr std::string_view disk_full_message = "Not enough disk space to save. Nothing was changed.";

// An operation that ends for a reason the user should see. The message is the text the screen shows.
// Every save answers the id of the record it wrote, every deletion nothing; when either does not go
// through it throws a Failure of the matching kind.
class Failure : public std::runtime_error {
  public:
    explicit Failure(const std::string& message, FailureKind kind = FailureKind::failed)
        : std::runtime_error(message), m_kind(kind) {}

    FailureKind kind() const noexcept { return m_kind; }

  private:
    FailureKind m_kind;
};

} // namespace brindle
