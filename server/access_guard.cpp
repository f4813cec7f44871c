/*
 * Decides for a request whether it goes on to its route, is refused, or is answered with a
 * redirect that trades the launch token for a session cookie. check() tests the host, then the
 * origin of a state change, then a token in the query, then the session cookie of an /api/ path,
 * and the first test that fails gives the answer. A GET of "/" with the right token passes check()
 * without a cookie, so the code that answers the page must add the value from
 * session_cookie_for(). Sessions live only in memory, in m_sessions, and m_mutex guards them
 * because const methods change the list.
 */
#include "server/access_guard.h"

#include "core/base/uuid.h"
#include "core/store/value.h"

namespace brindle {

namespace {

// Looks at every byte even after a mismatch, so the time taken does not tell how much of a guess
// was right. One differing bit is enough: for "secret" and "secreT" the last XOR gives 0x20, which
// the OR keeps to the end.
bool same_secret(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// Any method not listed counts as a change, so an unknown one, or "get" in lower case, has to pass
// the origin test.
bool changes_state(const std::string& method) {
    return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

// Percent-encodes all but the unreserved characters (and '/' when `keep_slash`), so that no
// decoded CR, LF, backslash or '?' can change what the redirect's target means.
std::string encoded(const std::string& text, bool keep_slash) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a byte such as 0xC3 would be negative as a signed char, and the
    // shift below would index outside `hex`. Here it gives hex[12] and hex[3], so "%C3".
    for (unsigned char c : text) {
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum || c == '-' || c == '.' || c == '_' || c == '~' || (keep_slash && c == '/')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

// The request's path and query without the token, for the redirect after the exchange: always a path
// on this server. Leading slashes collapse to one, so "//host" cannot name another host.
std::string without_token(const http::Request& request) {
    std::string path = encoded(request.path, true);
    std::size_t slashes = path.find_first_not_of('/');
    // "//evil.example/" has its first other character at 2 and becomes "/evil.example/". An empty
    // path, or one of slashes alone, finds none and becomes "/".
    path = "/" + path.substr(slashes == std::string::npos ? path.size() : slashes);
    std::string query;
    for (const auto& [name, value] : request.query) {
        if (name == "token")
            continue;
        query += (query.empty() ? "?" : "&") + encoded(name, false) + "=" + encoded(value, false);
    }
    return path + query;
}

// The 65th sign-in drops the oldest session, and the browser holding it gets 401 from /api/ until
// it exchanges the token again.
constexpr std::size_t most_sessions = 64;

} // namespace

http::Response error_response(int status, const std::string& code, const std::string& message) {
    Json body = Json{{"error", Json{{"code", code}, {"message", message}}}};
    return http::Response{status, "application/json", body.dump(), {}};
}

AccessGuard::AccessGuard(std::string token, int port) : m_token(std::move(token)), m_port(port) {}

// The port keeps servers on different ports of this machine from overwriting each other's cookie
// in one browser.
std::string AccessGuard::cookie_name() const {
    return "brindle_session_" + std::to_string(m_port);
}

bool AccessGuard::is_own_host(const std::string& host) const {
    std::string port = ":" + std::to_string(m_port);
    return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool AccessGuard::is_own_origin(const std::string& origin) const {
    std::string port = ":" + std::to_string(m_port);
    return origin == "http://127.0.0.1" + port || origin == "http://localhost" + port;
}

// Goes through all sessions without stopping at a match, so the time does not show which one
// matched.
bool AccessGuard::is_session(const std::string& value) const {
    std::lock_guard lock(m_mutex);
    bool found = false;
    for (const auto& session : m_sessions)
        found |= same_secret(value, session);
    return found;
}

std::string AccessGuard::new_session() const {
    std::string session = random_hex(32);
    std::lock_guard lock(m_mutex);
    m_sessions.push_back(session);
    if (m_sessions.size() > most_sessions)
        m_sessions.pop_front();
    return session;
}

std::optional<http::Response> AccessGuard::check(const http::Request& request) const {
    if (!is_own_host(request.header("Host")))
        return error_response(403, "forbidden_host", "This address is not served here.");
    std::string origin = request.header("Origin");
    if (changes_state(request.method)) {
        // A state change must show where it comes from: the page's own origin, or at least the
        // browser's word that it is same-origin. Anything else may be a form on another site.
        bool declared = !origin.empty() || request.header("Sec-Fetch-Site") == "same-origin";
        // An Origin that is present must be this server's own, even when Sec-Fetch-Site says
        // same-origin; that header only stands in for a missing Origin.
        if (!declared || (!origin.empty() && !is_own_origin(origin)))
            return error_response(403, "forbidden_origin", "Requests from other sites are refused.");
    }

    if (auto offered = request.query_value("token"); offered && request.method == "GET") {
        // A wrong token is refused even when the request also carries a valid session cookie.
        if (!same_secret(*offered, m_token))
            return error_response(401, "unauthorized", "This address has expired. Open Brindle again.");
        if (request.path == "/")
            return std::nullopt; // the page itself sets the cookie: see session_cookie_for
        http::Response redirect{302, "text/plain", "", {}};
        redirect.headers.emplace_back("Location", without_token(request));
        redirect.headers.emplace_back("Set-Cookie", session_cookie());
        redirect.headers.emplace_back("Cache-Control", "no-store");
        return redirect;
    }

    // Only /api/ paths need a session; a page such as "/dashboard" is let through without one.
    if (request.path.starts_with("/api/")) {
        auto cookie = request.cookie(cookie_name());
        if (!cookie || !is_session(*cookie))
            return error_response(401, "unauthorized",
                                  "This page is not signed in to Brindle. Open Brindle again.");
    }
    return std::nullopt;
}

std::string AccessGuard::session_cookie() const {
    return cookie_name() + "=" + new_session() + "; Path=/; HttpOnly; SameSite=Strict";
}

// Each success stores a new session, so call it once for each page answered.
std::optional<std::string> AccessGuard::session_cookie_for(const http::Request& request) const {
    auto offered = request.query_value("token");
    if (request.method != "GET" || request.path != "/" || !offered || !same_secret(*offered, m_token))
        return std::nullopt;
    return session_cookie();
}

bool AccessGuard::signed_in(const http::Request& request) const {
    auto cookie = request.cookie(cookie_name());
    return cookie && is_session(*cookie);
}

} // namespace brindle
