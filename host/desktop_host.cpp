#include "host/desktop_host.h"

#include "core/base/failure.h"
#include "host/app_menu.h"
#include "host/download_saver.h"
#include "host/gobject_ptr.h"
#include "host/host_bridge.h"
#include "host/page_printer.h"
#include "host/test_driver.h"
#include "host/url_opener.h"
#include "host/window_icon.h"

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <glib-unix.h>
#include <iostream>
#include <webkit2/webkit2.h>

namespace brindle {

namespace {

constexpr const char* application_id = "com.vantorell.quessly.brindle";
constexpr int initial_width = 1200;
constexpr int initial_height = 800;
constexpr int minimum_width = 800;
constexpr int minimum_height = 600;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// "http://127.0.0.1:PORT" from "http://127.0.0.1:PORT/?token=…".
std::string origin_of(const std::string& address) {
    auto path = address.find('/', address.find("//") + 2);
    return address.substr(0, path);
}

GObjectPtr<GdkPixbuf> window_icon() {
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    auto png = window_icon_png();
    gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr);
    gdk_pixbuf_loader_close(loader.get(), nullptr);
    return retain(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}

} // namespace

bool display_available() {
    return !environment("WAYLAND_DISPLAY").empty() || !environment("DISPLAY").empty();
}

// The main window and what lives as long as it does. Torn down in reverse order, the web view last.
struct DesktopHost::Window {
    Window(const std::string& address, Observable<WindowVisibility>& visibility);
    ~Window();

    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer self);
    static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);

    std::string origin;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    std::unique_ptr<PagePrinter> printer;
    std::unique_ptr<DownloadSaver> downloads;
    std::unique_ptr<HostBridge> bridge;
    std::unique_ptr<TestDriver> driver;
};

DesktopHost::Window::Window(const std::string& address, Observable<WindowVisibility>& visibility)
    : origin(origin_of(address)) {
    note_startup_stage("server");
    // Nothing of the page is kept on disk: the port, and so the origin, is new at every launch.
    GObjectPtr<WebKitWebContext> context(webkit_web_context_new_ephemeral());
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    // The interface is forms and lists: drawing it on the CPU is quick, saves the GPU process's memory
    // and start-up (about 90 MB and a few hundred milliseconds) and avoids blank windows on drivers
    // WebKit's GPU path does not get on with.
    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                        "user-content-manager", content.get(), "settings", settings.get(),
                                        nullptr));

    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* frame = GTK_WINDOW(window);
    gtk_window_set_title(frame, "Brindle");
    gtk_window_set_default_size(frame, initial_width, initial_height);
    GdkGeometry minimum{};
    minimum.min_width = minimum_width;
    minimum.min_height = minimum_height;
    gtk_window_set_geometry_hints(frame, nullptr, &minimum, GDK_HINT_MIN_SIZE);

    std::optional<std::filesystem::path> pdf_file;
    if (auto file = environment("BRINDLE_PRINT_TO_PDF"); !file.empty())
        pdf_file = file;
    printer = std::make_unique<PagePrinter>(frame, view, pdf_file);
    std::optional<std::filesystem::path> download_folder;
    if (auto folder = environment("BRINDLE_DOWNLOAD_DIR"); !folder.empty())
        download_folder = folder;
    downloads = std::make_unique<DownloadSaver>(frame, view, download_folder);
    bridge = std::make_unique<HostBridge>(frame, view, origin, *printer, *downloads);
    if (!environment("BRINDLE_TEST_DRIVER").empty())
        driver = std::make_unique<TestDriver>(view);

    watch_visibility(window, visibility);
    // Closing the window ends the event loop; the window is destroyed after it, in order.
    g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) {
                         gtk_main_quit();
                         return TRUE;
                     }),
                     nullptr);
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), this);
    g_signal_connect(view, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView* crashed, WebKitWebProcessTerminationReason, gpointer) {
                         webkit_web_view_reload(crashed);
                     }),
                     nullptr);

    // Asked for as soon as the bridge is in place: the web process starts while the rest is built.
    webkit_web_view_load_uri(view, address.c_str());

    auto icon = window_icon();
    gtk_window_set_icon(frame, icon.get());
    gtk_window_set_default_icon(icon.get());
    GtkWidget* layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(layout), standard_menu_bar(frame, view), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(layout), GTK_WIDGET(view), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), layout);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(GTK_WIDGET(view));
    note_startup_stage("window");
}

DesktopHost::Window::~Window() {
    g_signal_handlers_disconnect_by_data(view, this);
    driver.reset();
    bridge.reset();
    downloads.reset();
    printer.reset();
    gtk_widget_destroy(window);
}

// The view shows Brindle's own pages only. A link elsewhere goes to the system's browser (or mail,
// or phone) program when it is one the page could open itself, and nowhere otherwise.
gboolean DesktopHost::Window::decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                            WebKitPolicyDecisionType type, gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* self = static_cast<Window*>(data);
    auto* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    bool own_page = uri.starts_with(self->origin + "/") || uri == self->origin;
    bool inline_document = uri.starts_with("about:") || uri.starts_with("blob:") || uri.starts_with("data:");
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && (own_page || inline_document))
        return FALSE;
    webkit_policy_decision_ignore(decision);
    if (!own_page && is_openable_url(uri))
        open_url(GTK_WINDOW(self->window), uri, [](const std::string& error) {
            if (!error.empty())
                std::cerr << error << std::endl;
        });
    return TRUE;
}

void DesktopHost::Window::load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<Window*>(data);
    if (event == WEBKIT_LOAD_COMMITTED) {
        self->bridge->forget_listeners();
        note_startup_stage("committed");
    }
    if (event == WEBKIT_LOAD_FINISHED && self->driver) {
        note_startup_stage("loaded");
        self->driver->page_loaded();
    }
}

DesktopHost::DesktopHost() {
    g_set_prgname(application_id);
    g_set_application_name("Brindle");
    if (!gtk_init_check(nullptr, nullptr)) {
        std::string display = environment("WAYLAND_DISPLAY");
        if (display.empty())
            display = environment("DISPLAY");
        throw Failure("Brindle could not open its window: the display \"" + display +
                      "\" cannot be reached. Run \"brindle serve\" to use Brindle in a browser instead.");
    }
    // Start-up set the locale from the environment; numbers stay in the classic notation whatever it is.
    std::setlocale(LC_NUMERIC, "C");
    // After start-up, which would set the class from the program name (WM_CLASS on X11).
    gdk_set_program_class("Brindle");
    note_startup_stage("toolkit");
}

DesktopHost::~DesktopHost() = default;

void DesktopHost::run(const std::string& address) {
    Window window(address, m_visibility);
    auto quit = +[](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_CONTINUE;
    };
    guint stop_signals[] = {g_unix_signal_add(SIGINT, quit, nullptr),
                            g_unix_signal_add(SIGTERM, quit, nullptr),
                            g_unix_signal_add(SIGHUP, quit, nullptr)};
    gtk_main();
    for (guint source : stop_signals)
        g_source_remove(source);
}

Observable<WindowVisibility>& DesktopHost::visibility() {
    return m_visibility;
}

} // namespace brindle
