#pragma once

#include "core/google/google_config.h"
#include "core/google/google_sign_in.h"
#include "core/google/http_transport.h"

#include <functional>
#include <memory>
#include <mutex>

namespace brindle {

// What the Google features share for the life of the server: the one transport, the configuration,
// the desktop sign-in attempts under way, the token refresh (one at a time) and a way to run work in
// the background. Accounts are made per request from these, the store and the vault.
class GoogleServices {
  public:
    // Runs a short task soon, on another thread.
    using Post = std::function<void(std::function<void()>)>;

    GoogleServices(std::shared_ptr<HttpTransport> transport, GoogleConfig config, Post post);

    HttpTransport& transport() { return *m_transport; }
    // For work that may outlive the request that starts it.
    const std::shared_ptr<HttpTransport>& shared_transport() const { return m_transport; }
    const GoogleConfig& config() const { return m_config; }
    DesktopAttempts& attempts() { return m_attempts; }
    void post(std::function<void()> task) { m_post(std::move(task)); }

    // Held while a token is refreshed, so that a second caller waits and finds the first one's token.
    std::mutex& refresh_mutex() { return m_refresh; }

  private:
    std::shared_ptr<HttpTransport> m_transport;
    GoogleConfig m_config;
    Post m_post;
    DesktopAttempts m_attempts;
    std::mutex m_refresh;
};

} // namespace brindle
