#pragma once

#include "host/observable.h"

typedef struct _GtkWidget GtkWidget;

namespace brindle {

enum class WindowVisibility { hidden, shown, minimised };

// Keeps `visibility` up to date with the window's state as the window system reports it, for as
// long as the window exists. Before the window is first shown it is hidden.
void watch_visibility(GtkWidget* window, Observable<WindowVisibility>& visibility);

} // namespace brindle
