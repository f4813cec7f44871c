#include "server/http/http_server.h"
#include "server/testing/raw_client.h"
#include "tests/support/temporary_directory.h"

#include <condition_variable>
#include <fstream>
#include <gtest/gtest.h>
#include <list>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace brindle::http {

namespace {

using brindle::testing::RawAnswer;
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

TEST(HttpServer, SendsNoHeaderThatCouldSplitTheHead) {
    Server server;
    server.route("GET", "/split", [](const Request&) {
        Response response{200, "text/plain\r\nX-Evil: type", "body", {}};
        response.headers = {{"Location", "/a\r\nX-Evil: 1"},
                            {"X-Evil\n: 2", "v"},
                            {"X-Fine", "kept"},
                            {"X-Also", std::string("a\0b", 3)},
                            {"X-Evil", "\nX-Evil: 3"}};
        return response;
    });
    EXPECT_THROW(server.default_header("X-Default", "a\r\nX-Evil: 4"), std::invalid_argument);
    int port = server.bind("127.0.0.1", 0);
    std::thread thread([&] { server.run(); });
    RawConnection connection(port);
    connection.send("GET /split HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    RawAnswer answer = connection.read();
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "body");
    EXPECT_FALSE(answer.headers.contains("x-evil"));
    EXPECT_FALSE(answer.headers.contains("location"));
    EXPECT_FALSE(answer.headers.contains("x-also"));
    EXPECT_EQ(answer.headers["x-fine"], "kept");
    EXPECT_EQ(answer.headers["content-type"], "application/octet-stream");
    server.stop();
    thread.join();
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

namespace {

// A server with one upload route: its handler reports the file it was given, what it held and its mode;
// "?keep" moves the file away first.
class UploadFixture {
  public:
    explicit UploadFixture(Limits limits = {}) : m_server(limits) {
        m_server.upload("/upload", m_directory.path(), 1000,
                        Response{413, "text/plain", "too large for an upload", {}});
        m_server.route("POST", "/upload", [this](const Request& request) {
            std::ifstream in(request.body_file, std::ios::binary);
            std::stringstream held;
            held << in.rdbuf();
            struct stat status {};
            ::stat(request.body_file.c_str(), &status);
            std::lock_guard lock(m_mutex);
            m_file = request.body_file;
            m_held = held.str();
            m_mode = status.st_mode & 0777;
            if (request.query_value("keep"))
                std::filesystem::rename(request.body_file, m_directory / "kept");
            return Response{200, "text/plain", "stored", {}};
        });
        m_port = m_server.bind("127.0.0.1", 0);
        m_thread = std::thread([this] { m_server.run(); });
    }
    ~UploadFixture() {
        m_server.stop();
        m_thread.join();
    }

    int port() const { return m_port; }
    const std::filesystem::path& directory() const { return m_directory.path(); }
    std::filesystem::path file() {
        std::lock_guard lock(m_mutex);
        return m_file;
    }
    std::string held() {
        std::lock_guard lock(m_mutex);
        return m_held;
    }
    unsigned mode() {
        std::lock_guard lock(m_mutex);
        return m_mode;
    }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(m_directory.path()))
            names.push_back(item.path().filename().string());
        return names;
    }
    // The directory's files once it holds `count` of them, or as they are after a few seconds.
    std::vector<std::string> files_once(std::size_t count) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (files().size() != count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return files();
    }

  private:
    brindle::testing::TemporaryDirectory m_directory;
    std::mutex m_mutex;
    std::filesystem::path m_file;
    std::string m_held;
    unsigned m_mode = 0;
    Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

std::string upload_head(const std::string& target, const std::string& framing) {
    return "POST " + target + " HTTP/1.1\r\nHost: x\r\n" + framing + "\r\n";
}

std::string chunk(const std::string& bytes) {
    std::ostringstream size;
    size << std::hex << bytes.size();
    return size.str() + "\r\n" + bytes + "\r\n";
}

} // namespace

// The body reaches the handler as a private file in the given directory, byte for byte (NULs and all),
// whether it came with a length or in chunks, and the file is gone by the time the answer arrives.
TEST(HttpServerUploads, TheHandlerReadsTheBodyFromAPrivateFileRemovedOnceItAnswered) {
    UploadFixture server;
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes += static_cast<char>(i * 7 % 256);
    RawConnection connection(server.port());
    connection.send(upload_head("/upload", "Content-Length: 1000\r\n") + bytes);
    RawAnswer answer = connection.read();
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(server.held(), bytes);
    EXPECT_EQ(server.mode(), 0600u);
    EXPECT_EQ(server.file().parent_path(), server.directory());
    EXPECT_EQ(server.files(), std::vector<std::string>{});

    // Chunked, on the same connection, with the pieces arriving apart.
    connection.send(upload_head("/upload", "Transfer-Encoding: chunked\r\n") + chunk("first "));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    connection.send(chunk(std::string("\0second", 7)) + "0\r\n\r\n");
    EXPECT_EQ(connection.read().status, 200);
    EXPECT_EQ(server.held(), std::string("first \0second", 13));
    EXPECT_EQ(server.files(), std::vector<std::string>{});

    // An empty body is an empty file.
    connection.send(upload_head("/upload", "Content-Length: 0\r\n"));
    EXPECT_EQ(connection.read().status, 200);
    EXPECT_EQ(server.held(), "");
    EXPECT_FALSE(server.file().empty());

    // A handler that moved the file away keeps it.
    connection.send(upload_head("/upload?keep", "Content-Length: 4\r\n") + "kept");
    EXPECT_EQ(connection.read().status, 200);
    EXPECT_EQ(server.files(), std::vector<std::string>{"kept"});
}

// A body beyond the limit is refused with the route's answer, from its headers or part-way, and one cut
// short or stalled is dropped: none leaves a file behind.
TEST(HttpServerUploads, ABodyRefusedOrCutShortLeavesNoFile) {
    Limits limits;
    limits.upload_stall = std::chrono::milliseconds(300);
    UploadFixture server(limits);

    RawConnection declared(server.port());
    declared.send(upload_head("/upload", "Content-Length: 1001\r\n") + "abc");
    RawAnswer refused = declared.read();
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(refused.body, "too large for an upload");
    EXPECT_EQ(server.files(), std::vector<std::string>{});

    RawConnection part_way(server.port());
    part_way.send(upload_head("/upload", "Transfer-Encoding: chunked\r\n") + chunk(std::string(600, 'a')));
    EXPECT_EQ(server.files_once(1).size(), 1u); // being received
    part_way.send(chunk(std::string(600, 'b')));
    EXPECT_EQ(part_way.read().status, 413);
    EXPECT_EQ(server.files(), std::vector<std::string>{});

    {
        RawConnection gone(server.port());
        gone.send(upload_head("/upload", "Content-Length: 900\r\n") + std::string(400, 'a'));
        EXPECT_EQ(server.files_once(1).size(), 1u);
    }
    EXPECT_EQ(server.files_once(0), std::vector<std::string>{});

    RawConnection stalled(server.port());
    stalled.send(upload_head("/upload", "Content-Length: 900\r\n") + std::string(400, 'a'));
    EXPECT_TRUE(stalled.closed_within(std::chrono::seconds(5)));
    EXPECT_EQ(server.files_once(0), std::vector<std::string>{});
    EXPECT_EQ(server.held(), "");
}

// An upload may take longer than the time allowed for an ordinary body, as long as it keeps coming.
TEST(HttpServerUploads, AnUploadThatKeepsComingIsNotCutOffByTheBodyTime) {
    Limits limits;
    limits.body_time = std::chrono::milliseconds(200);
    limits.upload_stall = std::chrono::milliseconds(2000);
    UploadFixture server(limits);
    RawConnection connection(server.port());
    connection.send(upload_head("/upload", "Content-Length: 10\r\n"));
    for (char c = '0'; c <= '9'; ++c) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        connection.send(std::string(1, c));
    }
    EXPECT_EQ(connection.read().status, 200);
    EXPECT_EQ(server.held(), "0123456789");
}

// A file a previous run left while receiving an upload is removed when the route is declared again;
// other files of the directory stay.
TEST(HttpServerUploads, LeftoverUploadFilesAreRemovedWhenTheRouteIsDeclared) {
    brindle::testing::TemporaryDirectory directory;
    std::ofstream(directory / "upload-0123456789abcdef.part") << "left";
    std::ofstream(directory / "brindle.db") << "store";
    Server server;
    server.upload("/upload", directory.path(), 10, Response{});
    EXPECT_FALSE(std::filesystem::exists(directory / "upload-0123456789abcdef.part"));
    EXPECT_TRUE(std::filesystem::exists(directory / "brindle.db"));
}

} // namespace brindle::http
