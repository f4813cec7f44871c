#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace brindle {

// What one listener caught: the URL the browser asked for, or why that request was not a URL.
struct CapturedRequest {
    enum class Kind { url, invalid_url };
    Kind kind;
    std::string text; // the full URL, or the parse error
};

// One-shot HTTP listeners on 127.0.0.1 that catch a browser's redirect (the sign-in flow's
// loopback redirect). Each listener answers the first complete request for its callback path with its
// page, reports what was requested, and closes; a request for any other path (a favicon, another local
// program) is answered 404 and the listener keeps waiting. A listener nobody has answered within its
// lifetime (5 minutes) closes without a report. Each runs on a thread of its own; the report is made
// from it.
class LoopbackCapture {
  public:
    using Report = std::function<void(int port, const CapturedRequest&)>;

    static constexpr std::chrono::milliseconds default_lifetime = std::chrono::minutes(5);

    explicit LoopbackCapture(Report report, std::chrono::milliseconds lifetime = default_lifetime);
    // Stops every listener still open and waits for their threads; nothing is reported for them.
    ~LoopbackCapture();
    LoopbackCapture(const LoopbackCapture&) = delete;
    LoopbackCapture& operator=(const LoopbackCapture&) = delete;

    // Listens on a port the system picks and answers it at once; `callback_path` is the path of the
    // redirect address ("/" for "http://127.0.0.1:PORT"), its query aside. Throws Failure if it cannot
    // listen.
    int start(std::string response_page, std::string callback_path = "/");
    // Stops the listener on the port without a report. False when none is listening there.
    bool cancel(int port);

  private:
    struct Listener;
    void reap_finished();

    Report m_report;
    std::chrono::milliseconds m_lifetime;
    std::mutex m_mutex;
    std::map<int, std::unique_ptr<Listener>> m_listeners;
};

// The URL a loopback listener reports for an HTTP request head (request line and headers).
CapturedRequest read_request_url(std::string_view request_head, int port);
// The path of the request's target, without its query; empty when the head is no HTTP request.
std::string request_path(std::string_view request_head);

} // namespace brindle
