/*
 * Carries calls from the web page to the host and events back to the page. A script message enters
 * through on_message, which wraps WebKit's reply in a Reply; dispatch then checks the page's
 * address, parses the JSON and looks the name up in the commands table. A command either answers
 * at once or moves the Reply into a callback that answers later. In the other direction, loopback
 * threads post their result to the main loop, where emit runs a script for each listener
 * registered for that event. The listener table is touched on the main loop only, so it has no
 * lock.
 */
#include "host/host_bridge.h"

#include "core/base/failure.h"
#include "host/bridge_script.h"
#include "host/url_opener.h"

#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

namespace brindle {

namespace {

// The same name stands as the detail in the "script-message-with-reply-received::brindle" signal,
// so the two must change together or no call arrives.
constexpr const char* channel = "brindle";

// Runs `task` on the main thread's event loop; safe to call from any thread.
void post_to_main_loop(std::function<void()> task) {
    // The function is copied to the heap because the caller has returned by the time the loop runs
    // it; GLib's destroy callback deletes it. The priority is raised from the usual idle level so
    // that redrawing does not hold the task back.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer data) {
            (*static_cast<std::function<void()>*>(data))();
            // Removing the source makes the task run once and triggers the deletion.
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// A missing argument and one of another type both give nullopt, so callers need a single check.
std::optional<std::string> text_argument(const Json& args, const char* name) {
    auto found = args.find(name);
    if (found == args.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// Takes JSON integers only: 5 passes, while 5.5 and "5" give nullopt.
std::optional<long> number_argument(const Json& args, const char* name) {
    auto found = args.find(name);
    if (found == args.end() || !found->is_number_integer())
        return std::nullopt;
    return found->get<long>();
}

} // namespace

// The answer to one call of the page; answered once, by whichever part finishes the command.
class HostBridge::Reply {
  public:
    // Both objects are only borrowed from the signal, so it takes references of its own; a command
    // may answer long after on_message has returned.
    Reply(WebKitScriptMessageReply* reply, JSCContext* context)
        : m_reply(webkit_script_message_reply_ref(reply)), m_context(retain(context)) {}
    // The source is left with a null reply, which keeps its destructor from answering a call that
    // now belongs to the new object.
    Reply(Reply&& other) noexcept
        : m_reply(std::exchange(other.m_reply, nullptr)), m_context(std::move(other.m_context)) {}
    Reply& operator=(Reply&&) = delete;
    // The page waits on a promise, so a Reply dropped unanswered, for instance with a callback
    // that never ran, still settles it with an error.
    ~Reply() {
        if (m_reply)
            error("The host did not answer.");
    }

    void value(const Json& value) {
        GObjectPtr<JSCValue> result(jsc_value_new_from_json(m_context.get(), value.dump().c_str()));
        webkit_script_message_reply_return_value(m_reply, result.get());
        release();
    }
    // The page's promise resolves to undefined, for commands that have no result.
    void nothing() {
        GObjectPtr<JSCValue> result(jsc_value_new_undefined(m_context.get()));
        webkit_script_message_reply_return_value(m_reply, result.get());
        release();
    }
    void error(const std::string& message) {
        webkit_script_message_reply_return_error_message(m_reply, message.c_str());
        release();
    }

  private:
    // Clearing the pointer marks the call as answered. The answering methods do not test it, so
    // none of them may be called after another.
    void release() {
        webkit_script_message_reply_unref(m_reply);
        m_reply = nullptr;
    }

    WebKitScriptMessageReply* m_reply;
    GObjectPtr<JSCContext> m_context;
};

// Every command the page may call. Anything else is refused.
const std::map<std::string, HostBridge::Command, std::less<>> HostBridge::commands{
    {"print_page", &HostBridge::print_page}, {"open_url", &HostBridge::open_url},
    {"start", &HostBridge::start_capture},   {"cancel", &HostBridge::cancel_capture},
    {"listen", &HostBridge::listen},         {"unlisten", &HostBridge::unlisten},
    {"choose_download_folder", &HostBridge::choose_download_folder},
};

// The callback given to m_capture runs on a listener's thread, so it touches no member and only
// posts to the main loop. It holds a weak pointer to m_self, which is declared before m_capture
// and therefore already built here. A task that runs after the bridge has gone fails to lock it
// and does nothing.
HostBridge::HostBridge(GtkWindow* window, WebKitWebView* view, std::string origin, PagePrinter& printer,
                       DownloadSaver& downloads)
    : m_window(window), m_view(view), m_content(retain(webkit_web_view_get_user_content_manager(view))),
      m_origin(std::move(origin)), m_printer(printer), m_downloads(downloads),
      m_self(std::make_shared<HostBridge*>(this)),
      m_capture([self = std::weak_ptr<HostBridge*>(m_self)](int, const CapturedRequest& captured) {
          // Copies the captured request, since the reference ends with the report call on the
          // other thread.
          post_to_main_loop([self, captured] {
              auto bridge = self.lock();
              if (!bridge)
                  return;
              bool valid = captured.kind == CapturedRequest::Kind::url;
              (*bridge)->emit(valid ? "oauth://url" : "oauth://invalid-url", captured.text);
          });
      }) {
    // Patterns name no port; the navigation policy and the check in dispatch keep to the port.
    std::string pages = "http://127.0.0.1/*";
    // WebKit reads this list up to the null entry.
    const char* allow_list[] = {pages.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(bridge_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    // The manager keeps its own reference to the script, so the one from the constructor is given
    // back.
    webkit_user_content_manager_add_script(m_content.get(), script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_with_reply(m_content.get(), channel, nullptr);
    g_signal_connect(m_content.get(), "script-message-with-reply-received::brindle", G_CALLBACK(on_message),
                     this);
}

// The view can keep the content manager alive after the bridge, so the signal has to be cut here
// or a later message would call on_message with a dangling pointer.
HostBridge::~HostBridge() {
    g_signal_handlers_disconnect_by_data(m_content.get(), this);
    webkit_user_content_manager_unregister_script_message_handler(m_content.get(), channel);
}

gboolean HostBridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                gpointer self) {
    // Lives on the stack: a command that finishes later must move it out before returning, or its
    // destructor answers with an error.
    Reply answer(reply, jsc_value_get_context(message));
    static_cast<HostBridge*>(self)->dispatch(message, answer);
    return TRUE;
}

void HostBridge::dispatch(JSCValue* message, Reply& reply) {
    // The bridge serves Brindle's own pages only, whatever else the view might be made to show.
    const char* page = webkit_web_view_get_uri(m_view);
    if (!page || !std::string_view(page).starts_with(m_origin + "/"))
        return reply.error("Brindle's host takes commands only from its own pages.");

    GCharPtr text(jsc_value_to_json(message, 0));
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and is refused by the next check.
    Json call = Json::parse(text ? text.get() : "", nullptr, false);
    if (!call.is_object() || !call.contains("command") || !call["command"].is_string())
        return reply.error("A host command needs a name.");
    const auto& name = call["command"].get_ref<const std::string&>();
    // Commands without arguments may leave args out or send null; both become an empty object, so
    // handlers can search args without checking its type.
    Json args = call.value("args", Json::object());
    if (!args.is_object())
        args = Json::object();

    auto command = commands.find(name);
    if (command == commands.end())
        return reply.error("Command " + name + " not found");
    (this->*(command->second))(args, reply);
}

void HostBridge::print_page(const Json&, Reply& reply) {
    // The answer says that printing was queued, not that it has finished.
    m_printer.queue();
    reply.nothing();
}

void HostBridge::open_url(const Json& args, Reply& reply) {
    auto url = text_argument(args, "url");
    if (!url)
        return reply.error("open_url needs the url to open.");
    // An absent or null "with" is accepted; naming a program is refused before the link itself is
    // looked at.
    if (args.contains("with") && !args["with"].is_null())
        return reply.error("Brindle opens links with the system's default program only.");
    if (!is_openable_url(*url))
        return reply.error("Brindle opens only mailto, tel, http and https links, not " + *url);
    // std::function needs a callable that can be copied and Reply can only be moved, so the
    // callback shares it through a pointer. From here on `reply` is empty and must not be used.
    auto pending = std::make_shared<Reply>(std::move(reply));
    brindle::open_url(m_window, *url, [pending](const std::string& error) {
        if (error.empty())
            pending->nothing();
        else
            pending->error(error);
    });
}

void HostBridge::start_capture(const Json& args, Reply& reply) {
    auto config = args.find("config");
    if (config == args.end() || !config->is_object() || !text_argument(*config, "response"))
        return reply.error("start needs config.response, the page to show the browser.");
    // The page receives the port number, which it needs for the redirect address and for cancel. A
    // Failure becomes an error answer rather than an exception passing through GLib's C code.
    try {
        reply.value(m_capture.start((*config)["response"].get<std::string>()));
    } catch (const Failure& failure) {
        reply.error(failure.what());
    }
}

void HostBridge::cancel_capture(const Json& args, Reply& reply) {
    auto port = number_argument(args, "port");
    if (!port)
        return reply.error("cancel needs the port of the capture.");
    if (!m_capture.cancel(static_cast<int>(*port)))
        return reply.error("No loopback capture is listening on port " + std::to_string(*port) + ".");
    reply.nothing();
}

void HostBridge::listen(const Json& args, Reply& reply) {
    auto event = text_argument(args, "event");
    auto handler = number_argument(args, "handler");
    if (!event || !handler)
        return reply.error("listen needs an event name and a handler.");
    // Ids start at 1 and the counter is not reset by forget_listeners, so an id kept from an old
    // document cannot remove a new document's listener.
    long id = ++m_last_listener;
    m_listeners[id] = Listener{*event, *handler};
    reply.value(id);
}

void HostBridge::unlisten(const Json& args, Reply& reply) {
    auto id = number_argument(args, "eventId");
    if (!id)
        return reply.error("unlisten needs the listener's eventId.");
    // Erasing an unknown id does nothing, so removing a listener twice is still answered as a
    // success.
    m_listeners.erase(*id);
    reply.nothing();
}

void HostBridge::choose_download_folder(const Json& args, Reply& reply) {
    auto names = args.find("names");
    if (names == args.end() || !names->is_array() || names->empty() || names->size() > 16)
        return reply.error("choose_download_folder needs the names of the files to save (1 to 16).");
    std::vector<std::string> files;
    // Every name is checked before the Reply is moved, so a wrong one can still be refused here.
    for (const auto& name : *names) {
        if (!name.is_string())
            return reply.error("choose_download_folder takes file names as texts.");
        files.push_back(name.get<std::string>());
    }
    auto pending = std::make_shared<Reply>(std::move(reply));
    m_downloads.choose_folder(std::move(files), [pending](bool chosen) { pending->value(chosen); });
}

void HostBridge::emit(const std::string& event, const Json& payload) {
    // The evaluation is asynchronous: a callback that calls listen or unlisten cannot change the
    // map during this loop.
    for (const auto& [id, listener] : m_listeners) {
        if (listener.event != event)
            continue;
        Json message{{"event", event}, {"id", id}, {"payload", payload}};
        // JSON doubles as a JavaScript literal, so quotes in the payload stay escaped. Handler 7
        // with id 1 gives deliver(7, {"event":...,"id":1,"payload":...}).
        std::string script = "window.__BRINDLE_HOST__.deliver(" + std::to_string(listener.handler) + ", " +
                             message.dump() + ");";
        webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
    }
}

void HostBridge::forget_listeners() {
    m_listeners.clear();
}

} // namespace brindle
