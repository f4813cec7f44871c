// brindle: the program people run. It loads next to nothing and executes the program that does the
// work, so opening the window does not first load the libraries of every command:
//
//   only --data-dir and --port options, with a display    brindle-window (the window in its process)
//   anything else (a command, --help, no display, ...)     brindle-cli (the command line, which also
//                                                          opens the window when it decides to)
//
// Both are beside this program in the build and in libexec once installed, and take the same
// arguments; each checks them itself.

#include "app/display.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Whether the arguments are only options that take a value, so the window is what is asked for.
bool asks_for_window(int argc, char** argv) {
    for (int i = 1; i < argc; i += 2) {
        bool option = std::strcmp(argv[i], "--data-dir") == 0 || std::strcmp(argv[i], "--port") == 0;
        if (!option || i + 1 >= argc)
            return false;
    }
    return brindle::display_available();
}

// The directory of this program, with its final slash.
std::string own_directory() {
    std::string path(4096, '\0');
    ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

} // namespace

int main(int argc, char** argv) {
    const char* name = asks_for_window(argc, argv) ? "brindle-window" : "brindle-cli";
    std::string directory = own_directory();
    std::string program;
    for (const std::string& candidate : {directory + name, directory + BRINDLE_INSTALLED_LIBEXEC + name}) {
        if (::access(candidate.c_str(), X_OK) == 0) {
            program = candidate;
            break;
        }
    }
    if (!program.empty()) {
        argv[0] = program.data();
        ::execv(program.c_str(), argv);
    }
    std::fprintf(stderr, "Brindle could not start: %s%s cannot be run (%s).\n", directory.c_str(), name,
                 program.empty() ? "not found" : std::strerror(errno));
    return 1;
}
