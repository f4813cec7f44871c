/*
 * Catches one browser redirect per listener on 127.0.0.1. start binds a socket, files the listener
 * in m_listeners under its port and gives it a thread, whose serve loop polls until a request for
 * the callback path arrives or the deadline passes. That thread then sends the page and passes the
 * URL to m_report. cancel and the destructor wake the thread through an eventfd and join it;
 * finished listeners stay in the map until a later start or cancel removes them.
 */
#include "host/loopback_capture.h"

#include "core/base/failure.h"
#include "core/base/file_descriptor.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace brindle {

namespace {

// Enough for any redirect a browser makes; a longer head is answered with what has arrived.
constexpr std::size_t max_head = 32 * 1024;
// Browsers open spare connections ahead of need; beyond this many idle ones the oldest is dropped.
constexpr std::size_t max_connections = 8;

std::string system_error(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Empty when the text can stand in a URL as it is; otherwise what is wrong with it.
std::string url_text_problem(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte <= 0x20 || byte >= 0x7f)
            return "Invalid URL: it holds a character that must be percent-encoded (byte " +
                   std::to_string(byte) + " at " + std::to_string(i) + ")";
        // The length is tested first, so a percent sign among the last two bytes is refused
        // without reading past the end.
        if (byte == '%' && (i + 2 >= text.size() || !is_hex(text[i + 1]) || !is_hex(text[i + 2])))
            return "Invalid URL: a percent sign at " + std::to_string(i) +
                   " is not followed by two hex digits";
    }
    return {};
}

// Sends until all is taken or an error or timeout ends it; the caller is not told which.
// MSG_NOSIGNAL turns a closed peer into an error here instead of a SIGPIPE that could end the
// process.
void send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return;
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
}

std::string page_response(const std::string& page) {
    return "HTTP/1.1 200 OK\r\n"
           "Content-Type: text/html; charset=utf-8\r\n"
           "Content-Length: " +
           std::to_string(page.size()) +
           "\r\n"
           "Cache-Control: no-store\r\n"
           "Connection: close\r\n\r\n" +
           page;
}

const std::string not_found_response = "HTTP/1.1 404 Not Found\r\n"
                                       "Content-Length: 0\r\n"
                                       "Cache-Control: no-store\r\n"
                                       "Connection: close\r\n\r\n";

// The target of the request line; empty when the line is no HTTP request.
std::string_view request_target(std::string_view head) {
    std::string_view line = head.substr(0, head.find_first_of("\r\n"));
    auto first_space = line.find(' ');
    auto last_space = line.rfind(' ');
    if (first_space == std::string_view::npos || first_space == last_space ||
        !line.substr(last_space + 1).starts_with("HTTP/"))
        return {};
    // For "GET /cb?x=1 HTTP/1.1" the spaces are at 3 and 11, so this takes 7 characters from 4:
    // "/cb?x=1". The view points into the caller's head.
    return line.substr(first_space + 1, last_space - first_space - 1);
}

} // namespace

