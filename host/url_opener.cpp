/*
 * Passes a link to the desktop's default application if its scheme is on a short list. open_url()
 * checks the scheme first and then launches asynchronously, so done is called before it returns
 * for a refused link, but later, from the event loop, for a launch.
 */
#include "host/url_opener.h"

#include "host/gobject_ptr.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <gtk/gtk.h>

namespace brindle {

bool is_openable_url(std::string_view url) {
    // Only the text before the first colon is compared, as a whole: "HTTPS:" matches after
    // lowering, "httpx:" does not.
    auto colon = url.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string scheme(url.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<std::string_view, 4> allowed{"mailto", "tel", "http", "https"};
    return std::find(allowed.begin(), allowed.end(), scheme) != allowed.end();
}

void open_url(GtkWindow* window, const std::string& url, std::function<void(const std::string& error)> done) {
    if (!is_openable_url(url)) {
        done("Brindle opens only mailto, tel, http and https links, not " + url);
        return;
    }
    GObjectPtr<GdkAppLaunchContext> context(
        gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(window))));
    // The C callback carries a single pointer, so done moves to the heap; the unique_ptr in the
    // callback frees it whether the launch succeeds or fails.
    auto* pending = new std::function<void(const std::string&)>(std::move(done));
    g_app_info_launch_default_for_uri_async(
        url.c_str(), G_APP_LAUNCH_CONTEXT(context.get()), nullptr,
        +[](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(const std::string&)>> report(
                static_cast<std::function<void(const std::string&)>*>(data));
            ErrorSlot error;
            if (g_app_info_launch_default_for_uri_finish(result, error.out()))
                (*report)({});
            else
                (*report)(std::string("The link could not be opened: ") + error.message());
        },
        pending);
}

} // namespace brindle
