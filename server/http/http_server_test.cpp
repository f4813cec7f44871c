#include "server/http/http_server.h"
#include "server/testing/raw_client.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <list>
#include <mutex>
#include <thread>

namespace brindle::http {

namespace {

using brindle::testing::RawConnection;

// A server with one ordinary route and one stream route, serving on its own thread.
class Fixture {
  public:
    explicit Fixture(Limits limits) : m_server(limits) {
        m_server.route("GET", "/ping", [](const Request&) {
            return Response{200, "text/plain", "pong", {}};
        });
        m_server.stream("/stream", [this](const Request&, Wake wake) {
            {
                std::lock_guard lock(m_mutex);
                m_wakes.push_back(std::move(wake));
            }
            Stream stream;
            stream.content_type = "text/event-stream";
            stream.opening = ": open\n\n";
            stream.heartbeat = ": beat\n\n";
            stream.pull = [this]() -> std::optional<std::string> {
                std::lock_guard lock(m_mutex);
                return m_message;
            };
            stream.done = [this] {
                std::lock_guard lock(m_mutex);
                ++m_done;
                m_changed.notify_all();
            };
            return stream;
        });
        m_port = m_server.bind("127.0.0.1", 0);
        m_thread = std::thread([this] { m_server.run(); });
    }
    ~Fixture() {
        m_server.stop();
        m_thread.join();
    }

    int port() const { return m_port; }

    std::string ping_request() const {
        return "GET /ping HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_port) + "\r\n\r\n";
    }
    std::string stream_request() const {
        return "GET /stream HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_port) + "\r\n\r\n";
    }

    void send_to_streams(const std::string& message) {
        std::lock_guard lock(m_mutex);
        m_message = message;
        for (const auto& wake : m_wakes)
            wake();
    }

    bool wait_for_done(int count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_done >= count; });
    }

  private:
    // What the routes use outlives the server, which ends its streams as it goes.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Wake> m_wakes;
    std::string m_message;
    int m_done = 0;
    Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace

TEST(HttpServer, AnswersOrdinaryRequestsWhileSlowClientsAndStreamsHoldConnections) {
    Limits limits;
    limits.header_time = std::chrono::milliseconds(500);
    Fixture server(limits);

    std::list<RawConnection> slow;
    for (int i = 0; i < 100; ++i) {
        slow.emplace_back(server.port()).send("GET /ping HTTP/1.1\r\nHo");
    }
    std::list<RawConnection> streams;
    for (int i = 0; i < 300; ++i) {
        auto& stream = streams.emplace_back(server.port());
        stream.send(server.stream_request());
    }
    for (int i = 0; i < 3; ++i) {
        RawConnection ordinary(server.port());
        ordinary.send(server.ping_request());
        EXPECT_EQ(ordinary.read().body, "pong");
    }
    // Keep-alive: several requests on one connection, pipelined.
    RawConnection kept(server.port());
    kept.send(server.ping_request() + server.ping_request() + server.ping_request());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kept.read().body, "pong") << i;

    // Every stream gets what is published; a slow client is cut off at its header deadline.
    server.send_to_streams("data: hello\n\n");
    for (auto& stream : streams) {
        RawConnection& connection = stream;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (connection.pending().find("data: hello") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            connection.closed_within(std::chrono::milliseconds(20));
        ASSERT_NE(connection.pending().find("data: hello"), std::string::npos);
    }
    EXPECT_TRUE(slow.front().closed_within(std::chrono::seconds(3)));
}

// Idle sockets cannot use up the server's descriptors: beyond the cap each new connection closes the
// one that has waited longest, so an ordinary request is answered at once, not after a header deadline.
TEST(HttpServer, ANewConnectionTakesThePlaceOfTheLongestIdleBeyondTheCap) {
    Limits limits;
    limits.connections = 8;
    Fixture server(limits);
    std::list<RawConnection> idle;
    for (int i = 0; i < 20; ++i)
        idle.emplace_back(server.port());
    idle.back().send("GET /pi");
    RawConnection ordinary(server.port());
    ordinary.send(server.ping_request());
    EXPECT_EQ(ordinary.read().body, "pong");

    // Room for the ordinary request was made by closing the oldest: the newest seven are still open.
    std::vector<bool> closed;
    for (auto& connection : idle)
        closed.push_back(connection.closed_within(std::chrono::milliseconds(200)));
    std::vector<bool> expected(20, true);
    std::fill(expected.end() - 7, expected.end(), false);
    EXPECT_EQ(closed, expected);
}

TEST(HttpServer, NoticesAClosedStreamAtOnce) {
    Fixture server(Limits{});
    {
        RawConnection stream(server.port());
        stream.send(server.stream_request());
        RawConnection probe(server.port());
        probe.send(server.ping_request());
        ASSERT_EQ(probe.read().body, "pong");
    }
    // The heartbeat is 15 s away: only watching the socket notices the close this soon.
    EXPECT_TRUE(server.wait_for_done(1));
}

TEST(HttpServer, RefusesBodiesBeyondTheLimitFromTheirHeaders) {
    Limits limits;
    limits.body_bytes = 1000;
    Fixture server(limits);
    RawConnection connection(server.port());
    connection.send("GET /ping HTTP/1.1\r\nHost: x\r\nContent-Length: 1001\r\n\r\n");
    EXPECT_EQ(connection.read().status, 413);
    RawConnection chunked(server.port());
    chunked.send("GET /ping HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3e9\r\n" +
                 std::string(1001, 'a') + "\r\n0\r\n\r\n");
    EXPECT_EQ(chunked.read().status, 413);
}

// A download produced piece by piece: it arrives whole and in order, the connection carries on, and a
// source that fails part-way leaves the answer visibly incomplete rather than a shorter file.
TEST(HttpServer, SendsABodyFromItsSourceOnePieceAtATime) {
    Server server;
    server.route("GET", "/pieces/(\\d+)", [](const Request& request) {
        int fail_after = std::stoi(request.captures[0]);
        auto sent = std::make_shared<int>(0);
        Response response{200, "text/csv", "", {{"Content-Disposition", "attachment; filename=\"a.csv\""}}};
        response.body_source = [sent, fail_after]() -> std::optional<std::string> {
            if (*sent == fail_after)
                throw std::runtime_error("store went away");
            if (*sent == 4)
                return std::nullopt;
            ++*sent;
            return *sent == 2 ? std::string() : std::string(70000, static_cast<char>('a' + *sent));
        };
        return response;
    });
    server.route("GET", "/ping", [](const Request&) { return Response{200, "text/plain", "pong", {}}; });
    int port = server.bind("127.0.0.1", 0);
    std::thread thread([&] { server.run(); });

    RawConnection connection(port);
    connection.send("GET /pieces/99 HTTP/1.1\r\nHost: x\r\n\r\nGET /ping HTTP/1.1\r\nHost: x\r\n\r\n");
    auto whole = connection.read();
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.headers["content-disposition"], "attachment; filename=\"a.csv\"");
    EXPECT_EQ(whole.body, std::string(70000, 'b') + std::string(70000, 'd') + std::string(70000, 'e'));
    EXPECT_EQ(connection.read().body, "pong");

    RawConnection at_once(port);
    at_once.send("GET /pieces/0 HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(at_once.read().status, 500);

    RawConnection part_way(port);
    part_way.send("GET /pieces/3 HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(part_way.read().status, 0);
    EXPECT_TRUE(part_way.closed_within(std::chrono::seconds(5)));

    server.stop();
    thread.join();
}

} // namespace brindle::http
