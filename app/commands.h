#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace brindle {

// Runs the program for the given arguments (without the program name); answers the exit status.
int run_command_line(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace brindle
