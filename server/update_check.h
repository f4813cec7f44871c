#pragma once

#include "core/base/scheduler.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace brindle {

class HttpTransport;

// A newer version the publisher announces, and the page to open for it (empty when none was given).
struct UpdateNotice {
    std::string version;
    std::string url;
    bool operator==(const UpdateNotice&) const = default;
};

// The address of the publisher's update document: the environment's BRINDLE_UPDATE_URL when it is
// set, else the build's. Empty: this build does not look for updates (a distribution's package, whose
// updates come from its package manager).
std::string configured_update_address();

// Looks for a newer version at start and hourly. The fetch runs on a thread of its own (it may wait on
// the network for a while; the scheduler only says when). Every failure is silent and a notice, once
// found, stays until the program ends.
class UpdateCheck {
  public:
    static constexpr std::chrono::hours interval{1};
    // More than any real update document; a larger answer is not read further.
    static constexpr std::size_t largest_answer = 64 * 1024;

    struct Options {
        std::string address; // empty: no check at all
        std::string current_version;
        std::shared_ptr<HttpTransport> transport;
    };
    // Called, on the check's thread, when the notice changes.
    using Listener = std::function<void(const UpdateNotice&)>;

    UpdateCheck(Options options, Ticker& ticker, Listener listener);
    ~UpdateCheck(); // stop()
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    bool enabled() const { return !m_options.address.empty(); }
    // Checks at once, then every interval on `scheduler`; nothing when not enabled.
    void start(Scheduler& scheduler);
    // Cancels the timer and a fetch under way, and waits for it.
    void stop();
    std::optional<UpdateNotice> notice() const;

  private:
    void want_check();
    void run();
    void check();

    Options m_options;
    Ticker& m_ticker;
    Listener m_listener;
    mutable std::mutex m_mutex;
    std::unique_ptr<Ticker::Sleeper> m_sleeper;
    bool m_wanted = false;
    std::atomic<bool> m_stopping = false;
    std::optional<UpdateNotice> m_notice;
    Scheduler* m_scheduler = nullptr;
    TaskId m_timer = 0;
    std::thread m_thread;
};

} // namespace brindle
