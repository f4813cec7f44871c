#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brindle {

inline constexpr std::size_t largest_import_file_bytes = 50 * 1024 * 1024;

inline constexpr std::string_view import_file_too_large_message =
    "This file is larger than 50 MB. Split it into smaller files and import them one at a time.";
inline constexpr std::string_view import_workbook_message =
    "This is a spreadsheet workbook (such as .xlsx), not a CSV file. In your spreadsheet, save it as "
    "\"CSV UTF-8 (Comma delimited)\" and choose that file.";
inline constexpr std::string_view import_not_text_message =
    "This file is not a CSV file. Choose a file saved as \"CSV UTF-8 (Comma delimited)\".";
inline constexpr std::string_view import_not_utf8_message =
    "This file is not UTF-8 text. In your spreadsheet, save it as \"CSV UTF-8 (Comma delimited)\" and "
    "choose it again.";

// The text of a chosen CSV file as UTF-8. A file that is not UTF-8 is read as Windows-1252, the code
// page of the "CSV (Comma delimited)" files Excel saves on UK systems, so "£" arrives as "£". Fails
// (kind `invalid`, nothing read) for a file over 50 MB, a workbook or any other binary file (it holds
// a NUL byte or starts like an image or a PDF), UTF-16 text, and bytes Windows-1252 leaves undefined.
std::string csv_file_text(std::string_view bytes);

} // namespace brindle
