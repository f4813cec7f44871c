#pragma once

#include "app/commands.h"

namespace brindle {

// Opens Brindle's window in this process: the store and the server start while the window system
// does, the window runs on the main thread and closing it stops both.
int open_window(const WindowRequest& request);

} // namespace brindle
