/*
 * Sends hand-written HTTP to a whole server on the loopback address and checks the answers to
 * malformed, oversized and cross-site requests, to launch addresses with odd targets, to repeated
 * ranges and to a sign-in while the network is down, as well as the framing headers and the modes
 * of the data files. Each test makes its own LiveServer, which starts the server, exchanges the
 * launch token for a session and keeps the cookie. Requests are either written out in the test or
 * built by request(), and send() opens a new connection for each.
 */
#include "core/base/clock.h"
#include "core/google/google_sign_in.h"
#include "core/google/http_transport.h"
#include "core/store/data_directory.h"
#include "core/store/preferences.h"
#include "server/brindle_server.h"
#include "server/testing/raw_client.h"
#include "tests/support/temporary_directory.h"

#include <atomic>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <thread>

namespace brindle {

namespace {

using testing::RawAnswer;
using testing::RawConnection;

// A whole server on a fresh data directory, serving on its own thread.
class LiveServer {
  public:
    explicit LiveServer(std::shared_ptr<HttpTransport> google_transport = nullptr)
        : m_server(
              [&] {
                  ServerOptions options{m_directory.path(), 0};
                  options.google_transport = std::move(google_transport);
                  return options;
              }(),
              m_clock) {
        // The order matters: start() gives the port, the thread must be serving before anything is
        // sent, and sign_in() needs the port, the token and a running server.
        m_port = m_server.start();
        m_thread = std::thread([this] { m_server.run(); });
        std::string address = m_server.address();
        // The 6 is the length of "token=". Everything after it is taken, so the token has to be
        // the last part of the address.
        m_token = address.substr(address.find("token=") + 6);
        m_cookie = sign_in();
    }
    ~LiveServer() {
        // stop() has to come first, since the join waits for run() to return. Both must be done
        // before the members are destroyed, because the thread uses the server.
        m_server.stop();
        m_thread.join();
    }

    int port() const { return m_port; }
    const std::string& token() const { return m_token; }
    const std::string& cookie() const { return m_cookie; }
    const std::filesystem::path& directory() const { return m_directory.path(); }
    std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }

    RawAnswer send(const std::string& raw) const {
        RawConnection connection(m_port);
        connection.send(raw);
        return connection.read();
    }

