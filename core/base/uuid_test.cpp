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
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000u);
    EXPECT_EQ(random_hex(32).size(), 64u);
}

} // namespace brindle
