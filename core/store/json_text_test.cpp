/*
 * Holds the JSON text readers to nlohmann's results and to their own stricter rules. Well-formed
 * texts go through both parsers and must agree in value, member order and kind of number, while
 * malformed ones must be refused by both. The selective reader and the member finder are checked
 * against results written out by hand, including texts they have to refuse.
 */
#include "core/store/json_text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brindle {

namespace {

// Same value, same member order, and the same kind of number as nlohmann's parser gives.
void expect_as_nlohmann(const std::string& text) {
    SCOPED_TRACE(text);
    Json ours = parse_json_text(text);
    Json theirs = Json::parse(text);
    EXPECT_EQ(ours.dump(), theirs.dump());
    EXPECT_EQ(ours, theirs);
    // Equality in nlohmann converts between kinds of number, so a signed 1 equals an unsigned 1,
    // and both dump as the same text. Listing the type of each value in the tree is what tells
    // them apart.
    auto kinds = [](const Json& value) {
        std::string written;
        // A lambda cannot name itself, so it is handed in as `self`; the written return type lets
        // it be called before its body ends.
        auto walk = [&](auto& self, const Json& v) -> void {
            // One type number per value, a container before its elements: [1,-1] gives "265", for
            // array, unsigned and signed.
            written += std::to_string(static_cast<int>(v.type()));
            if (v.is_structured())
                for (const auto& element : v)
                    self(self, element);
        };
        walk(walk, value);
        return written;
    };
    EXPECT_EQ(kinds(ours), kinds(theirs));
}

} // namespace

TEST(JsonText, ReadsWhatNlohmannReads) {
    // The number list sits on the 64-bit edges: 18446744073709551615 still fits unsigned and the
    // next one up becomes a double, as does the number just below -9223372036854775808. The 200
    // nested arrays must be accepted, while 300 are refused in the next test.
    for (
        const std::string& text : std::vector<std::string>{
            R"({"id":"invoice-1","lineItems":[{"quantity":90,"unitRateInPence":4500,"type":"time"}],)"
            R"("issuedAt":1418860800000,"$types":{"issuedAt":"date"}})",
            R"( { "b" : 1 , "a" : [ ] , "c" : { } , "d" : [ true , false , null ] } )",
            R"({"z":1,"a":2,"z":3})", // a repeated name keeps its first place and its last value
            R"([0,-0,1,-1,18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809])",
            R"([1.5,-2.25e3,1E2,0.1,1e-320,5e-324,1.7976931348623157e308])",
            R"(["plain","\"\\\/\b\f\n\r\t","\u00e9\u20ac\ud83d\ude00","£ € 😀 ﬁ","\u0000"])",
            R"("a string alone")",
            "123",
            std::string(200, '[') + "1" + std::string(200, ']'),
        })
        expect_as_nlohmann(text);

    std::string wide = "{";
    // A hundred members share 70 names, so m0 to m29 come twice: m0 must stay first but hold 70
    // instead of 0.
    for (int i = 0; i < 100; ++i)
        wide += "\"m" + std::to_string(i % 70) + "\":" + std::to_string(i) + ",";
    // Turns the comma after the last member into the closing brace.
    wide.back() = '}';
    expect_as_nlohmann(wide);
}

TEST(JsonText, RefusesWhatIsNotStrictJson) {
    // The byte strings at the end are a cut-off sequence, an overlong form, an encoded surrogate,
    // a code point above U+10FFFF and a byte UTF-8 never uses. The text with a NUL is given its
    // length, as a plain literal would stop at that byte.
    for (const std::string& text : std::vector<std::string>{
             "",
             " ",
             "{",
             "[1,]",
             "{\"a\":1,}",
             "{\"a\" 1}",
             "{a:1}",
             "[1 2]",
             "01",
             "1.",
             ".5",
             "-",
             "1e",
             "+1",
             "tru",
             "nul",
             "NaN",
             "Infinity",
             "1e400",
             "-1e400",
             "\"open",
             "\"tab\there\"",
             "\"bad \\x escape\"",
             "\"\\u12\"",
             "\"\\ud800\"",
             "\"\\udc00\"",
             "\"\\ud800\\u0041\"",
             "1 2",
             "{} x",
             std::string("\"a\0b\"", 5),
             "\"\xC3\"",
             "\"\xC0\xAF\"",
             "\"\xED\xA0\x80\"",
             "\"\xF4\x90\x80\x80\"",
             "\"\xFF\"",
         }) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parse_json_text(text), JsonTextError);
        // The base exception is expected because nlohmann has several kinds: bad syntax is a parse
        // error, but 1e400 is an out-of-range one.
        EXPECT_THROW(Json::parse(text).dump(), Json::exception);
    }
    // A NUL byte after the value ends nlohmann's reading, but is refused here.
    EXPECT_THROW(parse_json_text(std::string("1\0", 2)), JsonTextError);
    EXPECT_THROW(parse_json_text(std::string(300, '[') + std::string(300, ']')), JsonTextError);
}

