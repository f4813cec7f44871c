/*
 * Exercises CurlTransport over real sockets against a small HTTP/1.1 server that runs on loopback
 * inside the test process. Bodies are cut from one repeating byte pattern, so both ends can make
 * or check a body of any length piece by piece, without holding it. The fixture gives the server
 * serve_test_paths as its handler, and the request's path then picks the behaviour, from echoing
 * to falling silent. The server thread reads a request's head, passes the open connection to the
 * handler, and closes it once the handler returns. Tests judge the outcome by the response, the
 * thrown Failure, or the summary the echo path sends back.
 */
#include "core/base/failure.h"
#include "core/google/http_transport.h"
#include "tests/support/peak_memory.h"
#include "tests/support/temporary_directory.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace brindle {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang reports sanitizers through __has_feature. The test sits in a nested #if because a
// preprocessor without that feature could not parse the call, even behind a defined() check on the
// same line.
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// Past what a 32-bit size can count; a sanitised build, much slower, streams less.
constexpr std::int64_t large_size = sanitized ? std::int64_t{64} << 20 : (std::int64_t{2} << 30) + 7;
// Growth of peak memory allowed for an upload and a download together, 64 MiB. A plain build
// streams 2^31 + 7 bytes each way, about 32 times as much.
constexpr std::int64_t memory_allowance = std::int64_t{64} << 20;

