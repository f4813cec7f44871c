/*
 * Checks the Base64 encoder and decoder in both forms, first with matching pairs of bytes and
 * text, then with input the decoder must tolerate or refuse.
 */
#include "core/base/base64.h"

#include <gtest/gtest.h>

namespace brindle {

namespace {

constexpr auto standard = Base64Form::standard;
constexpr auto url = Base64Form::url;

// The test vectors of RFC 4648 (section 10) in both forms, and bytes whose characters differ between
// the two alphabets.
TEST(Base64, EncodesAndDecodesTheTestVectors) {
    // Inside Case, `standard` and `url` are the expected texts; in the loop below, the bare `url`
    // is the form.
    struct Case {
        std::string_view bytes;
        std::string_view standard;
        std::string_view url;
    };
    // The zero bytes need an explicit length, as a plain literal would end at the first of them.
    const Case cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg"},
        {"fooba", "Zm9vYmE=", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        {"\xFB\xFF", "+/8=", "-_8"},
        {"\xFB\xEF\xBE\xFF\xFF\xFF", "++++////", "----____"},
        {std::string_view("\0\0\0\0", 4), "AAAAAA==", "AAAAAA"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64_encode(c.bytes), c.standard);
        EXPECT_EQ(base64_encode(c.bytes, url), c.url);
        EXPECT_EQ(base64_decode(c.standard), c.bytes) << c.standard;
        EXPECT_EQ(base64_decode(c.url, url), c.bytes) << c.url;
    }
    // 256 bytes are 85 groups of three and one byte over, so this also covers a padded end and
    // bytes above 127.
    std::string every_byte;
    for (int byte = 0; byte < 256; ++byte)
        every_byte += static_cast<char>(byte);
    for (auto form : {standard, url})
        EXPECT_EQ(base64_decode(base64_encode(every_byte, form), form), every_byte);
}

TEST(Base64, ReadsWhiteSpaceAndMissingPaddingButRefusesBadInput) {
    struct Case {
        std::string_view text;
        Base64Form form;
        std::optional<std::string> bytes;
    };
    // Padding must match the bits left over. "Zg=" has 12 bits, of which 8 make a byte; the other
    // 4 need two "=". "Zm8==" leaves 2 bits and needs one, "Zm9v=" leaves none. The url form
    // accepts padding although its encoder writes none.
    const Case cases[] = {
        {"Zm9v\r\nYg==\n", standard, "foob"}, {" Zm9v Y g = = ", standard, "foob"},
        {"Zm9vYg", standard, "foob"},         {"Zm9vYg==", url, "foob"},
        {"Zm9v*mFy", standard, std::nullopt},                                    // a character of no alphabet
        {"-_8", standard, std::nullopt},                                         // the other form's alphabet
        {"+/8=", url, std::nullopt},          {"Zm9vY", standard, std::nullopt}, // one character into a group
        {"Zg==Zg==", standard, std::nullopt},                                    // text after padding
        {"Zg=", standard, std::nullopt}, // padding that does not complete the group
        {"Zm8==", standard, std::nullopt},    {"Zm9v=", standard, std::nullopt},
        {"====", standard, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base64_decode(c.text, c.form), c.bytes) << '"' << c.text << '"';
}

} // namespace

} // namespace brindle
