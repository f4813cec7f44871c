#pragma once

#include <span>

namespace brindle {

// Brindle's icon as PNG bytes, made from the logo at build time: 32 × 32 for the window,
// 128 × 128 for the About dialog.
std::span<const unsigned char> window_icon_png();
std::span<const unsigned char> about_logo_png();

} // namespace brindle
