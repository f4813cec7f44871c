#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace brindle {

// Limits checked before anything is decoded, so that no file can exhaust memory.
inline constexpr std::size_t largest_receipt_bytes = 25 * 1024 * 1024;
inline constexpr std::int64_t largest_receipt_pixels = 100'000'000;
// Receipts wider than this are scaled down to it; the height is never limited.
inline constexpr int receipt_width = 1200;

inline constexpr std::string_view receipt_file_too_large_message =
    "This photo is larger than 25 MB. Choose a smaller one.";
inline constexpr std::string_view receipt_too_many_pixels_message =
    "This photo is larger than 100 megapixels. Choose a smaller one.";
inline constexpr std::string_view receipt_unreadable_message = "Failed to process image";

struct ReceiptImage {
    std::string data_url; // "data:image/jpeg;base64,…"
    int width = 0;
    int height = 0;
};

// Turns a picked image file (JPEG, PNG, WebP, GIF or HEIC) into the stored receipt: decoded, turned
// upright by its EXIF orientation, scaled to 1200 pixels wide with the height round(1200 ÷ width ×
// height) when it is wider, transparency laid on white, and encoded as a JPEG at quality 70 without
// its metadata. A file over the limits, or one that cannot be decoded, fails with the message the
// form shows (kind `invalid`).
ReceiptImage make_receipt_image(std::string_view file);

// What makes receipts for the server: make_receipt_image itself, or the same in a child process.
using ReceiptMaker = std::function<ReceiptImage(std::string_view file)>;

// The exit status of run_receipt_filter for a file it refuses, its message on the output.
inline constexpr int receipt_refused_status = 3;

// The receipt filter, run as its own program (brindle-receipt-filter; receipt_helper.h): reads a picked image
// file from `in` and writes "WIDTH HEIGHT\n" and the receipt's data URL to `out`, answering 0; for a file it
// refuses (make_receipt_image's failures), writes the message and answers receipt_refused_status.
int run_receipt_filter(std::istream& in, std::ostream& out);

// The height a receipt of the upright size `width` × `height` is stored at.
int receipt_height(int width, int height);

} // namespace brindle
