#pragma once

#include "host/download_saver.h"
#include "host/gobject_ptr.h"
#include "host/loopback_capture.h"
#include "host/page_printer.h"

#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;
typedef struct _JSCValue JSCValue;

namespace brindle {

using Json = nlohmann::json;

// The page's way into the host. A user script defines window.__BRINDLE_HOST__ before the page runs
// (see host/README.md); its calls arrive here as script messages with a reply, one per command.
class HostBridge {
  public:
    // `origin` is the server's ("http://127.0.0.1:PORT"); only its pages get the bridge.
    HostBridge(GtkWindow* window, WebKitWebView* view, std::string origin, PagePrinter& printer,
               DownloadSaver& downloads);
    ~HostBridge();
    HostBridge(const HostBridge&) = delete;
    HostBridge& operator=(const HostBridge&) = delete;

    // Hands `payload` to every callback the page registered for `event`.
    void emit(const std::string& event, const Json& payload);
    // A new document replaced the page: its listeners went with the old one.
    void forget_listeners();

  private:
    class Reply;
    using Command = void (HostBridge::*)(const Json& args, Reply& reply);

    static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer self);
    void dispatch(JSCValue* message, Reply& reply);

    void print_page(const Json& args, Reply& reply);
    void open_url(const Json& args, Reply& reply);
    void start_capture(const Json& args, Reply& reply);
    void cancel_capture(const Json& args, Reply& reply);
    void listen(const Json& args, Reply& reply);
    void unlisten(const Json& args, Reply& reply);
    void choose_download_folder(const Json& args, Reply& reply);

    static const std::map<std::string, Command, std::less<>> commands;

    struct Listener {
        std::string event;
        long handler; // the page's callback, by the number the bridge script gave it
    };

    GtkWindow* m_window;
    WebKitWebView* m_view;
    GObjectPtr<WebKitUserContentManager> m_content;
    std::string m_origin;
    PagePrinter& m_printer;
    DownloadSaver& m_downloads;
    std::map<long, Listener> m_listeners;
    long m_last_listener = 0;
    // Lets work posted from other threads find out whether the bridge still exists.
    std::shared_ptr<HostBridge*> m_self;
    // Last, so its threads are stopped before anything they report to goes away.
    LoopbackCapture m_capture;
};

} // namespace brindle
