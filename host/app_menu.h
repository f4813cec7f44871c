#pragma once

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace brindle {

// The platform's standard menus for the main window: Brindle (About, Quit), Edit (Undo, Redo, Cut,
// Copy, Paste, Select All), View (Full Screen) and Window (Minimise, Zoom, Close Window). Each item
// does what the platform's own item does; Brindle adds no items and handles no menu events itself.
GtkWidget* standard_menu_bar(GtkWindow* window, WebKitWebView* view);

} // namespace brindle
