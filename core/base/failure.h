#pragma once

#include <stdexcept>
#include <string>

namespace brindle {

// An operation that ends for a reason the user should see. The message is the text the screen shows.
class Failure : public std::runtime_error {
  public:
    explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

} // namespace brindle
