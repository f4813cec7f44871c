#pragma once

#include "core/media/receipt_image.h"

#include <filesystem>
#include <string_view>

namespace brindle {

// The command of `brindle-cli` that turns a picked image on its standard input into a receipt
// (run_receipt_filter), so that image decoding runs in a process of its own.
inline constexpr std::string_view receipt_filter_command = "receipt-image";

// make_receipt_image in a child process: runs `program receipt-image` with the file on its standard
// input and reads the receipt from its output. The window's process so never loads the image
// libraries, and a file that crashes a decoder takes down only the child. Fails as
// make_receipt_image does; a child that cannot be run or ends any other way fails with the
// "Failed to process image" message.
ReceiptImage make_receipt_image_in(const std::filesystem::path& program, std::string_view file);

} // namespace brindle