// The longest 64-bit value takes 20 characters, sign included, so 24 are enough and the error
// needs no check.
std::string digits(std::int64_t value) {
    char text[24];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

// Reads leading decimal digits and stops at the first other character, so "12x" gives 12. Text
// that does not start with a number, or one too large for 64 bits, leaves the initial 0.
std::int64_t number(std::string_view text) {
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Every body here is made of one pattern: byte i is pattern()[i % its size]. The size is prime, so a
// piece that lands at the wrong offset does not match.
const std::string& pattern() {
    // Built on first use. Initialisation of a local static is thread-safe, which matters because
    // the test's thread and the server's both come here.
    static const std::string bytes = [] {
        std::string made(65'521, '\0');
        std::uint32_t state = 1;
        for (char& c : made) {
            // The arithmetic wraps at 32 bits, as unsigned types allow. The top byte is taken
            // because the low bits of such a generator repeat after very short cycles. The first
            // state is 0x41C67EA6, so the first byte is 0x41.
            state = state * 1'103'515'245u + 12'345u;
            c = static_cast<char>(state >> 24);
        }
        return made;
    }();
    return bytes;
}

// Writes the pattern as it stands from `offset` on, wrapping where it ends. For 10 bytes at offset
// 65,520 the first round copies 1 byte, the last of the pattern, and the second copies 9 from its
// start.
void fill(char* data, std::size_t size, std::int64_t offset) {
    while (size > 0) {
        std::size_t at = static_cast<std::size_t>(offset % static_cast<std::int64_t>(pattern().size()));
        std::size_t count = std::min(size, pattern().size() - at);
        std::memcpy(data, pattern().data() + at, count);
        data += count;
        size -= count;
        offset += static_cast<std::int64_t>(count);
    }
}

std::string pattern_text(std::size_t size) {
    std::string text(size, '\0');
    fill(text.data(), size, 0);
    return text;
}

// Checks a body piece by piece as it arrives.
struct PatternCheck {
    // Bytes taken so far, which is also the offset at which the next part must match.
    std::int64_t seen = 0;
    // Once false it stays false, whatever comes later.
    bool intact = true;
    void take(std::string_view part) {
        // Parts may be cut anywhere, so each is compared in runs that stop at the end of the
        // pattern.
        for (std::size_t done = 0; done < part.size();) {
            std::size_t at = static_cast<std::size_t>(seen % static_cast<std::int64_t>(pattern().size()));
            std::size_t count = std::min(part.size() - done, pattern().size() - at);
            // After a mismatch the comparison is skipped but counting goes on, so a broken body is
            // still reported with its true length.
            intact = intact && std::memcmp(part.data() + done, pattern().data() + at, count) == 0;
            done += count;
            seen += static_cast<std::int64_t>(count);
        }
    }
};

// A producer of `size` pattern bytes (its own size may be left unknown to the transport).
HttpBodyProducer pattern_producer(std::int64_t size, std::int64_t* given = nullptr) {
    // The offset lives on the heap because std::function copies what it holds: copies of the
    // producer share one position. A producer that has been used therefore carries on where it
    // stopped, and a new request needs a new one.
    auto offset = std::make_shared<std::int64_t>(0);
    return [=](char* data, std::size_t capacity) {
        // Once everything is given, `size - *offset` is 0, and the 0 returned ends the body.
        std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(capacity, size - *offset));
        fill(data, count, *offset);
        *offset += static_cast<std::int64_t>(count);
        // Reports the running total to the caller, whose variable must outlive the producer.
        if (given)
            *given = *offset;
        return count;
    };
}

// An address where nothing listens: a port that was just free, closed again.
std::string refused_url() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so bind picks a free one and getsockname writes it back into `address`.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return "http://127.0.0.1:" + digits(ntohs(address.sin_port)) + "/";
}

// A small HTTP/1.1 server on loopback, for one connection at a time, on a thread of its own. The
// connection closes when the handler returns.
class LoopbackServer {
  public:
    // Only the head of a request. The body waits in the connection until the handler reads it, and
    // a header sent twice keeps its last value.
    struct Request {
        std::string method;
        std::string target;
        std::map<std::string, std::string> headers; // lower-case names
    };

    // One accepted socket, borrowed from serve(), which closes it. Everything received goes
    // through m_pending, because one recv may bring the end of the head together with the start of
    // the body.
    class Connection {
      public:
        explicit Connection(int fd, const std::atomic<bool>& stopping) : m_fd(fd), m_stopping(stopping) {}

        // Answers nothing when the client closes early or when more than 65,536 bytes arrive
        // without the blank line that ends the head. serve() then closes the connection without
        // calling the handler.
        std::optional<Request> read_request() {
            std::size_t end;
            while ((end = m_pending.find("\r\n\r\n")) == std::string::npos)
                if (m_pending.size() > 65'536 || !receive())
                    return std::nullopt;
            std::string head = m_pending.substr(0, end);
            // What follows the blank line stays in m_pending for read_body.
            m_pending.erase(0, end + 4);
            Request request;
            std::size_t line_end = head.find("\r\n");
            std::string line = head.substr(0, line_end);
            request.method = line.substr(0, line.find(' '));
            // The target lies between the first and the last space. In "GET /echo HTTP/1.1" these
            // are at 3 and 9, so 5 characters are taken from position 4.
            request.target = line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1);
            while (line_end != std::string::npos) {
                std::size_t next = head.find("\r\n", line_end + 2);
                // `head` was cut before its final line end, so for the last header `next` is npos.
                // The length is then a huge number that substr cuts down to what is left, and the
                // loop ends after this round.
                std::string header = head.substr(line_end + 2, next - line_end - 2);
                std::string name = header.substr(0, header.find(':'));
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return std::tolower(c); });
                std::string value = header.substr(header.find(':') + 1);
                // A value of nothing but spaces gives npos here, which erases all of it.
                value.erase(0, value.find_first_not_of(' '));
                request.headers[name] = value;
                line_end = next;
            }
            return request;
        }

        // Reads the body (sized or chunked) into `take`, saying "100 Continue" first when asked to.
        void read_body(const Request& request, const std::function<void(std::string_view)>& take) {
            // A client that sends Expect holds its body back until it sees this line or loses
            // patience, so it has to go out before the first read.
            if (auto expect = request.headers.find("expect"); expect != request.headers.end())
                send("HTTP/1.1 100 Continue\r\n\r\n");
            if (auto encoding = request.headers.find("transfer-encoding");
                encoding != request.headers.end() && encoding->second == "chunked") {
                for (;;) {
                    std::string size_line = read_line();
                    std::int64_t size = 0;
                    // Chunk sizes are hexadecimal: "1f4" means 500. Parsing stops at the first
                    // other character. A lost connection gives an empty line, which leaves 0 and
                    // ends the loop like the final chunk.
                    std::from_chars(size_line.data(), size_line.data() + size_line.size(), size, 16);
                    if (size == 0)
                        break;
                    read_exactly(size, take);
                    // Each chunk's data is followed by a line end of its own. Left in place, it
                    // would be read as the next size.
                    read_line();
                }
                // Skips trailer lines up to the blank one. read_line also gives "" once the client
                // has gone, so this cannot spin.
                while (!read_line().empty()) {
                }
                return;
            }
            // With neither header there is no body, and `take` is not called.
            if (auto length = request.headers.find("content-length"); length != request.headers.end())
                read_exactly(number(length->second), take);
        }

        // False once the client has gone.
        bool send(std::string_view bytes) {
            while (!bytes.empty()) {
                // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE and
                // by default kill the whole test process. The call may also take only part of the
                // bytes, hence the loop.
                ssize_t put = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                if (put <= 0)
                    return false;
                bytes.remove_prefix(static_cast<std::size_t>(put));
            }
            return true;
        }

        // Sends the head only. `length` is a promise the handler may break, as /drop does. Each
        // line in `extra_headers` must bring its own "\r\n", since the blank line follows
        // directly.
        void answer(int status, std::int64_t length, const std::string& extra_headers = "") {
            send("HTTP/1.1 " + digits(status) + " X\r\nContent-Length: " + digits(length) +
                 "\r\nContent-Type: application/octet-stream\r\n" + extra_headers + "\r\n");
        }

        // Sends `size` pattern bytes, until the client goes.
        void send_pattern(std::int64_t size) {
            std::string block(256 * 1024, '\0');
            for (std::int64_t offset = 0; offset < size;) {
                std::size_t count =
                    static_cast<std::size_t>(std::min<std::int64_t>(block.size(), size - offset));
                fill(block.data(), count, offset);
                if (!send(std::string_view(block.data(), count)))
                    return;
                offset += static_cast<std::int64_t>(count);
            }
        }

        // Waits, reading nothing, until the client closes the connection or the server stops.
        void wait_for_close() {
            // POLLIN is left out because unread body bytes would make every poll return at once.
            // POLLRDHUP shows the client's close even with such bytes waiting, while POLLHUP and
            // POLLERR are reported unasked. The 50 ms limit lets m_stopping be noticed.
            pollfd watched{m_fd, POLLRDHUP, 0};
            while (!m_stopping && !(watched.revents & (POLLRDHUP | POLLHUP | POLLERR)))
                ::poll(&watched, 1, 50);
        }

      private:
        // Blocks until bytes arrive, and is false on a close or an error. It does not look at
        // m_stopping, so a client that is silent but connected holds the server thread here.
        bool receive() {
            char buffer[65'536];
            ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return false;
            m_pending.append(buffer, static_cast<std::size_t>(got));
            return true;
        }

        // The line comes without its line end. A blank line and a lost connection both give "",
        // and read_body's loops rely on either one ending them.
        std::string read_line() {
            std::size_t end;
            while ((end = m_pending.find("\r\n")) == std::string::npos)
                if (!receive())
                    return "";
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 2);
            return line;
        }

        // Uses up m_pending before asking the socket for more, and leaves bytes past `size` there.
        // If the client goes early it just returns, so the handler sees a shorter body.
        void read_exactly(std::int64_t size, const std::function<void(std::string_view)>& take) {
            while (size > 0) {
                if (m_pending.empty() && !receive())
                    return;
                std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(m_pending.size(), size));
                take(std::string_view(m_pending.data(), count));
                m_pending.erase(0, count);
                size -= static_cast<std::int64_t>(count);
            }
        }

        int m_fd;
        const std::atomic<bool>& m_stopping;
        std::string m_pending;
    };

    using Handler = std::function<void(Connection&, const Request&)>;

    // The socket listens before the constructor returns, so a test may connect at once: the kernel
    // queues the connection until serve() accepts it. The thread starts last, when the fields it
    // uses are set and nothing further can throw.
    explicit LoopbackServer(Handler handler) : m_handler(std::move(handler)) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_listener, 8) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("the loopback server could not listen");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~LoopbackServer() {
        // The order matters: the flag ends the loops, join waits for the thread, and only then is
        // the listener closed, so the thread never polls a descriptor that is closed or reused.
        m_stopping = true;
        m_thread.join();
        ::close(m_listener);
    }

    std::string url(const std::string& target) const { return "http://127.0.0.1:" + digits(m_port) + target; }

  private:
    void serve() {
        while (!m_stopping) {
            pollfd watched{m_listener, POLLIN, 0};
            // Wakes every 50 ms to look at m_stopping, which bounds how long an idle server delays
            // its destructor.
            if (::poll(&watched, 1, 50) <= 0)
                continue;
            int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // The handler runs to its end before the next accept. Further clients wait in the
            // listen queue meanwhile.
            Connection connection(fd, m_stopping);
            if (auto request = connection.read_request())
                m_handler(connection, *request);
            ::close(fd);
        }
    }

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    // Set by the destructor's thread and read by the server's, both in serve() and in
    // wait_for_close().
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

