#pragma once

#include "core/base/clock.h"
#include "core/store/store.h"

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace brindle {

// Owns the open store. Opening can fail (a newer store, a failed upgrade); the server then keeps
// running so the page can say what is wrong and offer to try again.
class StoreHost {
  public:
    StoreHost(std::filesystem::path file, const Clock& clock, std::function<void(const Change&)> on_change);

    // Opens and seeds the store unless it is open. Answers the failure text when it cannot.
    std::optional<std::string> open();
    // Runs `action` each time open() has opened the store, on the thread that opened it.
    void when_opened(std::function<void()> action);
    // Says that another thread is about to open the store (an upgrade): until its open() ends, store()
    // waits for it rather than failing.
    void expect_open();
    // The open store; throws a Failure of kind `unavailable` with the reason when there is none.
    Store& store();

  private:
    std::optional<std::string> open_once(std::function<void()>& when_opened);

    std::filesystem::path m_file;
    const Clock& m_clock;
    std::function<void(const Change&)> m_on_change;
    std::function<void()> m_when_opened;
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_opening = false;
    std::unique_ptr<Store> m_store;
    std::string m_failure;
};

} // namespace brindle
