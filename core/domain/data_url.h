#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindle {

// "data:<media type>;base64,<content>".
std::string base64_data_url(std::string_view media_type, std::string_view bytes);

// The parts of a "data:…;base64,…" address: the media type as written (lower-cased, parameters left
// out) and the decoded content. Nothing for any other address or content that is not Base64.
struct DataUrl {
    std::string media_type;
    std::string bytes;
};
std::optional<DataUrl> read_base64_data_url(std::string_view url);

// The image format the content itself shows, whatever its name or stated type says: "image/png",
// "image/jpeg", "image/gif", "image/webp" or "image/svg+xml" (an XML or SVG document whose first
// element is <svg>). Nothing for anything else.
std::optional<std::string> sniff_image_type(std::string_view bytes);

// An image's size as its header states it, read without decoding a pixel: the width and height (for a
// GIF its screen, for a WebP its canvas) and the frames of an animation (an animated PNG's acTL, a
// GIF's images, a WebP's ANMF chunks; 1 otherwise). For an SVG, the larger of what its root element's
// width × height and its viewBox give, in user units, 0 × 0 when it states neither. Nothing when the
// header cannot be read.
struct ImageSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t frames = 1;

    // What drawing every frame takes: width × height × frames, saturating.
    std::int64_t pixels() const;
};
std::optional<ImageSize> image_size(std::string_view bytes);

} // namespace brindle
