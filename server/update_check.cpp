/*
 * Fetches a JSON document from one address and, when it names a version newer than the running
 * one, stores a notice and tells the listener. The waiting for the network happens on a thread
 * that start() makes; the scheduler's timer just sets m_wanted and wakes it. A fetch runs with
 * m_mutex released, and one that fails leaves m_notice as it was. The scheduler must still exist
 * when stop() cancels the timer through the kept pointer.
 */
#include "server/update_check.h"

#include "core/base/failure.h"
#include "core/base/version.h"
#include "core/google/http_transport.h"
#include "core/store/value.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

#ifndef BRINDLE_UPDATE_URL
#define BRINDLE_UPDATE_URL ""
#endif

namespace brindle {

namespace {

constexpr int most_redirects = 5;

// Folds only `text`, so `prefix` must be given in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t at = 0; at < prefix.size(); ++at)
        if (std::tolower(static_cast<unsigned char>(text[at])) != prefix[at])
            return false;
    return true;
}

// Where a redirect from `from` leads, when it may be followed: to https only, so that an answer
// announcing a version never comes over a connection anyone on the way could change.
std::optional<std::string> redirect_target(const std::string& from, const std::string& location) {
    if (starts_with_ignoring_case(location, "https://"))
        return location;
    // Refuses "//host/x", which names a host of its own, and "new.json", which has no leading
    // slash. A path on a plain http `from` is refused too, as it would stay on http.
    if (!location.starts_with('/') || location.starts_with("//") ||
        !starts_with_ignoring_case(from, "https://"))
        return std::nullopt;
    std::size_t path = from.find('/', std::string_view("https://").size());
    return from.substr(0, path) + location;
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The page is opened in a browser, so only a web address is kept.
std::string page_address(const Json& document) {
    auto url = document.find("url");
    if (url == document.end() || !url->is_string())
        return "";
    auto text = url->get<std::string>();
    if (starts_with_ignoring_case(text, "https://") || starts_with_ignoring_case(text, "http://"))
        return text;
    return "";
}

} // namespace

std::string configured_update_address() {
    if (const char* address = std::getenv("BRINDLE_UPDATE_URL"))
        return address;
    return BRINDLE_UPDATE_URL;
}

UpdateCheck::UpdateCheck(Options options, Ticker& ticker, Listener listener)
    : m_options(std::move(options)), m_ticker(ticker), m_listener(std::move(listener)) {}

UpdateCheck::~UpdateCheck() {
    stop();
}

void UpdateCheck::start(Scheduler& scheduler) {
    // m_stopping is never cleared, so a stopped check cannot be started again.
    if (!enabled() || m_thread.joinable() || m_stopping)
        return;
    m_sleeper = m_ticker.sleeper();
    // Set, like the sleeper, before the thread that uses it exists; the first check then needs no
    // timer.
    m_wanted = true;
    m_thread = std::thread([this] { run(); });
    m_scheduler = &scheduler;
    m_timer = scheduler.every(interval, [this] { want_check(); });
}

void UpdateCheck::stop() {
    if (m_scheduler) {
        m_scheduler->cancel(m_timer);
        m_scheduler = nullptr;
    }
    {
        // The lock keeps run() from missing the flag between its test and its sleep. The flag is
        // atomic as well because `cancelled` reads it during a fetch without the lock.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        if (m_sleeper)
            m_sleeper->wake();
    }
    if (m_thread.joinable())
        m_thread.join();
}

std::optional<UpdateNotice> UpdateCheck::notice() const {
    std::lock_guard lock(m_mutex);
    return m_notice;
}

void UpdateCheck::want_check() {
    std::lock_guard lock(m_mutex);
    m_wanted = true;
    if (m_sleeper)
        m_sleeper->wake();
}

void UpdateCheck::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (!m_wanted && !m_stopping)
            m_sleeper->sleep(lock, std::nullopt);
        if (m_stopping)
            break;
        // Cleared before the fetch, so a want_check() that comes during it leads to another round.
        m_wanted = false;
        lock.unlock();
        check();
        lock.lock();
    }
    // The ticker must not wait for a thread that has ended.
    m_sleeper.reset();
}

void UpdateCheck::check() {
    std::string body;
    HttpRequest request;
    request.url = m_options.address;
    // Nothing that tells one installation from another; the server is asked to revalidate any copy.
    request.headers = {{"User-Agent", "Brindle/" + m_options.current_version},
                       {"Accept", "application/json"},
                       {"Cache-Control", "no-cache"}};
    request.answer_consumer = [&body](std::string_view part) {
        // Tested before appending, so `body` never passes 65536 bytes: with 65000 held, a part of
        // 600 throws.
        if (body.size() + part.size() > largest_answer)
            throw Failure("The update document is too large.");
        body.append(part);
    };
    request.cancelled = [this] { return m_stopping.load(); };
    request.timeout = std::chrono::seconds(60);
    HttpResponse response;
    try {
        for (int redirects = 0;; ++redirects) {
            body.clear();
            response = m_options.transport->send(request);
            if (!is_redirect(response.status))
                break;
            auto location = response.header("Location");
            auto next = location ? redirect_target(request.url, *location) : std::nullopt;
            // Five redirects are followed, so at most six requests are sent; a sixth redirect ends
            // the check.
            if (!next || redirects == most_redirects)
                return;
            request.url = *next;
        }
    } catch (...) {
        return; // offline, refused, too large, cancelled: the next check tries again
    }
    if (!response.ok())
        return;
    // With false, malformed text gives a discarded value instead of an exception, which out here
    // would leave the thread's function and end the program.
    Json document = Json::parse(body, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return;
    auto version = document.find("version");
    if (version == document.end() || !version->is_string())
        return;
    UpdateNotice found{version->get<std::string>(), page_address(document)};
    // Compared with the running version, not the stored notice: under 1.6.0, an announced 1.8.0
    // that goes back to 1.7.0 replaces the notice.
    if (!is_newer_version(found.version, m_options.current_version))
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_notice == found)
            return;
        m_notice = found;
    }
    // Called with the lock released, so the listener may call notice().
    m_listener(found);
}

} // namespace brindle
