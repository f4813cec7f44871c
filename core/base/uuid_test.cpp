/*
 * Checks the UUID maker against a pattern written separately from the checker, then the checker
 * against fixed texts, so that a mistake shared by maker and checker still shows up.
 */
#include "core/base/uuid.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace brindle {

TEST(Uuid, IsCanonicalVersion4AndUnique) {
    const std::regex canonical("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string id = new_uuid();
        EXPECT_TRUE(std::regex_match(id, canonical)) << id;
        EXPECT_TRUE(is_canonical_uuid(id)) << id;
        // A repeated id would collapse in the set and leave its size below 1000.
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000u);
    EXPECT_EQ(random_hex(32).size(), 64u);
}

// The rejected texts, apart from the empty one, are variations of the accepted one, so a wrong
// answer points at the rule that broke.
TEST(Uuid, RecognisesOnlyCanonicalVersion4) {
    const std::pair<const char*, bool> cases[] = {
        {"0f8fad5b-d9cb-469f-a165-70867728950e", true},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", false},   // upper case
        {"0f8fad5b-d9cb-169f-a165-70867728950e", false},   // version 1
        {"0f8fad5b-d9cb-469f-c165-70867728950e", false},   // variant bits
        {"0f8fad5bd9cb469fa16570867728950e", false},       // no hyphens
        {"{0f8fad5b-d9cb-469f-a165-70867728950e}", false}, // braces
        {"0f8fad5b-d9cb-469f-a165-70867728950g", false},   // not hex
        {"0f8fad5b-d9cb-469f-a165-70867728950", false},    // short
        {"", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(is_canonical_uuid(text), expected) << text;
}

} // namespace brindle
