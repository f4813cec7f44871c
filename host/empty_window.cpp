// brindle_empty_window: a bare WebKitGTK window that loads a one-line page, the yardstick that
// bench/host_startup measures Brindle's window against. Its web view is set up as Brindle's is (an
// ephemeral context, drawing on the CPU) and it takes the same test driver, so the two differ only in
// what Brindle adds: its menus, bridge, server, store and interface.

#include "host/test_driver.h"

#include <csignal>
#include <glib-unix.h>
#include <webkit2/webkit2.h>

namespace {

constexpr const char* one_line_page = "<!doctype html><main><h1>Empty</h1></main>";

} // namespace

int main() {
    if (!gtk_init_check(nullptr, nullptr))
        return 1;
    brindle::note_startup_stage("toolkit");

    brindle::GObjectPtr<WebKitWebContext> context(webkit_web_context_new_ephemeral());
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    brindle::GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "settings",
                                              settings.get(), nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

    std::unique_ptr<brindle::TestDriver> driver;
    if (const char* on = std::getenv("BRINDLE_TEST_DRIVER"); on && *on)
        driver = std::make_unique<brindle::TestDriver>(view);
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                         if (event == WEBKIT_LOAD_COMMITTED)
                             brindle::note_startup_stage("committed");
                         if (event != WEBKIT_LOAD_FINISHED)
                             return;
                         brindle::note_startup_stage("loaded");
                         if (auto* test_driver = static_cast<brindle::TestDriver*>(data))
                             test_driver->page_loaded();
                     }),
                     driver.get());
    g_signal_connect(window, "delete-event", G_CALLBACK(gtk_main_quit), nullptr);
    auto quit = +[](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_CONTINUE;
    };
    g_unix_signal_add(SIGINT, quit, nullptr);
    g_unix_signal_add(SIGTERM, quit, nullptr);

    webkit_web_view_load_html(view, one_line_page, nullptr);
    gtk_widget_show_all(window);
    brindle::note_startup_stage("window");
    gtk_main();
    driver.reset();
    gtk_widget_destroy(window);
    return 0;
}
