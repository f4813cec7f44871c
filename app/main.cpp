// brindle-cli: the command line, which `brindle` executes for every command but the window.
//
//   brindle [--port N] [--data-dir DIR]           open Brindle's window (serve without a display)
//   brindle serve [--port N] [--data-dir DIR]     serve Brindle on 127.0.0.1 and print its address
//   brindle export FILE [--data-dir DIR]          write the whole store as an export document
//   brindle import FILE [--data-dir DIR]          replace the store with an export document

#include "app/commands.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return brindle::run_command_line(arguments, std::cout, std::cerr);
}