    // A request as the page sends it: own host, the session, the page's origin.
    std::string request(const std::string& method, const std::string& target,
                        const std::string& body = "") const {
        return method + " " + target + " HTTP/1.1\r\nHost: " + host() + "\r\nCookie: " + m_cookie +
               "\r\nOrigin: http://" + host() +
               "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

    // The token exchange, as the browser does it with the printed address.
    std::string sign_in() const {
        auto answer =
            send("GET /?token=" + m_token + " HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n");
        // Only the name=value part before the first semicolon goes back in a Cookie header; the
        // attributes after it are meant for the browser.
        std::string set_cookie = answer.headers["set-cookie"];
        return set_cookie.substr(0, set_cookie.find(';'));
    }

  private:
    // The directory and the clock are declared before the server because its initialiser uses
    // both, and members are destroyed in reverse order, so they also outlast it.
    brindle::testing::TemporaryDirectory m_directory;
    FixedClock m_clock{1'700'000'000'000};
    BrindleServer m_server;
    int m_port = 0;
    std::thread m_thread;
    std::string m_token;
    std::string m_cookie;
};

bool has_error_shape(const std::string& body) {
    // With exceptions turned off, text that is not JSON gives a discarded value, for which
    // is_object() is false. A bad body thus fails the check instead of throwing.
    auto json = nlohmann::json::parse(body, nullptr, false);
    return json.is_object() && json.contains("error") && json["error"]["code"].is_string() &&
           json["error"]["message"].is_string();
}

// Two levels give "[[]]", which is valid JSON, so a refusal can only be due to the depth or to the
// value not being an object.
std::string deep(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// A network that is down: every request to Google gets no answer.
class NoNetwork final : public HttpTransport {
  public:
    HttpResponse send(const HttpRequest&) override {
        // Counted before the throw, so a failed attempt is seen as well. The counter is atomic
        // because the server may send from another thread than the one that reads it.
        ++requests;
        throw Failure(unreachable_message, FailureKind::offline);
    }
    std::atomic<int> requests = 0;
};

} // namespace

TEST(HostileRequests, EachIsRefusedWithTheErrorShapeAndTheServerKeepsServing) {
    LiveServer server;
    const std::string host = "Host: " + server.host() + "\r\n";
    const std::string session = "Cookie: " + server.cookie() + "\r\n";
    const std::string origin = "Origin: http://" + server.host() + "\r\n";
    // The origin is left out unless it is passed as `extra`, so the two cases refused with 403
    // differ from an ordinary save only in that header.
    auto post = [&](const std::string& target, const std::string& body, const std::string& extra = "") {
        return "POST " + target + " HTTP/1.1\r\n" + host + session + extra +
               "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    };
    struct Case {
        const char* what;
        std::string raw;
        int status;
    };
    // Requests that carry no cookie expect 400 or 431 here, not 401. The body with a NUL is given
    // its length, 14, because the JSON takes 12 bytes and the NUL and the "x" after it would
    // otherwise be cut off. The other site's origin has the same host and differs in the port
    // alone, which is enough to make it another origin.
    const Case cases[] = {
        {"not HTTP", "HELLO THERE\r\n\r\n", 400},
        {"absolute target", "GET http://127.0.0.1/ HTTP/1.1\r\n" + host + "\r\n", 400},
        {"broken escape in the path", "GET /%zz HTTP/1.1\r\n" + host + "\r\n", 400},
        {"invalid UTF-8 in a query value",
         "GET /api/log/history?client=%ff%fe HTTP/1.1\r\n" + host + session + "\r\n", 400},
        {"NUL in a query value", "GET /api/log/history?client=a%00b HTTP/1.1\r\n" + host + session + "\r\n",
         400},
        {"overflowing number in a query value",
         "GET /api/log/history?limit=1e400 HTTP/1.1\r\n" + host + session + "\r\n", 400},
        {"headers beyond the limit",
         "GET / HTTP/1.1\r\n" + host + "X-Padding: " + std::string(40'000, 'a') + "\r\n\r\n", 431},
        {"number beyond a double",
         post("/api/clients", R"({"name":"A","cycle":{"anchorDay":1e400}})", origin), 400},
        {"invalid UTF-8 in the body", post("/api/clients", "{\"name\":\"\xff\xfe\"}", origin), 400},
        {"text after a NUL", post("/api/clients", std::string("{\"name\":\"A\"}\0x", 14), origin), 400},
        {"nesting past the bound", post("/api/clients", deep(100'000), origin), 400},
        {"truncated JSON", post("/api/clients", R"({"name":)", origin), 400},
        {"state change without origin", post("/api/settings/detailed-entry-status", R"({"value":true})"),
         403},
        {"state change from another site",
         post("/api/settings/detailed-entry-status", R"({"value":true})", "Origin: http://127.0.0.1:9\r\n"),
         403},
        {"the launch token as the cookie",
         "GET /api/frame HTTP/1.1\r\n" + host + "Cookie: brindle_session_" + std::to_string(server.port()) +
             "=" + server.token() + "\r\n\r\n",
         401},
        {"unknown API path", "GET /api/nothing-here HTTP/1.1\r\n" + host + session + "\r\n", 404},
    };
    for (const auto& c : cases) {
        RawAnswer answer = server.send(c.raw);
        EXPECT_EQ(answer.status, c.status) << c.what;
        EXPECT_TRUE(has_error_shape(answer.body)) << c.what << ": " << answer.body;
        // An ordinary request on a new connection follows each case. The test stops at the first
        // one that fails, as the cases after it would then tell nothing.
        RawAnswer still = server.send(server.request("GET", "/api/frame"));
        ASSERT_EQ(still.status, 200) << "after " << c.what;
    }

    // A body declared larger than any real request is refused from its headers alone.
    RawConnection huge(server.port());
    // One byte of the declared 1,000,000,000 is sent, so a server that waited for the rest would
    // never answer.
    huge.send("POST /api/clients HTTP/1.1\r\n" + host + session + origin +
              "Content-Length: 1000000000\r\n\r\n{");
    RawAnswer refused = huge.read();
    EXPECT_EQ(refused.status, 413);
    EXPECT_TRUE(has_error_shape(refused.body));
}

TEST(HostileRequests, TheLaunchAddressRedirectsOnlyWithinThisServerAndSplitsNoHeader) {
    LiveServer server;
    struct Case {
        std::string target; // before "token=..."
        std::string location;
    };
    // The target is decoded and then encoded again: "%0d%0a" returns as "%0D%0A", so the line
    // break stays inside the address and starts no new header. The token is taken out along with
    // its "&" or "?". Leading slashes, plain or written as "%2f", shrink to one because browsers
    // read "//name" as another host, and a backslash stays escaped because they treat it like a
    // slash.
    const Case cases[] = {
        {"/api/frame?x=%0d%0aSet-Cookie:%20pwn=1&", "/api/frame?x=%0D%0ASet-Cookie%3A%20pwn%3D1"},
        {"/api/frame?x=%0aLocation:%20//evil.example&", "/api/frame?x=%0ALocation%3A%20%2F%2Fevil.example"},
        {"/a%0d%0aSet-Cookie:%20pwn=1?", "/a%0D%0ASet-Cookie%3A%20pwn%3D1"},
        {"//evil.example/?", "/evil.example/"},
        {"/%5cevil.example?", "/%5Cevil.example"},
        {"/%2f%2fevil.example?", "/evil.example"},
    };
    for (const auto& c : cases) {
        RawAnswer answer = server.send("GET " + c.target + "token=" + server.token() + " HTTP/1.1\r\nHost: " +
                                       server.host() + "\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(answer.status, 302) << c.target;
        EXPECT_EQ(answer.headers["location"], c.location) << c.target;
        // The cookie set must be the session's own, not the "pwn=1" that some of the targets
        // carry.
        EXPECT_TRUE(answer.headers["set-cookie"].starts_with("brindle_session_")) << c.target;
        EXPECT_FALSE(answer.headers.contains("x-evil")) << c.target;
    }
}

TEST(HostileRequests, ManyRangesCostNoMoreThanTheAssetItself) {
    LiveServer server;
    RawAnswer whole = server.send("GET /brindle-logo.png HTTP/1.1\r\nHost: " + server.host() +
                                  "\r\nConnection: close\r\n\r\n");
    ASSERT_EQ(whole.status, 200);
    // "0-" asks for the whole file, so 1501 of them answered one by one would send it 1501 times.
    // The test accepts any status as long as the body is no longer than the asset.
    std::string ranges = "bytes=0-";
    for (int i = 0; i < 1500; ++i)
        ranges += ",0-";
    RawAnswer ranged = server.send("GET /brindle-logo.png HTTP/1.1\r\nHost: " + server.host() +
                                   "\r\nRange: " + ranges + "\r\nConnection: close\r\n\r\n");
    EXPECT_LE(ranged.body.size(), whole.body.size());
}

TEST(HostileRequests, PagesCannotBeFramedAndTheSessionIsNotTheToken) {
    LiveServer server;
    // The cookie's value starts after the first "=", and that part alone is compared with the
    // token.
    EXPECT_NE(server.cookie().substr(server.cookie().find('=') + 1), server.token());
    EXPECT_NE(server.sign_in(), server.cookie()) << "each exchange makes a fresh session";
    for (const std::string target : {"/", "/log", "/api/frame"}) {
        RawAnswer answer = server.send(server.request("GET", target));
        EXPECT_EQ(answer.status, 200) << target;
        EXPECT_EQ(answer.headers["content-security-policy"], "frame-ancestors 'none'") << target;
        EXPECT_EQ(answer.headers["x-frame-options"], "DENY") << target;
    }
    // The browser's own word that a request is same-origin stands in for a missing Origin.
    RawAnswer same_origin =
        server.send("PUT /api/settings/detailed-entry-status HTTP/1.1\r\nHost: " + server.host() +
                    "\r\nCookie: " + server.cookie() +
                    "\r\nSec-Fetch-Site: same-origin\r\nContent-Length: 14\r\n"
                    "Connection: close\r\n\r\n{\"value\":true}");
    EXPECT_EQ(same_origin.status, 200) << same_origin.body;
}

TEST(HostileRequests, DataFilesArePrivate) {
    LiveServer server;
    // Saving a setting first makes sure the server has written data before the modes are read.
    server.send(server.request("PUT", "/api/settings/detailed-entry-status", R"({"value":true})"));
    auto mode = [](const std::filesystem::path& path) {
        // The structure starts out zeroed, so a failed stat gives mode 0, which matches neither
        // expected value. The mask drops the bits for the file's type and keeps the permissions.
        struct stat status {};
        ::stat(path.c_str(), &status);
        return status.st_mode & 0777;
    };
    // 0700 lets the owner alone list and enter a directory, and 0600 lets the owner alone read and
    // write a file.
    EXPECT_EQ(mode(server.directory()), 0700u);
    // The day's copy may be under way: a file renamed meanwhile is looked at under its new name.
    for (const auto& item : std::filesystem::recursive_directory_iterator(server.directory())) {
        if (std::filesystem::exists(item.path())) {
            EXPECT_EQ(mode(item.path()), item.is_directory() ? 0700u : 0600u) << item.path();
        }
    }
}

TEST(HostileRequests, ARouteThatCannotReachGoogleAnswersOffline) {
    auto network = std::make_shared<NoNetwork>();
    LiveServer server(network);
    // A browser sign-in left for Google; its callback comes back while the network is down.
    Preferences preferences(preferences_file(server.directory()));
    // These are saved through a separate Preferences object while the server is running, so the
    // test relies on the server seeing what another object wrote to the file.
    preferences.set(verifier_preference, "verifier");
    preferences.set(redirect_uri_preference, "http://127.0.0.1:1/oauth/callback");

    auto answer = server.send(server.request("POST", "/api/google/callback", R"({"code":"4/0code"})"));
    EXPECT_EQ(answer.status, 503);
    auto body = nlohmann::json::parse(answer.body, nullptr, false);
    EXPECT_EQ(body["error"]["code"], "offline") << answer.body;
    EXPECT_EQ(body["error"]["message"], unreachable_message);
    // One attempt and no more: the route answers after the first failure instead of trying again.
    // The test keeps its own pointer to the transport so that it can read the count.
    EXPECT_EQ(network->requests, 1);
}

} // namespace brindle
