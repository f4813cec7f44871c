/*
 * Feeds JavaScript from standard input to the page and reports the outcomes. Lines read by the
 * input watch go into a queue, and run_next() starts the first one when the page has loaded and no
 * other is running. It is called after each event that can make this true: the page load, a line
 * read and a finished run. A separate helper prints start-up times under the same environment
 * variable.
 */
#include "host/test_driver.h"

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <nlohmann/json.hpp>
#include <unistd.h>
#include <webkit2/webkit2.h>

namespace brindle {

namespace {

void write_result(const nlohmann::json& result) {
    std::cout << "brindle-test-driver: " << result.dump() << std::endl;
}

} // namespace

void note_startup_stage(const char* stage) {
    // The variable is read once, at the first call. Unset and empty both mean off; other text,
    // even "0", means on.
    static const bool enabled = [] {
        const char* driver = std::getenv("BRINDLE_TEST_DRIVER");
        return driver && *driver;
    }();
    if (!enabled)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char seconds[32];
    // 12 s and 345600000 ns give "12.3456". to_chars adds no closing zero, so the text's length
    // comes from the returned end pointer.
    auto end = std::to_chars(seconds, seconds + sizeof seconds, now.tv_sec + now.tv_nsec / 1e9,
                             std::chars_format::fixed, 4)
                   .ptr;
    std::cout << "brindle-startup: " << stage << ' ' << std::string_view(seconds, end - seconds) << std::endl;
}

TestDriver::TestDriver(WebKitWebView* view)
    : m_view(view), m_input(g_io_channel_unix_new(STDIN_FILENO)), m_cancellable(g_cancellable_new()) {
    m_watch = g_io_add_watch(m_input, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), on_input, this);
}

TestDriver::~TestDriver() {
    // A run still in progress then ends with the cancelled error, which its callback checks for
    // before it touches this object.
    g_cancellable_cancel(m_cancellable.get());
    if (m_watch)
        g_source_remove(m_watch);
    g_io_channel_unref(m_input);
}

void TestDriver::page_loaded() {
    m_loaded = true;
    run_next();
}

gboolean TestDriver::on_input(GIOChannel* channel, GIOCondition, gpointer data) {
    auto* self = static_cast<TestDriver*>(data);
    gchar* line = nullptr;
    gsize length = 0;
    GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
    GCharPtr owned(line);
    if (status == G_IO_STATUS_NORMAL && line) {
        std::string body(line, length);
        // The line comes with its ending, so "return 1;\r\n" is queued as "return 1;" and a blank
        // line not at all.
        while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
            body.pop_back();
        if (!body.empty())
            self->m_pending.push_back(std::move(body));
        self->run_next();
    }
    if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
        // Returning G_SOURCE_REMOVE destroys the watch, so its id is cleared to keep the
        // destructor from removing it again. Bodies already queued still run.
        self->m_watch = 0;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

void TestDriver::run_next() {
    if (!m_loaded || m_running || m_pending.empty())
        return;
    m_running = true;
    std::string body = std::move(m_pending.front());
    m_pending.pop_front();
    webkit_web_view_call_async_javascript_function(
        m_view, body.c_str(), -1, nullptr, nullptr, nullptr, m_cancellable.get(),
        +[](GObject* view, GAsyncResult* result, gpointer data) {
            ErrorSlot error;
            GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(view), result, error.out()));
            // Must come before any use of data: after a cancel the driver may already be
            // destroyed.
            if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
                return;
            if (!value) {
                write_result({{"error", error.message()}});
            } else {
                // undefined has no JSON form, so a body that returns nothing is reported as
                // {"value": null}.
                GCharPtr json(jsc_value_is_undefined(value.get()) ? nullptr
                                                                  : jsc_value_to_json(value.get(), 0));
                write_result({{"value", json ? nlohmann::json::parse(json.get()) : nlohmann::json()}});
            }
            auto* self = static_cast<TestDriver*>(data);
            self->m_running = false;
            self->run_next();
        },
        this);
}

} // namespace brindle
