/*
 * Checks the loopback listeners over real sockets, then the two request parsers on plain strings.
 * In the socket tests a client made by connect_to sends what get builds, send_request returns the
 * whole answer, and Reports gathers what the listener threads hand over, so a test can compare the
 * browser's view with the reported URL. The tests also cover when a listener must keep waiting,
 * and when it must close without a report.
 */
#include "host/loopback_capture.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace brindle {
namespace {

using namespace std::chrono_literals;

// Collects what the listeners report, from their threads.
class Reports {
  public:
    // The sink keeps a pointer to this object, so each test declares Reports before the capture:
    // the capture is then destroyed first, joining its threads.
    LoopbackCapture::Report sink() {
        return [this](int port, const CapturedRequest& captured) {
            std::lock_guard lock(m_mutex);
            m_reports.push_back({port, captured});
            m_changed.notify_all();
        };
    }
    // Gives back whatever has arrived after at most five seconds, possibly fewer than count, so
    // callers check the size.
    std::vector<std::pair<int, CapturedRequest>> wait_for(std::size_t count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, 5s, [&] { return m_reports.size() >= count; });
        return m_reports;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<int, CapturedRequest>> m_reports;
};

// A client socket on 127.0.0.1:port; -1 when nobody listens there.
int connect_to(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // The kernel completes a connection from the listen queue, so success shows that the port is
    // open, not that the thread has accepted yet.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends the request and answers everything the listener sent back before closing.
std::string send_request(int fd, const std::string& request) {
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    // Reads until the listener ends its side, so the answer is whole before it is compared.
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return answer;
}

std::string get(int port, const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

const std::string page = "<!doctype html><p>You can close this tab and go back to Brindle.</p>";

TEST(LoopbackCapture, AnswersTheFirstRequestWithThePageReportsItsUrlAndStopsListening) {
    Reports reports;
    LoopbackCapture capture(reports.sink());
    int port = capture.start(page);
    ASSERT_GT(port, 0);

    int client = connect_to(port);
    ASSERT_GE(client, 0);
    // The escapes and ampersands must come back in the report exactly as sent.
    std::string answer = send_request(client, get(port, "/?code=4%2F0Ab&scope=email%20profile&state=x"));
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_NE(answer.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos);
    EXPECT_TRUE(answer.ends_with("\r\n\r\n" + page));

    // The report is made after the page is sent, so the client can get here first and has to wait.
    auto got = reports.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, port);
    EXPECT_EQ(got[0].second.kind, CapturedRequest::Kind::url);
    EXPECT_EQ(got[0].second.text,
              "http://127.0.0.1:" + std::to_string(port) + "/?code=4%2F0Ab&scope=email%20profile&state=x");

    // No wait is needed: the listening socket is closed before the page goes out.
    EXPECT_EQ(connect_to(port), -1) << "a second request must find no listener";
    EXPECT_FALSE(capture.cancel(port));
}

// Browsers open connections ahead of need and may close them unused, or send on a later one.
TEST(LoopbackCapture, SpareConnectionsDoNotUseUpTheCapture) {
    Reports reports;
    LoopbackCapture capture(reports.sink());
    int port = capture.start(page, "/callback");

    // One connection stays open and silent, one closes without sending a byte, and the third
    // carries the request, so the listener has to follow them all at once.
    int idle = connect_to(port);
    int unused = connect_to(port);
    ::close(unused);
    int used = connect_to(port);
    ASSERT_GE(idle, 0);
    ASSERT_GE(used, 0);
    EXPECT_TRUE(send_request(used, get(port, "/callback?code=1")).ends_with(page));

    auto got = reports.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second.text, "http://127.0.0.1:" + std::to_string(port) + "/callback?code=1");
    ::close(idle);
}

TEST(LoopbackCapture, ListenersAreIndependentAndCancelledOnesReportNothing) {
    Reports reports;
    LoopbackCapture capture(reports.sink());
    int cancelled = capture.start(page);
    int kept = capture.start(page);
    EXPECT_NE(cancelled, kept);

    // cancel joins the thread before it returns, so the port is closed at once and no late report
    // can follow.
    EXPECT_TRUE(capture.cancel(cancelled));
    EXPECT_EQ(connect_to(cancelled), -1);
    EXPECT_FALSE(capture.cancel(cancelled));

    int client = connect_to(kept);
    ASSERT_GE(client, 0);
    send_request(client, get(kept, "/?kept"));
    auto got = reports.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, kept);
}

