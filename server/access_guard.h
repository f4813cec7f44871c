#pragma once

#include "server/http/http_server.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace brindle {

// Who may talk to the server: requests addressed to this machine by name (no DNS rebinding), holding
// a session, and state changes only from the page's own origin. The launch's secret is traded, once
// per browser, for a fresh random session value in a cookie: cookies ignore ports, so any other server
// on this machine sees the cookie, and it must not be the secret that makes new sessions.
class AccessGuard {
  public:
    AccessGuard(std::string token, int port);

    // A refusal or the token exchange; nothing when the request may go on to its route.
    std::optional<http::Response> check(const http::Request& request) const;

    // The Set-Cookie value for a GET of the page ("/") with this launch's token: the page answers
    // with the cookie itself, so the window's first load needs no redirect.
    std::optional<std::string> session_cookie_for(const http::Request& request) const;

    // Whether the request carries this launch's session cookie.
    bool signed_in(const http::Request& request) const;

    const std::string& token() const { return m_token; }
    std::string cookie_name() const;

  private:
    bool is_own_host(const std::string& host) const;
    bool is_own_origin(const std::string& origin) const;
    bool is_session(const std::string& value) const;
    std::string new_session() const;
    std::string session_cookie() const;

    std::string m_token;
    int m_port;
    mutable std::mutex m_mutex;
    mutable std::deque<std::string> m_sessions; // newest last, a bounded number
};

http::Response error_response(int status, const std::string& code, const std::string& message);

} // namespace brindle
