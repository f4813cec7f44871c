#include "core/base/failure.h"
#include "core/domain/csv_import_text.h"

#include <gtest/gtest.h>

namespace brindle {

namespace {

using namespace std::string_literals;

std::string read(const std::string& bytes) {
    try {
        return csv_file_text(bytes);
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::invalid);
        return "refused: "s + failure.what();
    }
}

TEST(CsvImportText, ReadsUtf8AndWindows1252AndRefusesEverythingElse) {
    const std::string not_text = "refused: "s + std::string(import_not_text_message);
    const std::string not_utf8 = "refused: "s + std::string(import_not_utf8_message);
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"Date,Amount (£)\r\n2025-03-15,£1.50\r\n", "Date,Amount (£)\r\n2025-03-15,£1.50\r\n"},
        {"\xEF\xBB\xBFName\n", "\xEF\xBB\xBFName\n"},
        {"", ""},
        // Excel's "CSV (Comma delimited)" on a UK system: Windows-1252.
        {"Amount (\xA3)\r\n\"\xA3\x31,234.50\",caf\xE9 \x80\x35 \x93quoted\x94\r\n",
         "Amount (£)\r\n\"£1,234.50\",café €5 “quoted”\r\n"},
        // A byte Windows-1252 does not define: neither UTF-8 nor Windows-1252.
        {"Name\n\x81\x41", not_utf8},
        // Excel's "Unicode Text".
        {"\xFF\xFE"
         "N\0a\0m\0e\0"s,
         not_utf8},
        {"\xFE\xFF\0N\0a"s, not_utf8},
        // A workbook renamed to .csv.
        {"PK\x03\x04\x14\0\x06\0"s, "refused: "s + std::string(import_workbook_message)},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "refused: "s + std::string(import_workbook_message)},
        {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, not_text},
        {"\xFF\xD8\xFF\xE0\0\x10JFIF"s, not_text},
        {"%PDF-1.7\n", not_text},
        {"Name\nAcme\0Ltd\n"s, not_text},
        // Surrogates and overlong forms are not UTF-8; as Windows-1252 they are other letters.
        {"\xED\xA0\x80", "í\xC2\xA0€"},
        {"\xC0\xAF", "À¯"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.bytes), c.text) << c.bytes;
}

TEST(CsvImportText, RefusesFilesOver50Megabytes) {
    std::string bytes(largest_import_file_bytes, 'a');
    EXPECT_EQ(csv_file_text(bytes).size(), largest_import_file_bytes);
    bytes += 'a';
    EXPECT_EQ(read(bytes), "refused: "s + std::string(import_file_too_large_message));
}

} // namespace

} // namespace brindle