std::string request_path(std::string_view head) {
    std::string_view target = request_target(head);
    if (target.starts_with("http://")) {
        auto slash = target.find('/', 7);
        target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    if (!target.starts_with("/"))
        return {};
    return std::string(target.substr(0, target.find_first_of("?#")));
}

CapturedRequest read_request_url(std::string_view head, int port) {
    std::string_view target = request_target(head);
    if (target.empty())
        return {CapturedRequest::Kind::invalid_url, "Invalid URL: the request line is not an HTTP request"};

    std::string url;
    if (target.starts_with("/"))
        url = "http://127.0.0.1:" + std::to_string(port) + std::string(target);
    else if (target.starts_with("http://"))
        url = target;
    else
        return {CapturedRequest::Kind::invalid_url,
                "Invalid URL: the request target is neither a path nor a URL"};
    // Positions in the message count from the start of the full URL: for "/bad%zz" on port 4711
    // the percent sign is at 25, not 4.
    if (auto problem = url_text_problem(url); !problem.empty())
        return {CapturedRequest::Kind::invalid_url, problem};
    return {CapturedRequest::Kind::url, url};
}

struct LoopbackCapture::Listener {
    int port = 0;
    FileDescriptor socket;
    FileDescriptor wake; // an eventfd: written to stop the thread
    std::string page;
    std::string callback_path;
    std::chrono::steady_clock::time_point deadline;
    std::atomic<bool> listening = true; // false once it has answered, or was stopped
    std::atomic<bool> finished = false; // the thread has nothing more to do
    std::thread thread;

    // Nobody reads the eventfd, so it stays readable once written: a stop sent before the thread
    // polls, or while it is answering, is still seen at its next poll.
    void stop() {
        std::uint64_t one = 1;
        [[maybe_unused]] auto ignored = ::write(wake.get(), &one, sizeof one);
    }

    void serve(const Report& report);
};

void LoopbackCapture::Listener::serve(const Report& report) {
    struct Connection {
        FileDescriptor fd;
        std::string head;
        bool closed = false;
    };
    std::vector<Connection> connections;
    // A body is not waited for. Bare line feeds count as line ends too, and a head that reaches
    // 32768 bytes is taken as complete.
    auto request_complete = [](const std::string& head) {
        return head.find("\r\n\r\n") != std::string::npos || head.find("\n\n") != std::string::npos ||
               head.size() >= max_head;
    };

    // Points into connections, so once it is set the loop must end before that vector is changed.
    Connection* answered = nullptr;
    while (!answered) {
        std::vector<pollfd> watched{{wake.get(), POLLIN, 0}, {socket.get(), POLLIN, 0}};
        for (const auto& connection : connections)
            watched.push_back({connection.fd.get(), POLLIN, 0});
        // Rounded up, so a last 0.3 ms becomes a 1 ms wait instead of 0, which would count as
        // expired.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break; // nobody signed in in time: the port closes
        if (::poll(watched.data(), watched.size(),
                   static_cast<int>(std::min<std::int64_t>(left.count(), 60'000))) < 0 &&
            errno != EINTR)
            break;
        // Looked at before the connections, so a stop wins over a request that arrived in the same
        // round.
        if (watched[0].revents) {
            finished = true;
            return;
        }
        // connections[i] belongs to watched[i + 2], so entries are only marked closed here and
        // removed after the loop.
        for (std::size_t i = 0; i < connections.size() && !answered; ++i) {
            if (!watched[i + 2].revents)
                continue;
            char buffer[4096];
            ssize_t received = ::recv(connections[i].fd.get(), buffer, sizeof buffer, 0);
            if (received < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (received <= 0) {
                connections[i].closed = true; // a spare connection the browser never used
                continue;
            }
            connections[i].head.append(buffer, static_cast<std::size_t>(received));
            if (!request_complete(connections[i].head))
                continue;
            if (request_path(connections[i].head) == callback_path) {
                answered = &connections[i];
                continue;
            }
            // Not the redirect: any local program may knock. It is turned away and the capture waits on.
            send_all(connections[i].fd.get(), not_found_response);
            connections[i].closed = true;
        }
        if (answered)
            break;
        std::erase_if(connections, [](const Connection& connection) { return connection.closed; });
        if (watched[1].revents & POLLIN) {
            int accepted = ::accept4(socket.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (accepted >= 0) {
                if (connections.size() >= max_connections)
                    connections.erase(connections.begin());
                connections.push_back({FileDescriptor(accepted), {}});
            }
        }
    }
    if (!answered) {
        socket.reset();
        listening = false;
        // Set last: reap_finished joins a finished thread while holding m_mutex, so nothing slow
        // may follow.
        finished = true;
        return;
    }

    socket.reset(); // one URL per listener: later requests find nobody here
    // Cleared before the page is sent, so once the browser has its page, cancel returns false for
    // this port.
    listening = false;
    // Blocking again, with each send limited to five seconds: a page larger than the socket buffer
    // can go out whole, yet a browser that stops reading cannot hold the thread for ever.
    int fd = answered->fd.get();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    send_all(fd, page_response(page));
    ::shutdown(fd, SHUT_WR);
    // Made even when the page could not be sent whole. A report must not call cancel for its own
    // port, as the thread would then join itself.
    report(port, read_request_url(answered->head, port));

    // Let the browser close first, so unread bytes of its request do not reset the connection
    // before it has shown the page.
    pollfd closing[2]{{fd, POLLIN, 0}, {wake.get(), POLLIN, 0}};
    char rest[1024];
    while (::poll(closing, 2, 1000) > 0 && !closing[1].revents && ::recv(fd, rest, sizeof rest, 0) > 0) {
    }
    finished = true;
}

LoopbackCapture::LoopbackCapture(Report report, std::chrono::milliseconds lifetime)
    : m_report(std::move(report)), m_lifetime(lifetime) {}

// The map is emptied under the lock but the threads are joined outside it, so a report still
// running can take the mutex. The joins are required, as destroying a joinable std::thread ends
// the process.
LoopbackCapture::~LoopbackCapture() {
    std::map<int, std::unique_ptr<Listener>> listeners;
    {
        std::lock_guard lock(m_mutex);
        listeners.swap(m_listeners);
    }
    for (auto& [port, listener] : listeners) {
        listener->stop();
        listener->thread.join();
    }
}

int LoopbackCapture::start(std::string response_page, std::string callback_path) {
    auto listener = std::make_unique<Listener>();
    listener->page = std::move(response_page);
    listener->callback_path = std::move(callback_path);
    listener->deadline = std::chrono::steady_clock::now() + m_lifetime;
    // Non-blocking, so accept4 cannot hang when a client leaves between poll and accept;
    // close-on-exec, so a program started by this process does not keep the port open.
    listener->socket.reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    listener->wake.reset(::eventfd(0, EFD_CLOEXEC));
    if (listener->socket.get() < 0 || listener->wake.get() < 0)
        throw Failure(system_error("Could not open a loopback listener"));

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // Port 0 lets the system choose, and getsockname reads the choice back. Connections queue from
    // listen onward, so the port is usable before the thread runs.
    if (::bind(listener->socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
        ::listen(listener->socket.get(), 16) < 0 ||
        ::getsockname(listener->socket.get(), reinterpret_cast<sockaddr*>(&address), &length) < 0)
        throw Failure(system_error("Could not listen on 127.0.0.1"));
    listener->port = ntohs(address.sin_port);

    std::lock_guard lock(m_mutex);
    reap_finished();
    int port = listener->port;
    Listener& started = *listener;
    m_listeners[port] = std::move(listener);
    // Started under the lock, so cancel cannot find the entry before its thread is set. Several
    // listeners may call m_report at the same time.
    started.thread = std::thread([&started, this] { started.serve(m_report); });
    return port;
}

bool LoopbackCapture::cancel(int port) {
    std::unique_ptr<Listener> listener;
    {
        std::lock_guard lock(m_mutex);
        reap_finished();
        auto found = m_listeners.find(port);
        if (found == m_listeners.end())
            return false;
        // Taken out of the map so that the join, which may wait for a page being sent, does not
        // hold up other callers.
        listener = std::move(found->second);
        m_listeners.erase(found);
    }
    // False for a listener that has answered or expired but has not been reaped yet.
    bool was_listening = listener->listening;
    listener->stop();
    listener->thread.join();
    return was_listening;
}

// The caller holds m_mutex. A listener still waiting, answering or draining is left alone.
void LoopbackCapture::reap_finished() {
    for (auto it = m_listeners.begin(); it != m_listeners.end();) {
        if (!it->second->finished) {
            ++it;
            continue;
        }
        it->second->thread.join();
        it = m_listeners.erase(it);
    }
}

} // namespace brindle
