#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brindle::testing {

// The chunks of a PNG that state its size and no pixels: the signature, IHDR, an acTL when `frames` is
// given, and IEND. A reader that trusts the header sees an image of `width` × `height` in a few bytes.
inline std::string png_header(std::uint32_t width, std::uint32_t height, std::uint32_t frames = 0) {
    auto big_endian = [](std::uint32_t value) {
        return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    };
    auto chunk = [&](std::string_view type, const std::string& data) {
        return big_endian(static_cast<std::uint32_t>(data.size())) + std::string(type) + data +
               big_endian(0); // the checksum is not read
    };
    std::string png = std::string("\x89PNG\r\n\x1A\n", 8);
    png += chunk("IHDR", big_endian(width) + big_endian(height) + std::string("\x08\x06\0\0\0", 5));
    if (frames)
        png += chunk("acTL", big_endian(frames) + big_endian(0));
    return png + chunk("IEND", "");
}

} // namespace brindle::testing