TEST(JsonText, BuildsOnlyTheMembersAskedFor) {
    auto wanted = [](std::string_view name) { return name == "a" || name == "$types"; };
    // Accepts paths under "a.", so "a.t" stays in "$types" and "other.t" goes.
    auto wanted_type = [](std::string_view path) { return path.substr(0, 2) == "a."; };
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"skip":"a \"quoted\" \\","a":1})", R"({"a":1})"},
        {R"({"skip":"ends in a backslash \\","a":[1,{"b":"x"}],"z":{"a":[true,false,null,-1.5e3]}})",
         R"({"a":[1,{"b":"x"}]})"},
        {R"({ "a" : 1 , "b" : [ ] , "a" : 2 })", R"({"a":2})"},
        {R"({"a":{"t":1},"$types":{"a.t":"date","other.t":"date"}})",
         R"({"a":{"t":1},"$types":{"a.t":"date"}})"},
        {R"({"$types":true,"a":0})", R"({"$types":true,"a":0})"},
        {R"({"b":"\u00e9\ud83d\ude00 £"})", "{}"},
        {"{}", "{}"},
        {"[1,2]", "[1,2]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_json_members(c.text, wanted, wanted_type).dump(), c.expected);
    }
    // Faults inside a skipped member still fail the whole text, and skipped nesting counts towards
    // the depth limit too.
    for (const std::string& text : std::vector<std::string>{
             R"({"skip":"open,"a":1})", R"({"skip":[1 2],"a":1})", R"({"skip":{"x" 1},"a":1})",
             R"({"skip":tru,"a":1})", R"({"skip":01,"a":1})", R"({"a":1} x)", R"({"a":1)",
             "{\"skip\":" + std::string(300, '[') + std::string(300, ']') + "}"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parse_json_members(text, wanted, wanted_type), JsonTextError);
    }
}

// The members of a written object are found by their values' ends alone, wherever an escaped quote or
// a run of backslashes falls in a string, short or long.
TEST(JsonText, FindsTheTopLevelMembersOfAWrittenObject) {
    std::vector<JsonTextMember> members;
    // The "]}" inside a string must not be taken for the end of the array and object around it.
    ASSERT_TRUE(read_top_level_members(R"( {"a" : "x", "b":{"c":[1,"]}"]},"d":-1.5e3,"e":null} )", members));
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members[1].name, "b");
    EXPECT_EQ(members[1].value, R"({"c":[1,"]}"]})");
    EXPECT_EQ(members[2].value, "-1.5e3");
    EXPECT_EQ(members[3].value, "null");

    // Moving the escape along 70 positions puts it at different places relative to any block the
    // search reads. Runs of one, two and three backslashes cover both parities, since only an odd
    // run escapes the quote after it.
    for (std::size_t at = 0; at < 70; ++at) {
        for (std::string_view escape : {R"(\")", R"(\\)", R"(\\\")"}) {
            std::string value = "\"" + std::string(at, 'x') + std::string(escape) + "y\"";
            std::string text = R"({"v":)" + value + R"(,"w":1})";
            ASSERT_TRUE(read_top_level_members(text, members)) << text;
            // The same vector serves every round, so a count of 2 also shows that a call replaces
            // the earlier members.
            ASSERT_EQ(members.size(), 2u) << text;
            EXPECT_EQ(members[0].value, value);
            EXPECT_EQ(members[1].value, "1");
        }
    }

    for (std::string_view refused : {"[1]", R"({"a\u0062":1})", R"({"a":"x)", R"({"a":})", R"({"a" 1})", "{"})
        EXPECT_FALSE(read_top_level_members(refused, members)) << refused;
    // An empty object is a success with no members, unlike a refused text.
    EXPECT_TRUE(read_top_level_members("{}", members));
    EXPECT_TRUE(members.empty());
}

} // namespace brindle
