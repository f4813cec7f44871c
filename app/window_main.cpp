// brindle-window: the command line with the window in this process. `brindle` executes it to open
// the window, so that its other commands never load the window system's libraries.

#include "app/window.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return brindle::run_command_line(arguments, std::cout, std::cerr, brindle::open_window);
}
