#pragma once

#include <cstdlib>
#include <initializer_list>

namespace brindle {

// True when the environment names a display to open a window on (X11 or Wayland). Inline, so that
// `brindle`, which links no library of its own, shares it with the command line.
inline bool display_available() {
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

} // namespace brindle
