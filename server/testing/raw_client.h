/*
 * Speaks HTTP over one loopback socket and keeps received bytes in m_buffer until an answer uses
 * them up. send() writes raw bytes, and read() takes one answer off the front of the buffer,
 * calling fill() whenever it needs more. Bytes past that answer stay for the next read(), so
 * several requests can be sent before the first answer is read. Waiting is bounded by a deadline,
 * except in receive_ready(), which does not wait.
 */
#pragma once

#include <arpa/inet.h>
#include <cctype>
#include <charconv>
#include <chrono>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

// A plain-socket HTTP/1.1 client for tests and benchmarks: it sends exactly the bytes it is given, so
// it can say what no well-behaved client would.
namespace brindle::testing {

struct RawAnswer {
    int status = 0;                             // 0: no complete answer came
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

class RawConnection {
  public:
    explicit RawConnection(int port) {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A refused connection is not thrown: the socket becomes -1, and callers ask connected().
        if (::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_socket);
            m_socket = -1;
        }
        // Turns off the delay that gathers small writes, so a request sent in pieces leaves piece
        // by piece.
        int on = 1;
        if (m_socket >= 0)
            ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    ~RawConnection() {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    // A copy would close the same descriptor a second time.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return m_socket >= 0; }

    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            // The kernel may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns a
            // write to a closed peer into an error instead of a SIGPIPE that would end the test
            // process.
            ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // One answer: its body runs for Content-Length bytes, or until the server closes.
    RawAnswer read(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        // One deadline covers head and body together, so a server that trickles bytes cannot
        // stretch the wait.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        std::size_t end_of_head;
        while ((end_of_head = m_buffer.find("\r\n\r\n")) == std::string::npos)
            if (!fill(deadline))
                return {};
        RawAnswer answer;
        // A view into m_buffer: the headers have to be copied out before the buffer is filled or
        // erased again.
        std::string_view head(m_buffer.data(), end_of_head);
        std::size_t line_end = head.find("\r\n");
        std::string_view status_line = head.substr(0, line_end);
        // In "HTTP/1.1 200 OK" the digits sit at offsets 9 to 11, so 12 characters are needed; a
        // shorter line leaves the status at 0.
        if (status_line.size() >= 12)
            std::from_chars(status_line.data() + 9, status_line.data() + 12, answer.status);
        // Each turn drops the line just handled and its line break, then finds the next end. The
        // last header has no break after it within head, so line_end becomes npos and the loop
        // ends after handling it.
        while (line_end != std::string_view::npos) {
            head.remove_prefix(line_end + 2);
            line_end = head.find("\r\n");
            std::string_view line = head.substr(0, line_end);
            std::size_t colon = line.find(':');
            if (colon == std::string_view::npos)
                continue;
            std::string name(line.substr(0, colon));
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Leading spaces are dropped, so "Content-Length: 5" yields "5". When a name is
            // repeated, its last value wins.
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ')
                value.remove_prefix(1);
            answer.headers[name] = std::string(value);
        }
        // 100 Continue is an interim answer: its head is dropped and the final answer is read,
        // with the full timeout again.
        if (answer.status == 100) {
            m_buffer.erase(0, end_of_head + 4);
            return read(timeout);
        }
        m_buffer.erase(0, end_of_head + 4);
        if (auto length = answer.headers.find("content-length"); length != answer.headers.end()) {
            std::size_t size = 0;
            std::from_chars(length->second.data(), length->second.data() + length->second.size(), size);
            while (m_buffer.size() < size)
                if (!fill(deadline))
                    return {};
            answer.body = m_buffer.substr(0, size);
            // Only the body is removed; what follows belongs to the next answer.
            m_buffer.erase(0, size);
        } else if (answer.headers["transfer-encoding"] == "chunked") {
            if (!read_chunks(answer.body, deadline))
                return {};
        } else {
            // With neither a length nor chunks, the body is all that arrives before fill() gives
            // up, on close or at the deadline; closed() tells which.
            while (fill(deadline)) {
            }
            answer.body = std::move(m_buffer);
            m_buffer.clear();
        }
        return answer;
    }

    // Reads whatever comes until the server closes; true when it closed within `timeout`.
    bool closed_within(std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (fill(deadline)) {
        }
        // A deadline that passes leaves m_closed false; end of stream or a receive error sets it.
        return m_closed;
    }

    std::string& pending() { return m_buffer; }

    // For waiting on many connections at once with poll().
    int descriptor() const { return m_socket; }
    bool closed() const { return m_closed; }

    // Takes what has arrived without waiting; answers how many bytes that was (0 also when closed).
    std::size_t receive_ready() {
        // The count is the growth of the buffer, so bytes that came just before a close are still
        // counted.
        std::size_t before = m_buffer.size();
        while (!m_closed) {
            char chunk[16384];
            ssize_t got = ::recv(m_socket, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got == 0)
                m_closed = true;
            // A negative result, as when nothing is waiting, ends the loop without marking the
            // connection closed.
            if (got <= 0)
                break;
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
        return m_buffer.size() - before;
    }

  private:
    // A chunked body up to its last chunk; false when it ends short.
    bool read_chunks(std::string& body, std::chrono::steady_clock::time_point deadline) {
        // For "5\r\nhello\r\n", line_end is 1 and size 5, so 1 + 2 + 5 + 2 = 10 bytes are awaited,
        // 5 are copied from offset 3 and all 10 are erased. The final "0\r\n\r\n" has the same
        // shape with no data, and its 5 bytes are erased before returning.
        for (;;) {
            std::size_t line_end;
            while ((line_end = m_buffer.find("\r\n")) == std::string::npos)
                if (!fill(deadline))
                    return false;
            std::size_t size = 0;
            // Sizes are hexadecimal: "10" means 16 bytes. Parsing stops at the first other
            // character, so an extension after the size is ignored.
            auto [end, error] = std::from_chars(m_buffer.data(), m_buffer.data() + line_end, size, 16);
            if (error != std::errc() || end == m_buffer.data())
                return false;
            while (m_buffer.size() < line_end + 2 + size + 2)
                if (!fill(deadline))
                    return false;
            body.append(m_buffer, line_end + 2, size);
            m_buffer.erase(0, line_end + 2 + size + 2);
            if (size == 0)
                return true;
        }
    }

    // Waits for one batch of bytes and appends it. False means the deadline passed, poll() failed
    // or the connection ended, and only the last sets m_closed.
    bool fill(std::chrono::steady_clock::time_point deadline) {
        if (m_closed)
            return false;
        // Rounded up, so that 0.4 ms left becomes a wait of 1 ms rather than an early end.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd wanted{m_socket, POLLIN, 0};
        if (::poll(&wanted, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char chunk[16384];
        ssize_t got = ::recv(m_socket, chunk, sizeof chunk, 0);
        if (got <= 0) {
            m_closed = true;
            return false;
        }
        m_buffer.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    int m_socket = -1;
    bool m_closed = false;
    // Received bytes that no answer has taken yet; its front is where the next answer starts.
    std::string m_buffer;
};

} // namespace brindle::testing