// What the tests' server does, by path:
//   /echo           reads the body, answers "METHOD SIZE intact|broken" in the body and in X-Body;
//   /echo?answer=N  the same in X-Body, with N pattern bytes as the body;
//   /download?size=N  N pattern bytes;
//   /refuse         reads the body, answers 403 "denied";
//   /drop           promises 1000 bytes, sends 10 and closes;
//   /stall          promises 10 MB, sends 1000 bytes and goes quiet;
//   /silent         reads the request and never answers;
//   /unread         reads the headers, never the body, and never answers.
void serve_test_paths(LoopbackServer::Connection& connection, const LoopbackServer::Request& request) {
    // Without a "?" find gives npos and the whole target is the path. A path not listed above gets
    // no answer, just a closed connection.
    std::string path = request.target.substr(0, request.target.find('?'));
    auto size = query_parameter(request.target, "size");
    if (path == "/echo") {
        PatternCheck check;
        connection.read_body(request, [&](std::string_view part) { check.take(part); });
        // For example "POST 5000 intact". It is made from what the server counted, not from the
        // length the client declared.
        std::string summary =
            request.method + " " + digits(check.seen) + (check.intact ? " intact" : " broken");
        if (auto answer = query_parameter(request.target, "answer")) {
            connection.answer(200, number(*answer), "X-Body: " + summary + "\r\n");
            connection.send_pattern(number(*answer));
            return;
        }
        connection.answer(200, static_cast<std::int64_t>(summary.size()), "X-Body: " + summary + "\r\n");
        connection.send(summary);
    } else if (path == "/download") {
        connection.answer(200, number(size.value_or("0")));
        connection.send_pattern(number(size.value_or("0")));
    } else if (path == "/refuse") {
        connection.read_body(request, [](std::string_view) {});
        connection.answer(403, 6);
        connection.send("denied");
    } else if (path == "/drop") {
        connection.answer(200, 1000);
        // Returning after 10 of the 1000 promised bytes makes serve() close the connection
        // mid-answer.
        connection.send_pattern(10);
    } else if (path == "/stall") {
        connection.answer(200, 10'000'000);
        connection.send_pattern(1000);
        connection.wait_for_close();
    } else if (path == "/silent") {
        // Taking the body first lets the client finish sending, so only the answer is missing.
        // /unread leaves the body, so there the sending itself gets stuck.
        connection.read_body(request, [](std::string_view) {});
        connection.wait_for_close();
    } else if (path == "/unread") {
        connection.wait_for_close();
    }
}

