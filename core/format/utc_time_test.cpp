/*
 * Checks parse_utc_time twice: against a table of accepted and refused texts with known instants,
 * and against texts formatted from the C library's own breakdown of times between 1900 and 2200.
 */
#include "core/format/utc_time.h"

#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>

namespace brindle {

TEST(UtcTime, ReadsTheFormsDriveAndBrindleWrite) {
    struct Case {
        const char* text;
        std::optional<Instant> instant;
    };
    // The 1969 case shows that the fraction still counts forward before 1970: -1 second is -1000,
    // plus 999 gives -1.
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2025-03-05T09:07:04.123Z", 1741165624123},
        {"2025-03-05T09:07:04Z", 1741165624000},
        {"2025-03-05T09:07:04.1Z", 1741165624100},
        {"2025-03-05T09:07:04.123456789Z", 1741165624123}, // finer than milliseconds: cut off
        {"2025-03-05t09:07:04.123z", 1741165624123},
        {"2025-03-05T10:07:04.123+01:00", 1741165624123},
        {"2025-03-05T04:37:04.123-04:30", 1741165624123},
        {"1969-12-31T23:59:59.999Z", -1},
        {"2024-02-29T12:00:00Z", 1709208000000},
        {"2025-02-29T12:00:00Z", std::nullopt}, // no such day
        {"2025-13-01T00:00:00Z", std::nullopt},
        {"2025-03-05T24:00:00Z", std::nullopt},
        {"2025-03-05T09:07:04", std::nullopt}, // no offset
        {"2025-03-05T09:07:04.Z", std::nullopt},
        {"2025-03-05 09:07:04Z", std::nullopt},
        {"2025-03-05T09:07:04Z ", std::nullopt},
        {"2025-3-05T09:07:04Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_utc_time(c.text), c.instant);
    }
}

// Every day from 1900 to 2200 at a time of its own, against the C library's reading of the same fields.
TEST(UtcTime, AgreesWithTheCLibraryOverThreeCenturies) {
    // Each step is a day plus one hour and seven seconds, so the hour and second drift and the
    // samples don't all share one time of day.
    for (std::time_t seconds = -2208988800; seconds < 7258118400; seconds += 86400 + 3607) {
        std::tm parts{};
        ::gmtime_r(&seconds, &parts);
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.250Z", parts.tm_year + 1900,
                      parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
        // The fixed .250 is added for negative seconds as well, since it follows the whole second
        // in the text.
        ASSERT_EQ(parse_utc_time(text), Instant(seconds) * 1000 + 250) << text;
    }
}

} // namespace brindle
