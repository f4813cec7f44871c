/*
 * Takes a real window through show, minimise, restore and hide, checking both the current value
 * and the list of changes a subscriber heard. Showing and hiding go through the display, so the
 * test runs the event loop until the value arrives. Minimising and restoring are made-up events
 * given straight to the widget, so their effect is checked at once.
 */
#include "host/window_visibility.h"

#include <chrono>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <vector>

namespace brindle {
namespace {

// Runs the event loop until `done` holds or two seconds pass.
template <typename Condition> bool pump_until(Condition done) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // FALSE keeps an iteration from blocking, so the deadline is still noticed when no event
    // comes.
    while (!done() && std::chrono::steady_clock::now() < give_up)
        g_main_context_iteration(nullptr, FALSE);
    return done();
}

// What the window manager reports when it minimises or restores a window (Xvfb runs none).
void report_window_state(GtkWidget* window, GdkWindowState state) {
    GdkEvent* event = gdk_event_new(GDK_WINDOW_STATE);
    // Freeing the event drops a reference to its window, so the event is given one of its own.
    event->window_state.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    event->window_state.changed_mask = GDK_WINDOW_STATE_ICONIFIED;
    event->window_state.new_window_state = state;
    gtk_widget_event(window, event);
    gdk_event_free(event);
}

TEST(WindowVisibility, FollowsTheWindowThroughShownHiddenAndMinimised) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display (run under xvfb-run)";
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    Observable<WindowVisibility> visibility(WindowVisibility::hidden);
    watch_visibility(window, visibility);
    std::vector<WindowVisibility> heard;
    auto subscription = visibility.subscribe([&](WindowVisibility now) { heard.push_back(now); });

    gtk_widget_show(window);
    EXPECT_TRUE(pump_until([&] { return visibility.value() == WindowVisibility::shown; }));
    report_window_state(window, GDK_WINDOW_STATE_ICONIFIED);
    EXPECT_EQ(visibility.value(), WindowVisibility::minimised);
    // With neither the iconified nor the withdrawn bit set, the state counts as shown.
    report_window_state(window, GdkWindowState(0));
    EXPECT_EQ(visibility.value(), WindowVisibility::shown);
    gtk_widget_hide(window);
    EXPECT_TRUE(pump_until([&] { return visibility.value() == WindowVisibility::hidden; }));

    // The starting value is absent because subscribing does not report it, and set() ignores an
    // equal value, so repeated state events add no entries.
    EXPECT_EQ(heard, (std::vector{WindowVisibility::shown, WindowVisibility::minimised,
                                  WindowVisibility::shown, WindowVisibility::hidden}));
    subscription.reset();
    gtk_widget_show(window);
    // Waiting for the value first proves that a fifth change took place, so a count of four means
    // it was not delivered.
    EXPECT_TRUE(pump_until([&] { return visibility.value() == WindowVisibility::shown; }));
    EXPECT_EQ(heard.size(), 4u) << "an ended subscription hears nothing more";
    gtk_widget_destroy(window);
}

} // namespace
} // namespace brindle