// GoogleTest builds a new fixture for each test, so each has its own server, port and directory.
// Members are destroyed in reverse order, so the transport goes before the server waits for its
// thread.
class HttpTransportTest : public ::testing::Test {
  protected:
    HttpRequest request(std::string method, const std::string& target) {
        HttpRequest made;
        made.method = std::move(method);
        made.url = server.url(target);
        // One second keeps the cases that wait for a stall short. A test that must outlast it sets
        // its own limit.
        made.stall_timeout = std::chrono::seconds(1);
        made.connect_timeout = std::chrono::milliseconds(1'000);
        return made;
    }

    // The failure a request ends with; none when it is answered.
    std::optional<Failure> failure_of(const HttpRequest& sent) {
        // The copy returned is a plain Failure even when a TransferCancelled was thrown, so tests
        // tell failures apart by message and kind. An exception of another type passes through and
        // fails the test.
        try {
            transport.send(sent);
        } catch (const Failure& failure) {
            return failure;
        }
        return std::nullopt;
    }

    LoopbackServer server{serve_test_paths};
    CurlTransport transport;
    brindle::testing::TemporaryDirectory directory;
};

TEST_F(HttpTransportTest, ALargeBodyStreamsEachWayInLittleMemory) {
    // The server shares this process, so its memory counts too. That is why the producer, the
    // server and the checks all work in pieces here.
    testing::reset_peak_resident_bytes();
    std::int64_t before = testing::peak_resident_bytes();

    HttpRequest upload = request("POST", "/echo");
    upload.headers = {{"Content-Type", "application/octet-stream"}};
    upload.body_producer = pattern_producer(large_size);
    upload.body_size = large_size;
    HttpResponse sent = transport.send(upload);
    EXPECT_EQ(sent.status, 200);
    EXPECT_EQ(sent.body, "POST " + digits(large_size) + " intact");

    PatternCheck check;
    HttpRequest download = request("GET", "/download?size=" + digits(large_size));
    download.answer_consumer = [&](std::string_view part) { check.take(part); };
    HttpResponse received = transport.send(download);
    EXPECT_EQ(received.status, 200);
    EXPECT_EQ(received.body, "");
    EXPECT_EQ(check.seen, large_size);
    EXPECT_TRUE(check.intact);

    EXPECT_LT(testing::peak_resident_bytes() - before, memory_allowance);
}

TEST_F(HttpTransportTest, EveryMethodSendsEachKindOfBody) {
    constexpr std::int64_t file_size = 300'000;
    std::filesystem::path file = directory / "body";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a request reads it. The extra 500 bytes would show up in the echoed size if the
    // transport ignored `size`.
    std::ofstream(file, std::ios::binary) << pattern_text(file_size + 500); // only the first file_size go
    struct Body {
        const char* name;
        std::function<void(HttpRequest&)> attach;
        std::int64_t size;
    };
    const Body bodies[] = {
        {"text", [](HttpRequest& r) { r.body = pattern_text(5'000); }, 5'000},
        {"file",
         [&](HttpRequest& r) {
             r.body_file = HttpFileBody{file, file_size};
         },
         file_size},
        {"producer of known size",
         [](HttpRequest& r) {
             r.body_producer = pattern_producer(200'000);
             r.body_size = 200'000;
         },
         200'000},
        {"producer of unknown size (chunked)",
         [](HttpRequest& r) { r.body_producer = pattern_producer(150'000); }, 150'000},
    };
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE"}) {
        for (const Body& body : bodies) {
            SCOPED_TRACE(std::string(method) + ", " + body.name);
            HttpRequest sent = request(method, "/echo");
            // Attached anew for each request, because a producer that has already run would have
            // nothing left to give.
            body.attach(sent);
            HttpResponse response = transport.send(sent);
            EXPECT_EQ(response.status, 200);
            // A missing header compares unequal to the text, so the check fails without
            // dereferencing anything.
            EXPECT_EQ(response.header("x-body"), std::string(method) + " " + digits(body.size) + " intact");
        }
    }
}

TEST_F(HttpTransportTest, AnAnswerGoesToItsFileAndARefusalStaysInTheResponse) {
    std::filesystem::path file = directory / "answer";
    HttpRequest download = request("GET", "/download?size=3000000");
    download.answer_file = file;
    HttpResponse response = transport.send(download);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "");
    std::ifstream in(file, std::ios::binary);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of 3,000,000 bytes.
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == pattern_text(3'000'000));
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // An answer of any status is a response; its error text is kept, and the file gets none of it.
    HttpRequest refused_upload = request("PUT", "/refuse");
    refused_upload.body_producer = pattern_producer(100'000);
    refused_upload.body_size = 100'000;
    // The file still holds the 3,000,000 bytes of the first download, so the size of 0 checked
    // below shows that a refusal empties it.
    refused_upload.answer_file = file;
    response = transport.send(refused_upload);
    EXPECT_EQ(response.status, 403);
    EXPECT_EQ(response.body, "denied");
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    Failure failure = refused("Drive list", response);
    EXPECT_STREQ(failure.what(), "Drive list failed: 403");
    EXPECT_EQ(failure.kind(), FailureKind::refused_by_service);
}

TEST_F(HttpTransportTest, ProgressReachesTheTotalsBothWays) {
    // The two sizes differ so that totals swapped between the directions would be noticed.
    constexpr std::int64_t up = 3'000'000;
    constexpr std::int64_t down = 5'000'000;
    std::vector<HttpProgress> reports;
    HttpRequest sent = request("PUT", "/echo?answer=" + digits(down));
    sent.body_producer = pattern_producer(up);
    sent.body_size = up;
    sent.answer_consumer = [](std::string_view) {};
    sent.progress = [&](const HttpProgress& progress) { reports.push_back(progress); };
    transport.send(sent);
    // Must stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), (HttpProgress{up, up, down, down}));
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].sent, reports[i - 1].sent);
        EXPECT_GE(reports[i].received, reports[i - 1].received);
    }
}

TEST_F(HttpTransportTest, NoAnswerIsOffline) {
    struct Case {
        const char* name;
        std::string url;
        const char* method;
        // 0 attaches no producer. The 256 MiB of the last case are far more than socket buffers
        // usually hold, so with nobody reading, the sending comes to a halt.
        std::int64_t body_size;
    };
    const Case cases[] = {
        {"connection refused", refused_url(), "GET", 0},
        {"dropped mid-answer", server.url("/drop"), "GET", 0},
        {"stalled mid-answer", server.url("/stall"), "GET", 0},
        {"no answer after the request", server.url("/silent"), "POST", 1'000},
        {"the body is not taken", server.url("/unread"), "PUT", std::int64_t{256} << 20},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        HttpRequest sent = request(each.method, "/");
        // Replaces the whole URL, because the refused one points to a port that is not the
        // server's.
        sent.url = each.url;
        if (each.body_size > 0) {
            sent.body_producer = pattern_producer(each.body_size);
            sent.body_size = each.body_size;
        }
        auto failure = failure_of(sent);
        ASSERT_TRUE(failure);
        EXPECT_STREQ(failure->what(), unreachable_message);
        EXPECT_EQ(failure->kind(), FailureKind::offline);
    }
}

TEST_F(HttpTransportTest, CancellingOrAFailingCallbackEndsTheRequest) {
    struct Case {
        const char* name;
        std::function<void(HttpRequest&)> prepare;
        const char* message;
    };
    // Shared by the cases below through references, and cleared before each one. `given` and
    // `polls` serve one case each and are not reset.
    std::atomic<bool> cancel = false;
    std::int64_t given = 0;
    int polls = 0;
    const Case cases[] = {
        {"cancelled while the answer comes",
         [&](HttpRequest& r) {
             r.url = server.url("/download?size=" + digits(large_size));
             // The first part to arrive asks for the cancellation, so it happens with most of the
             // answer still to come.
             r.answer_consumer = [&](std::string_view) { cancel = true; };
             r.cancelled = [&] { return cancel.load(); };
         },
         cancelled_message},
        {"cancelled while the body goes",
         [&](HttpRequest& r) {
             r.method = "PUT";
             r.url = server.url("/echo");
             r.body_producer = pattern_producer(large_size, &given);
             r.body_size = large_size;
             // Becomes true once more than 1,000,000 bytes have been taken from the producer, far
             // short of the full body.
             r.cancelled = [&] { return given > 1'000'000; };
         },
         cancelled_message},
        {"cancelled while nothing moves",
         [&](HttpRequest& r) {
             r.url = server.url("/silent");
             // Raised from the fixture's one second, which would otherwise end the request as
             // offline before the third poll answers true.
             r.stall_timeout = std::chrono::seconds(600);
             r.timeout = std::chrono::seconds(30); // should polling stop, the case fails rather than hangs
             r.cancelled = [&] { return ++polls > 2; };
         },
         cancelled_message},
        {"cancelled before it starts", [&](HttpRequest& r) { r.cancelled = [] { return true; }; },
         cancelled_message},
        {"the consumer fails",
         [&](HttpRequest& r) {
             r.url = server.url("/download?size=" + digits(large_size));
             r.answer_consumer = [](std::string_view) { throw Failure("The disk is full."); };
         },
         "The disk is full."},
        {"the producer fails",
         [&](HttpRequest& r) {
             r.method = "POST";
             r.url = server.url("/echo");
             r.body_producer = [](char*, std::size_t) -> std::size_t { throw Failure("The file has gone."); };
         },
         "The file has gone."},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        cancel = false;
        // Starts as a small download that would succeed, and `prepare` changes what its case
        // needs. The case cancelled before it starts keeps this URL.
        HttpRequest sent = request("GET", "/download?size=10");
        each.prepare(sent);
        auto failure = failure_of(sent);
        ASSERT_TRUE(failure);
        EXPECT_STREQ(failure->what(), each.message);
        // Cancellations and the callbacks' own failures share this kind, so the message above is
        // what tells them apart.
        EXPECT_EQ(failure->kind(), FailureKind::failed);
    }
    // The server is free again: nothing was left running.
    EXPECT_EQ(transport.send(request("GET", "/download?size=10")).status, 200);
}

} // namespace
} // namespace brindle
