#pragma once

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
// loopback redirect). Each listener answers the first complete request with its page, reports
// what was requested, and closes. Each runs on a thread of its own; the report is made from it.
class LoopbackCapture {
  public:
    using Report = std::function<void(int port, const CapturedRequest&)>;

    explicit LoopbackCapture(Report report);
    // Stops every listener still open and waits for their threads; nothing is reported for them.
    ~LoopbackCapture();
    LoopbackCapture(const LoopbackCapture&) = delete;
    LoopbackCapture& operator=(const LoopbackCapture&) = delete;

    // Listens on a port the system picks and answers it at once. Throws Failure if it cannot listen.
    int start(std::string response_page);
    // Stops the listener on the port without a report. False when none is listening there.
    bool cancel(int port);

  private:
    struct Listener;
    void reap_finished();

    Report m_report;
    std::mutex m_mutex;
    std::map<int, std::unique_ptr<Listener>> m_listeners;
};

// The URL a loopback listener reports for an HTTP request head (request line and headers).
CapturedRequest read_request_url(std::string_view request_head, int port);

} // namespace brindle
