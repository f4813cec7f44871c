/*
 * Checks the version comparison against a table of pairs, covering missing, surplus and
 * non-numeric parts.
 */
#include "core/base/version.h"

#include <gtest/gtest.h>

namespace brindle {

TEST(IsNewerVersion, ComparesTheFirstThreeNumericParts) {
    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    };
    // Parts compare as numbers, so 1.10.0 is later than 1.9.0 although it sorts earlier as text.
    // In "1.0-beta.1" against "1.6.0" the first parts tie, the second is passed over and 1 beats 0
    // in the third. Several pairs appear in both directions, because false alone does not tell
    // equal from older.
    const Case cases[] = {
        {"1.6.0", "1.6.0", false},
        {"1.5.9", "1.6.0", false},
        {"1.6.1", "1.6.0", true},
        {"1.7.0", "1.6.0", true},
        {"2.0", "1.6.0", true},
        {"2", "1.6.0", true},
        {"1.6", "1.6.0", false},
        {"1.6.0.1", "1.6.0", false},
        {"1.6.0.9", "1.6.0", false},
        {"1.10.0", "1.9.0", true},
        {"1.9.0", "1.10.0", false},
        {"10.0.0", "9.99.99", true},
        {"0-beta", "1.6.0", false},
        {"0-beta", "0.0.0", false},
        {"0.0.0", "0-beta", false},
        {"9-beta", "0-beta", false},
        // Only the part that is not a number is passed over; the next part still decides.
        {"1.0-beta.1", "1.6.0", true},
        {"1.x.0", "1.6.0", false},
        {"2.x.0", "1.6.0", true},
        {"1.6.x", "1.6.0", false},
        {"", "1.6.0", false},
        {"1.6.0", "", true},
        {"1.6.0-rc1", "1.6.0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_newer_version(c.candidate, c.current), c.newer)
            << '"' << c.candidate << "\" against \"" << c.current << '"';
}

} // namespace brindle
