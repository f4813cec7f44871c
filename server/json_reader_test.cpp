/*
 * Checks the reader against the library's own parser on a table of short texts, then checks order
 * and repeated names on an object of 80,000 members. The table covers both sides of the depth
 * limit, numbers beyond a double, broken UTF-8 and NUL bytes.
 */
#include "server/json_reader.h"

#include <gtest/gtest.h>

namespace brindle {

TEST(ReadJson, ReadsWhatTheLibraryReadsAndRefusesHostileText) {
    struct Case {
        std::string text;
        bool readable;
    };
    // The texts with a NUL pass their length, 5 or 11, because a string built from the bare
    // literal would end at the NUL and test something else.
    const Case cases[] = {
        {R"({"b":1,"a":[true,null,"x",-2,3.5,18446744073709551615],"c":{"d":{}}})", true},
        {R"("plain")", true},
        {R"({"a":1,"a":2,"b":3})", true},
        {R"(["\u00e9\ud83d\ude00"])", true},
        {std::string(64, '[') + std::string(64, ']'), true},
        {std::string(65, '[') + std::string(65, ']'), false},
        {std::string(100'000, '['), false},
        {R"({"a":1e400})", false},
        {R"([-1e400])", false},
        {"{\"a\":\"\xff\"}", false},
        {"{\"a\":\"\xc0\xaf\"}", false},
        {std::string("{}\0{}", 5), false},
        {std::string("{\"a\":\"x\0y\"}", 11), false},
        {R"({"a":1,})", false},
        {R"({"a":1} {})", false},
        {"", false},
    };
    for (const auto& c : cases) {
        auto read = read_json(c.text, 64);
        EXPECT_EQ(read.has_value(), c.readable) << c.text.substr(0, 80);
        if (read && c.readable) {
            EXPECT_EQ(*read, Json::parse(c.text)) << c.text.substr(0, 80);
        }
    }
}

TEST(ReadJson, KeepsMemberOrderAcrossManyMembers) {
    std::string text = "{";
    for (int i = 80'000; i > 0; --i)
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + (i > 1 ? "," : "");
    text += ",\"k5\":-5}";
    auto read = read_json(text, 64);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 80'000u);
    const auto& members = read->get_ref<const Json::object_t&>();
    EXPECT_EQ(members.front().first, "k80000");
    EXPECT_EQ(members.back().first, "k1");
    // Names count down from k80000 at index 0, so k5 sits at 80,000 - 5 = 79,995. The repeat
    // appended after k1 must change only its value.
    auto repeated = std::next(members.begin(), 79'995);
    EXPECT_EQ(repeated->first, "k5");
    EXPECT_EQ(repeated->second, -5) << "a repeated name keeps its place and takes the last value";
}

} // namespace brindle
