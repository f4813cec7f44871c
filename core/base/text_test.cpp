#include "core/base/text.h"

#include <gtest/gtest.h>

namespace brindle {

TEST(OptionalText, TrimsAndDropsEmptyText) {
    struct Case {
        const char* input;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"", std::nullopt}, {"   ", std::nullopt},        {"\t\n ", std::nullopt},
        {" Jo ", "Jo"},     {"Jo  Bloggs", "Jo  Bloggs"}, {"\nline one\nline two\n", "line one\nline two"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(optional_text(c.input), c.expected) << '"' << c.input << '"';
}

// Pasted text brings no-break, narrow no-break, em and ideographic spaces and byte-order marks; a
// zero-width space is no white space, nor is a stray byte that looks like the end of one.
TEST(OptionalText, TrimsEveryUnicodeWhiteSpace) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"\u00A0\u202F\u3000", std::nullopt},
        {"\uFEFFJo\u00A0Bloggs\u2003\t", "Jo\u00A0Bloggs"},
        {"\u200B", "\u200B"},
        {"Jo\xA0", "Jo\xA0"},
        {"\xA0Jo", "\xA0Jo"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(optional_text(input), expected) << '"' << input << '"';
}

TEST(CompareUtf16, OrdersByCodeUnits) {
    // Capitals first, then lower case, then accented letters; a surrogate pair sorts before U+FF5A.
    const char* ordered[] = {
        "", "Zebra", "apple", "apple pie", "z", "\xC3\x89mile", "\xF0\x9F\x98\x80", "\xEF\xBD\x9A"};
    const std::size_t count = std::size(ordered);
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(compare_utf16(ordered[i], ordered[i]), 0);
        for (std::size_t j = i + 1; j < count; ++j) {
            EXPECT_LT(compare_utf16(ordered[i], ordered[j]), 0) << ordered[i] << " < " << ordered[j];
            EXPECT_GT(compare_utf16(ordered[j], ordered[i]), 0);
        }
    }
}

} // namespace brindle
