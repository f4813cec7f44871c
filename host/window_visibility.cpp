#include "host/window_visibility.h"

#include <gtk/gtk.h>

namespace brindle {

namespace {

WindowVisibility visibility_of(GdkWindowState state) {
    // A minimised window is also unmapped on X11; minimised is the more telling of the two.
    if (state & GDK_WINDOW_STATE_ICONIFIED)
        return WindowVisibility::minimised;
    if (state & GDK_WINDOW_STATE_WITHDRAWN)
        return WindowVisibility::hidden;
    return WindowVisibility::shown;
}

} // namespace

void watch_visibility(GtkWidget* window, Observable<WindowVisibility>& visibility) {
    g_signal_connect(window, "window-state-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer observable) {
                         static_cast<Observable<WindowVisibility>*>(observable)
                             ->set(visibility_of(event->new_window_state));
                         return FALSE;
                     }),
                     &visibility);
}

} // namespace brindle
