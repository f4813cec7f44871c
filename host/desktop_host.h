#pragma once

#include "host/observable.h"
#include "host/window_visibility.h"

#include <memory>
#include <string>

namespace brindle {

// True when the environment names a display to open a window on (X11 or Wayland).
bool display_available();

// Brindle's desktop window: the interface from the in-process server in a web view, with the
// platform's standard menus and the host bridge (host/README.md). Lives on the main thread.
class DesktopHost {
  public:
    // Starts the window system. Throws Failure with a message for the user when it cannot.
    DesktopHost();
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Opens the main window on `address` (the server's, with its launch token) and runs the event
    // loop until the user quits or the process is asked to stop (SIGINT, SIGTERM, SIGHUP).
    void run(const std::string& address);

    // Whether the window is shown, hidden or minimised; later work waits for it and reacts to it.
    Observable<WindowVisibility>& visibility();

  private:
    struct Window;
    Observable<WindowVisibility> m_visibility{WindowVisibility::hidden};
};

} // namespace brindle
