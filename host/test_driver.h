#pragma once

#include "host/gobject_ptr.h"

#include <deque>
#include <string>

typedef struct _GIOChannel GIOChannel;
typedef struct _GCancellable GCancellable;
typedef struct _WebKitWebView WebKitWebView;

namespace brindle {

// Lets tests and benchmarks drive the page (BRINDLE_TEST_DRIVER=1). Each line read from standard
// input is the body of an async JavaScript function, run in the page once it has first loaded,
// one at a time in the order read. Each result is written to standard output as one line:
//   brindle-test-driver: {"value": <the function's result as JSON>}
//   brindle-test-driver: {"error": "<the exception's message>"}
class TestDriver {
  public:
    explicit TestDriver(WebKitWebView* view);
    ~TestDriver();
    TestDriver(const TestDriver&) = delete;
    TestDriver& operator=(const TestDriver&) = delete;

    void page_loaded();

  private:
    static gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer self);
    void run_next();

    WebKitWebView* m_view;
    GIOChannel* m_input;
    unsigned m_watch = 0;
    GObjectPtr<GCancellable> m_cancellable;
    std::deque<std::string> m_pending;
    bool m_loaded = false;
    bool m_running = false;
};

// With the test driver on, writes "brindle-startup: STAGE SECONDS" to standard output: the moment a
// stage of the start-up ended, on the monotonic clock, for bench/host_startup. Does nothing otherwise.
void note_startup_stage(const char* stage);

} // namespace brindle
