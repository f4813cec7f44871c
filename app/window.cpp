#include "app/window.h"

#include "core/base/clock.h"
#include "host/desktop_host.h"
#include "server/brindle_server.h"

#include <csignal>
#include <future>
#include <optional>
#include <thread>

namespace brindle {

// The window on the main thread, the server on a thread of its own; closing the window stops both.
int open_window(const WindowRequest& request) {
    auto lock = lock_data_directory(request.data_directory);
    std::signal(SIGPIPE, SIG_IGN);
    SystemClock clock;
    ServerOptions options = server_options(request.data_directory, request.port);
    options.device_label = "Desktop";
    BrindleServer server(std::move(options), clock);
    // The store opens and the server binds while the window system starts.
    auto starting = std::async(std::launch::async, [&] { start_server(server); });
    std::optional<DesktopHost> host;
    try {
        host.emplace();
    } catch (...) {
        starting.wait();
        throw;
    }
    starting.get();

    std::thread serving([&] { server.run(); });
    // A window put away (minimised, hidden) pushes what changed, so another device sees it.
    auto put_away = host->visibility().subscribe([&server](WindowVisibility visibility) {
        if (visibility != WindowVisibility::shown)
            server.window_hidden();
    });
    try {
        host->run(server.address());
    } catch (...) {
        server.stop();
        serving.join();
        throw;
    }
    put_away.reset();
    server.stop();
    serving.join();
    return 0;
}

} // namespace brindle
