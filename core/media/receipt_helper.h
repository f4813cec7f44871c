#pragma once

#include "core/media/receipt_image.h"

#include <filesystem>
#include <string_view>

namespace brindle {

// make_receipt_image in a child process: runs `program` (brindle-receipt-filter, which calls
// run_receipt_filter) with the file on its standard input and reads the receipt from its output. The window's
// process so never loads the image libraries, and a file that crashes a decoder takes down only the child.
// Fails as make_receipt_image does; a child that cannot be run or ends any other way fails with the "Failed
// to process image" message.
ReceiptImage make_receipt_image_in(const std::filesystem::path& program, std::string_view file);

} // namespace brindle
