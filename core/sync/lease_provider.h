#pragma once

namespace brindle {

enum class LeaseResult { acquired, held_by_other };

// Takes and gives back this device's edit lease on the data set it shares through Google Drive. The
// sync coordinator implements it; until then no provider exists and editing needs no lease.
class LeaseProvider {
  public:
    virtual ~LeaseProvider() = default;

    // Another device holding the lease is an answer, not a failure. Throws Failure with the text to
    // show when the lease cannot be looked up or written.
    virtual LeaseResult acquire() = 0;
    // Pushes this device's data, then gives the lease back.
    virtual void release() = 0;
};

} // namespace brindle
