/*
 * Turns the raw bytes of a chosen file into UTF-8 text, or refuses them with a Failure of kind
 * `invalid`. The tests run from cheap and specific to general: size, known signatures, NUL bytes,
 * then a full UTF-8 check. Only bytes that fail that last check are converted from Windows-1252,
 * so the order decides both the message and the reading.
 */
#include "core/domain/csv_import_text.h"

#include "core/base/failure.h"

#include <array>
#include <cstdint>

namespace brindle {

namespace {

using namespace std::string_view_literals;

[[noreturn]] void refuse(std::string_view message) {
    throw Failure(std::string(message), FailureKind::invalid);
}

bool starts_with_any(std::string_view bytes, std::initializer_list<std::string_view> signatures) {
    for (auto signature : signatures)
        if (bytes.starts_with(signature))
            return true;
    return false;
}

// Whether `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool is_utf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
        unsigned char lead = byte(at);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t point = 0;
        // Leads 0xC0 and 0xC1 could only begin overlong forms, and those above 0xF4 lie beyond
        // U+10FFFF, so they fall through to the refusal.
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, point = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, point = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, point = lead & 0x07;
        else
            return false;
        // A sequence cut off by the end of the file is not valid, and reading on would pass the
        // end.
        if (at + length > bytes.size())
            return false;
        for (std::size_t i = 1; i < length; ++i) {
            if ((byte(at + i) & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (byte(at + i) & 0x3F);
        }
        // Rejects what the lead byte alone cannot show. ED A0 80 decodes to 0xD800, a surrogate.
        if ((length == 3 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) ||
            (length == 4 && (point < 0x10000 || point > 0x10FFFF)))
            return false;
        at += length;
    }
    return true;
}

// Windows-1252 bytes 0x80..0x9F; 0 where the code page defines no character.
constexpr std::array<char16_t, 32> windows_1252_high = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string from_windows_1252(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        char32_t point = byte;
        if (byte >= 0x80 && byte <= 0x9F) {
            point = windows_1252_high[byte - 0x80];
            if (point == 0)
                refuse(import_not_utf8_message);
        }
        if (point < 0x80) {
            text += static_cast<char>(point);
        } else if (point < 0x800) {
            text += static_cast<char>(0xC0 | (point >> 6));
            text += static_cast<char>(0x80 | (point & 0x3F));
        } else {
            // Three bytes suffice, since the table's largest value is 0x2122. Byte 0x80 maps to
            // 0x20AC and is written as E2 82 AC, "€".
            text += static_cast<char>(0xE0 | (point >> 12));
            text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (point & 0x3F));
        }
    }
    return text;
}

} // namespace

std::string csv_file_text(std::string_view bytes) {
    if (bytes.size() > largest_import_file_bytes)
        refuse(import_file_too_large_message);
    // Zip (.xlsx, .ods, .numbers) and the older compound documents (.xls).
    if (starts_with_any(bytes, {"PK\x03\x04"sv, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv}))
        refuse(import_workbook_message);
    // UTF-16 byte-order marks. Tested before NUL bytes, which such text usually holds, so the user
    // reads about the encoding.
    if (starts_with_any(bytes, {"\xFF\xFE"sv, "\xFE\xFF"sv}))
        refuse(import_not_utf8_message);
    // Images hold NUL bytes; a PDF may not.
    if (starts_with_any(bytes, {"\x89PNG"sv, "\xFF\xD8\xFF"sv, "%PDF-"sv}) ||
        bytes.find('\0') != std::string_view::npos)
        refuse(import_not_text_message);
    // UTF-8 must be tried first: read as Windows-1252, the two bytes of "£" would become "Â£". A
    // leading byte-order mark is kept.
    if (is_utf8(bytes))
        return std::string(bytes);
    return from_windows_1252(bytes);
}

} // namespace brindle
