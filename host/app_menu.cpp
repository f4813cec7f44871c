/*
 * Builds the main window's menu bar, each item tying a label to a function and to the window or
 * web view it acts on. Window items can also run from the accelerator group that standard_menu_bar
 * attaches to the window; editing items only display their keys, and choosing one sends WebKit an
 * editing command. The items keep plain pointers, so window and view must both outlive them.
 */
#include "host/app_menu.h"

#include "host/gobject_ptr.h"
#include "host/window_icon.h"

#include <utility>
#include <webkit2/webkit2.h>

namespace brindle {

namespace {

// A key of 0, which {} gives, means no shortcut; add_item then neither registers nor shows one.
struct Shortcut {
    guint key = 0;
    GdkModifierType modifiers = GdkModifierType(0);
};

enum class Binding {
    window,  // the window's accelerator group runs the item
    display, // only shown: the web view already handles the keys itself (editing)
};

GtkWidget* add_menu(GtkWidget* bar, const char* label) {
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(label);
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), item);
    return menu;
}

void add_separator(GtkWidget* menu) {
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
}

// Callers name Target explicitly because a lambda is not a function pointer until converted, so
// the compiler could not deduce the type from it.
template <typename Target>
void add_item(GtkWidget* menu, const char* label, Shortcut shortcut, Binding binding, void (*run)(Target*),
              Target* target, GtkAccelGroup* accelerators) {
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(label);
    using Action = std::pair<void (*)(Target*), Target*>;
    // The function and its target travel as one heap pair, since a signal handler gets a single
    // data pointer. GLib calls the second lambda when the handler is removed, at the latest with
    // the item, and that frees the pair.
    g_signal_connect_data(
        item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer action) {
            auto* bound = static_cast<Action*>(action);
            bound->first(bound->second);
        }),
        new Action(run, target), +[](gpointer action, GClosure*) { delete static_cast<Action*>(action); },
        GConnectFlags(0));
    if (shortcut.key && binding == Binding::window)
        gtk_widget_add_accelerator(item, "activate", accelerators, shortcut.key, shortcut.modifiers,
                                   GTK_ACCEL_VISIBLE);
    // Ctrl+C in the accelerator group would make the window run the item before the web view saw
    // the key, so here the text is set on the item's label and nothing is registered.
    if (shortcut.key && binding == Binding::display)
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(item))), shortcut.key,
                                  shortcut.modifiers);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
}

void show_about(GtkWindow* window) {
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    auto logo = about_logo_png();
    gdk_pixbuf_loader_write(loader.get(), logo.data(), logo.size(), nullptr);
    gdk_pixbuf_loader_close(loader.get(), nullptr);
    // The loader owns the pixbuf; the dialog takes its own reference, so the loader can go when
    // this function returns.
    gtk_show_about_dialog(window, "program-name", "Brindle", "version", BRINDLE_VERSION, "logo",
                          gdk_pixbuf_loader_get_pixbuf(loader.get()), "title", "About Brindle", nullptr);
}

// A window not yet realised has no GdkWindow and counts as having none of the states.
bool window_has_state(GtkWindow* window, GdkWindowState state) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    return surface && (gdk_window_get_state(surface) & state);
}

void edit(WebKitWebView* view, const char* command) {
    webkit_web_view_execute_editing_command(view, command);
}

} // namespace

GtkWidget* standard_menu_bar(GtkWindow* window, WebKitWebView* view) {
    GtkAccelGroup* accelerators = gtk_accel_group_new();
    gtk_window_add_accel_group(window, accelerators);
    // The window now holds its own reference, which keeps the pointer valid for the add_item calls
    // below.
    g_object_unref(accelerators);
    constexpr auto control = GDK_CONTROL_MASK;
    constexpr auto shift_control = GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK);

    GtkWidget* bar = gtk_menu_bar_new();

    GtkWidget* app = add_menu(bar, "_Brindle");
    add_item<GtkWindow>(app, "_About Brindle", {}, Binding::window, show_about, window, accelerators);
    add_separator(app);
    add_item<GtkWindow>(
        app, "_Quit", {GDK_KEY_q, control}, Binding::window, [](GtkWindow*) { gtk_main_quit(); }, window,
        accelerators);

    GtkWidget* editing = add_menu(bar, "_Edit");
    add_item<WebKitWebView>(
        editing, "_Undo", {GDK_KEY_z, control}, Binding::display,
        [](WebKitWebView* v) { edit(v, WEBKIT_EDITING_COMMAND_UNDO); }, view, accelerators);
    add_item<WebKitWebView>(
        editing, "_Redo", {GDK_KEY_z, shift_control}, Binding::display,
        [](WebKitWebView* v) { edit(v, WEBKIT_EDITING_COMMAND_REDO); }, view, accelerators);
    add_separator(editing);
    add_item<WebKitWebView>(
        editing, "Cu_t", {GDK_KEY_x, control}, Binding::display,
        [](WebKitWebView* v) { edit(v, WEBKIT_EDITING_COMMAND_CUT); }, view, accelerators);
    add_item<WebKitWebView>(
        editing, "_Copy", {GDK_KEY_c, control}, Binding::display,
        [](WebKitWebView* v) { edit(v, WEBKIT_EDITING_COMMAND_COPY); }, view, accelerators);
    add_item<WebKitWebView>(
        editing, "_Paste", {GDK_KEY_v, control}, Binding::display,
        [](WebKitWebView* v) { edit(v, WEBKIT_EDITING_COMMAND_PASTE); }, view, accelerators);
    add_separator(editing);
    add_item<WebKitWebView>(
        editing, "Select _All", {GDK_KEY_a, control}, Binding::display,
        [](WebKitWebView* v) { edit(v, WEBKIT_EDITING_COMMAND_SELECT_ALL); }, view, accelerators);

    GtkWidget* viewing = add_menu(bar, "_View");
    add_item<GtkWindow>(
        viewing, "_Full Screen", {GDK_KEY_F11, {}}, Binding::window,
        [](GtkWindow* w) {
            // The state is read from the window at each use, so the item still toggles the right
            // way after the window manager has changed it.
            if (window_has_state(w, GDK_WINDOW_STATE_FULLSCREEN))
                gtk_window_unfullscreen(w);
            else
                gtk_window_fullscreen(w);
        },
        window, accelerators);

    GtkWidget* windows = add_menu(bar, "_Window");
    add_item<GtkWindow>(windows, "_Minimise", {GDK_KEY_m, control}, Binding::window, gtk_window_iconify,
                        window, accelerators);
    add_item<GtkWindow>(
        windows, "_Zoom", {}, Binding::window,
        [](GtkWindow* w) {
            if (gtk_window_is_maximized(w))
                gtk_window_unmaximize(w);
            else
                gtk_window_maximize(w);
        },
        window, accelerators);
    add_separator(windows);
    // Sends a delete event instead of destroying the window, so the window's delete-event handler
    // decides; in DesktopHost it quits the main loop.
    add_item<GtkWindow>(windows, "_Close Window", {GDK_KEY_w, control}, Binding::window, gtk_window_close,
                        window, accelerators);
    return bar;
}

} // namespace brindle
