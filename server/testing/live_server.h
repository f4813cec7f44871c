#pragma once

#include "core/base/clock.h"
#include "core/store/store.h"
#include "server/brindle_server.h"
#include "server/testing/raw_client.h"
#include "tests/support/temporary_directory.h"

#include <functional>
#include <string>
#include <thread>

// A whole server on a temporary data directory, serving on its own thread, for tests that go through
// its routes as a browser would.
namespace brindle::testing {

class LiveServer {
  public:
    static constexpr Instant march_6_2025 = 1741219200000; // London midnight, GMT

    // `fill` writes the store before the server opens it; `configure` adds to the server's options.
    explicit LiveServer(const std::function<void(Store&)>& fill = {},
                        const std::function<void(ServerOptions&)>& configure = {})
        : m_server(prepared(m_directory.path(), m_clock, fill, configure), m_clock) {
        m_port = m_server.start();
        m_thread = std::thread([this] { m_server.run(); });
        m_session = sign_in();
    }
    ~LiveServer() {
        m_server.stop();
        m_thread.join();
    }
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    // The headers of a new signed-in session, as a second browser would have: its host and cookie.
    std::string sign_in() const {
        std::string address = m_server.address();
        auto signed_in = send("GET /?token=" + address.substr(address.find("token=") + 6) + " HTTP/1.1\r\n" +
                              host() + "Connection: close\r\n\r\n");
        std::string set_cookie = signed_in.headers["set-cookie"];
        return host() + "Cookie: " + set_cookie.substr(0, set_cookie.find(';')) + "\r\n";
    }

    RawAnswer get(const std::string& target) const { return request("GET", target); }

    // A request of the page: same-origin, with a JSON body when one is given, in `session` (the first
    // session when empty), with `headers` (whole lines) added.
    RawAnswer request(const std::string& method, const std::string& target, const std::string& body = "",
                      const std::string& headers = "", const std::string& session = "") const {
        std::string raw = method + " " + target + " HTTP/1.1\r\n" + (session.empty() ? m_session : session) +
                          "Sec-Fetch-Site: same-origin\r\n" + headers + "Connection: close\r\n";
        if (!body.empty() || method != "GET")
            raw +=
                "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        return send(raw + "\r\n" + body);
    }

    const std::filesystem::path& data_directory() const { return m_directory.path(); }
    FixedClock& clock() { return m_clock; }
    int port() const { return m_port; }

  private:
    static ServerOptions prepared(const std::filesystem::path& directory, const Clock& clock,
                                  const std::function<void(Store&)>& fill,
                                  const std::function<void(ServerOptions&)>& configure) {
        if (fill)
            fill(*Store::open(directory / "brindle.db", clock));
        ServerOptions options{directory, 0};
        if (configure)
            configure(options);
        return options;
    }
    std::string host() const { return "Host: 127.0.0.1:" + std::to_string(m_port) + "\r\n"; }
    RawAnswer send(const std::string& raw) const {
        RawConnection connection(m_port);
        connection.send(raw);
        return connection.read();
    }

    TemporaryDirectory m_directory;
    FixedClock m_clock{march_6_2025};
    BrindleServer m_server;
    int m_port = 0;
    std::thread m_thread;
    std::string m_session;
};

} // namespace brindle::testing
