#pragma once

#include <charconv>
#include <string>

namespace brindle::bench {

// `value` with `decimals` places and a point, whatever the process locale, right-aligned in `width`.
inline std::string fixed(double value, int decimals, std::size_t width = 0) {
    char buffer[64];
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text = error == std::errc() ? std::string(buffer, end) : std::string("-");
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

} // namespace brindle::bench
