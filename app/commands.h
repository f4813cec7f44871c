#pragma once

#include "core/store/data_directory.h"

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace brindle {

// What opening the window needs from the command line.
struct WindowRequest {
    std::vector<std::string> arguments; // as given, without the program name
    std::filesystem::path data_directory;
    int port = 0;
};
// Opens the window and runs it until it closes; answers the exit status.
using WindowOpener = std::function<int(const WindowRequest&)>;

// Runs the program for the given arguments (without the program name); answers the exit status.
// The window is opened in this process by `open_window` (app/window.h); without it, by executing
// the window's program (brindle-window), so that this program never loads the window system's
// libraries for the other commands.
int run_command_line(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
int run_command_line(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                     const WindowOpener& open_window);

// Shared by the command line and the window: the data directory made (private) and locked for this
// process, and the server started. Fail with a message for the user.
class BrindleServer;
DataDirectoryLock lock_data_directory(const std::filesystem::path& directory);
void start_server(BrindleServer& server);
// The server's options for `directory` and `port`: receipts are made in a child process by
// brindle-receipt-filter, beside this program in the build and in libexec.
struct ServerOptions;
ServerOptions server_options(const std::filesystem::path& directory, int port);

} // namespace brindle