// Any local program can reach the port: only the redirect's own path ends the capture.
TEST(LoopbackCapture, OtherPathsAreTurnedAwayAndTheCaptureWaitsOn) {
    Reports reports;
    LoopbackCapture capture(reports.sink());
    int port = capture.start(page);
    // The third has the path "//", which is not "/", and the last has no request target at all.
    for (const std::string& request : {get(port, "/favicon.ico"), get(port, "/elsewhere?code=stolen"),
                                       get(port, "//?code=x"), std::string("hello\r\n\r\n")}) {
        int client = connect_to(port);
        ASSERT_GE(client, 0) << request;
        EXPECT_TRUE(send_request(client, request).starts_with("HTTP/1.1 404 Not Found\r\n")) << request;
    }
    int client = connect_to(port);
    ASSERT_GE(client, 0) << "the capture stopped waiting";
    EXPECT_TRUE(send_request(client, get(port, "/?code=mine")).ends_with(page));
    // One report in all, so none of the four refused requests left one.
    auto got = reports.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second.text, "http://127.0.0.1:" + std::to_string(port) + "/?code=mine");
}

// A sign-in given up in the browser leaves no listener behind for ever.
TEST(LoopbackCapture, AListenerNobodyAnswersClosesAtTheEndOfItsLifetime) {
    Reports reports;
    LoopbackCapture capture(reports.sink(), 50ms);
    int port = capture.start(page);
    // Ends the loop if the port never closes, so the test fails instead of hanging.
    auto until = std::chrono::steady_clock::now() + 10s;
    int client = -1;
    // Connections that close without a request do not extend the deadline, which is fixed at
    // start.
    while ((client = connect_to(port)) >= 0 && std::chrono::steady_clock::now() < until) {
        ::close(client);
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(client, -1) << "the listener outlived its lifetime";
    EXPECT_FALSE(capture.cancel(port));
    // cancel has removed the listener and joined its thread by now, so there is nothing to wait
    // for.
    EXPECT_TRUE(reports.wait_for(0).empty());
}

TEST(LoopbackCapture, ReadsTheRequestPath) {
    // A fragment is cut off like a query, a full URL without a path counts as "/", and a target
    // such as "*" gives an empty path.
    const std::pair<const char*, const char*> cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", "/"},
        {"GET /?code=a HTTP/1.1\r\n\r\n", "/"},
        {"GET /favicon.ico HTTP/1.1\r\n\r\n", "/favicon.ico"},
        {"GET /cb#x HTTP/1.1\r\n\r\n", "/cb"},
        {"GET http://127.0.0.1:4711/cb?x=1 HTTP/1.1\r\n\r\n", "/cb"},
        {"GET http://127.0.0.1:4711 HTTP/1.1\r\n\r\n", "/"},
        {"OPTIONS * HTTP/1.1\r\n\r\n", ""},
        {"hello\r\n\r\n", ""},
    };
    for (const auto& [head, path] : cases)
        EXPECT_EQ(request_path(head), path) << head;
}

TEST(LoopbackCapture, ReadsTheRequestedUrlOrSaysWhyThereIsNone) {
    constexpr int port = 4711;
    struct Case {
        const char* head;
        CapturedRequest::Kind kind;
        const char* url; // for Kind::url
    } cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", CapturedRequest::Kind::url, "http://127.0.0.1:4711/"},
        {"GET /cb?code=a&state=b HTTP/1.1\r\nHost: localhost:4711\r\n\r\n", CapturedRequest::Kind::url,
         "http://127.0.0.1:4711/cb?code=a&state=b"},
        {"GET http://127.0.0.1:4711/cb?x=1 HTTP/1.1\r\n\r\n", CapturedRequest::Kind::url,
         "http://127.0.0.1:4711/cb?x=1"},
        {"GET /ok%20fine HTTP/1.0\n\n", CapturedRequest::Kind::url, "http://127.0.0.1:4711/ok%20fine"},
        {"hello\r\n\r\n", CapturedRequest::Kind::invalid_url, nullptr},
        {"GET /cb\r\n\r\n", CapturedRequest::Kind::invalid_url, nullptr},
        {"OPTIONS * HTTP/1.1\r\n\r\n", CapturedRequest::Kind::invalid_url, nullptr},
        {"GET /bad%zz HTTP/1.1\r\n\r\n", CapturedRequest::Kind::invalid_url, nullptr},
        {"GET /trailing% HTTP/1.1\r\n\r\n", CapturedRequest::Kind::invalid_url, nullptr},
        {"GET /caf\xc3\xa9 HTTP/1.1\r\n\r\n", CapturedRequest::Kind::invalid_url, nullptr},
        {"GET /tab\there HTTP/1.1\r\n\r\n", CapturedRequest::Kind::invalid_url, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        auto captured = read_request_url(c.head, port);
        EXPECT_EQ(captured.kind, c.kind);
        // Refusals are matched by their prefix alone, leaving the rest of the wording free.
        if (c.url)
            EXPECT_EQ(captured.text, c.url);
        else
            EXPECT_TRUE(captured.text.starts_with("Invalid URL: ")) << captured.text;
    }
}

} // namespace
} // namespace brindle
