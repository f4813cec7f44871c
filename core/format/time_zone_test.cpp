/*
 * Checks TimeZone's offsets and its local-to-UTC conversion against the C library, then the day
 * arithmetic, the built-in London rules, POSIX rules and refused input against fixed values.
 * SystemZone switches the process's TZ for as long as an instance lives; its static functions read
 * whatever zone is set at that moment, so they mean something only inside such a scope. The last
 * test drives the calendar functions through the business zone, which is process-wide state, and
 * sets it back to London before it ends.
 */
#include "core/format/calendar.h"
#include "core/format/time_zone.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

namespace brindle {

namespace {

// The C library's reading of the same tz database, as an independent check: the test switches the
// process's TZ, which the program itself never does.
class SystemZone {
  public:
    // The old value is copied into a string before setenv runs, because the pointer getenv
    // returned may not survive the change. tzset must follow, since localtime_r need not look at
    // TZ again by itself.
    explicit SystemZone(const char* name) {
        const char* old = std::getenv("TZ");
        m_old = old ? old : "";
        setenv("TZ", name, 1);
        tzset();
    }
    ~SystemZone() {
        setenv("TZ", m_old.c_str(), 1);
        tzset();
    }
    // tm_gmtoff counts seconds east of UTC, the same sign as TimeZone::offset_at, so the two
    // compare directly.
    static long offset_at(std::int64_t seconds) {
        std::time_t t = static_cast<std::time_t>(seconds);
        std::tm parts{};
        localtime_r(&t, &parts);
        return parts.tm_gmtoff;
    }
    // tm_year counts from 1900 and tm_mon from 0. With tm_isdst at -1 mktime works out for itself
    // whether daylight time is in force; a 0 would claim standard time and put summer midnights
    // out by the daylight shift.
    static std::int64_t midnight(std::int64_t year, int month, int day) {
        std::tm parts{};
        parts.tm_year = static_cast<int>(year - 1900);
        parts.tm_mon = month - 1;
        parts.tm_mday = day;
        parts.tm_isdst = -1;
        return std::mktime(&parts);
    }

  private:
    std::string m_old;
};

// Zones with daylight time in either hemisphere, half-hour offsets and changes, none at all, a day
// skipped (Apia, 30 December 2011) and changes at midnight (São Paulo until 2019, Havana).
constexpr const char* zones[] = {"Europe/London",
                                 "America/New_York",
                                 "Asia/Tokyo",
                                 "Australia/Sydney",
                                 "Australia/Lord_Howe",
                                 "Asia/Kolkata",
                                 "America/St_Johns",
                                 "Pacific/Apia",
                                 "America/Sao_Paulo",
                                 "America/Havana",
                                 "UTC"};

TEST(TimeZone, OffsetsAgreeWithTheCLibraryFrom1970To2100) {
    for (const char* name : zones) {
        SCOPED_TRACE(name);
        auto zone = TimeZone::from_database(name);
        ASSERT_TRUE(zone);
        SystemZone system(name);
        // Counts per zone and ends the loop at five, so a zone that is wrong throughout reports a
        // few samples instead of hundreds of thousands of lines.
        int differences = 0;
        // Every 97 minutes, so that each hour of the day and each day are met; after 2037 the zone's
        // rule, not its table, decides.
        for (std::int64_t t = 0; t < 4'102'444'800 && differences < 5; t += 97 * 60)
            if (zone->offset_at(t) != SystemZone::offset_at(t)) {
                ++differences;
                ADD_FAILURE() << t << ": " << zone->offset_at(t) << " against " << SystemZone::offset_at(t);
            }
    }
}

TEST(TimeZone, MidnightsAgreeWithMktimeFrom1970To2100) {
    for (const char* name : zones) {
        SCOPED_TRACE(name);
        auto zone = TimeZone::from_database(name);
        ASSERT_TRUE(zone);
        SystemZone system(name);
        int differences = 0;
        // 47482 days reach 1 January 2100, the same end as 4'102'444'800 seconds above. Each day
        // number times 86400 is that day's midnight as a wall-clock reading, which is what
        // utc_of_local takes.
        for (std::int64_t days = 0; days < 47482 && differences < 5; ++days) {
            CivilDay day = civil_from_days(days);
            std::int64_t ours = zone->utc_of_local(days * 86400);
            std::int64_t theirs = SystemZone::midnight(day.year, day.month, day.day);
            if (ours != theirs) {
                ++differences;
                ADD_FAILURE() << day.year << "-" << day.month << "-" << day.day << ": " << ours << " against "
                              << theirs;
            }
        }
    }
}

TEST(TimeZone, CivilDaysRoundTrip) {
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
    EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
    EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
    // The range runs from before year 0 to past year 10000, so negative years are covered too. A
    // step of 13 shares no factor with the 146097 days of the 400-year cycle, and the range holds
    // 26 such cycles, so each day of the cycle is met.
    for (std::int64_t days = -800'000; days < 3'000'000; days += 13) {
        CivilDay day = civil_from_days(days);
        ASSERT_EQ(days_from_civil(day.year, day.month, day.day), days) << days;
    }
}

TEST(TimeZone, BuiltInLondonRulesMatchTheDatabaseSince1996) {
    auto database = TimeZone::from_database("Europe/London");
    ASSERT_TRUE(database);
    const TimeZone& rules = TimeZone::london_rules();
    // Starts at 1 January 1996. Hourly steps are fine enough because London's changes fall on a
    // full UTC hour.
    for (std::int64_t t = 820'454'400; t < 4'102'444'800; t += 3600)
        ASSERT_EQ(rules.offset_at(t), database->offset_at(t)) << t;
    // The change itself: 01:00 UTC on the last Sunday of March and of October.
    const std::int64_t march_2026 = 1'774'746'000; // 29 March 2026 01:00 UTC
    // A change takes effect at its own second: the second before still has the old offset, the
    // second itself the new one.
    EXPECT_EQ(rules.offset_at(march_2026 - 1), 0);
    EXPECT_EQ(rules.offset_at(march_2026), 3600);
    const std::int64_t october_2026 = 1'792'890'000; // 25 October 2026 01:00 UTC
    EXPECT_EQ(rules.offset_at(october_2026 - 1), 3600);
    EXPECT_EQ(rules.offset_at(october_2026), 0);
}

// POSIX offsets count west of UTC, the opposite of TimeZone: EST5 gives -5 hours and AEST-10 gives
// +10. Without a time after the slash a change happens at 02:00 local time, and without an offset
// of its own daylight time is one hour ahead of standard, hence 3600 for XXX0YYY.
TEST(TimeZone, PosixRules) {
    struct Case {
        const char* rule;
        std::int64_t at;
        int offset;
    };
    // The AEST rule starts in October and ends in April, so its daylight time spans the new year.
    // J60 is 1 March in any year because Jn leaves out 29 February, while a plain 59 counts from 0
    // and includes it, so it is 1 March only in years such as 2025 that are not leap years.
    constexpr Case cases[] = {
        {"EST5EDT,M3.2.0,M11.1.0", 1'741'503'600, -4 * 3600},       // 9 March 2025 07:00 UTC: 03:00 EDT
        {"EST5EDT,M3.2.0,M11.1.0", 1'741'503'599, -5 * 3600},       // a second before: 01:59:59 EST
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 1'735'689'600, 11 * 3600}, // 1 January 2025: summer
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 1'751'328'000, 10 * 3600}, // 1 July 2025: winter
        {"<+0530>-5:30", 0, 5 * 3600 + 1800},
        {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", 1'751'328'000, -2 * 3600}, // hours before midnight
        {"XXX0YYY,J60/0,J300/0", 1'741'478'400, 3600},                  // 9 March 2025: after 1 March
        {"XXX0YYY,59/0,299/0", 1'740'787'200, 3600},                    // 1 March 2025, day 59 from 0
        {"XXX0YYY,59/0,299/0", 1'740'787'199, 0},
    };
    for (const Case& c : cases) {
        auto zone = TimeZone::from_posix_rule("test", c.rule);
        ASSERT_TRUE(zone) << c.rule;
        EXPECT_EQ(zone->offset_at(c.at), c.offset) << c.rule << " at " << c.at;
    }
    // In order: empty, no offset, a name under three letters, month 13, a start without an end,
    // week 6, an unclosed bracket and an hour count out of range.
    for (const char* bad : {"", "GMT", "GM0", "GMT0BST,M13.1.0,M10.5.0", "GMT0BST,M3.5.0",
                            "GMT0BST,M3.6.0,M10.5.0", "<GMT0", "GMT+200"})
        EXPECT_FALSE(TimeZone::from_posix_rule("test", bad)) << bad;
}

TEST(TimeZone, RefusesWhatIsNoZone) {
    // Mostly names of the wrong form: empty, climbing out of the database, absolute, with an empty
    // part, or with a space. Nowhere/Land is well formed but has no file.
    for (const char* name : {"", "../etc/passwd", "/etc/localtime", "Europe//London", "Europe/London/",
                             "Nowhere/Land", "Europe/Lon don"})
        EXPECT_FALSE(TimeZone::from_database(name)) << name;
    // The first text has the right opening bytes but is shorter than a TZif header of 44 bytes;
    // the second is long enough but opens wrongly.
    EXPECT_FALSE(TimeZone::from_tzif("x", "TZif2 but far too short"));
    EXPECT_FALSE(TimeZone::from_tzif("x", std::string(200, 'x')));
}

// The business's zone decides every calendar day, whatever the process's TZ says.
TEST(TimeZone, CalendarDaysFollowTheBusinessZoneNotTheProcess) {
    const Instant london_midnight = 1'743'894'000'000; // 6 April 2025 00:00 BST = 5 April 23:00 UTC
    for (const char* process_zone : {"UTC", "America/New_York", "Asia/Tokyo", "Europe/London"}) {
        SCOPED_TRACE(process_zone);
        SystemZone system(process_zone);
        EXPECT_EQ(local_midnight(2025, 4, 6), london_midnight);
        EXPECT_EQ(format_date(london_midnight, "yyyy-MM-dd HH:mm EEE"), "2025-04-06 00:00 Sun");
        EXPECT_EQ(parse_day("2025-04-06"), london_midnight);
        // 23 hours on it is 23:00 of the same London day, so the start of the day must come back
        // unchanged.
        EXPECT_EQ(start_of_local_day(london_midnight + 23 * 3'600'000), london_midnight);
    }
    ASSERT_TRUE(use_business_time_zone("Asia/Tokyo"));
    EXPECT_EQ(business_time_zone().name(), "Asia/Tokyo");
    // The same instant, 23:00 UTC on 5 April, is nine hours later on a Tokyo clock.
    EXPECT_EQ(format_date(london_midnight, "yyyy-MM-dd HH:mm"), "2025-04-06 08:00");
    EXPECT_FALSE(use_business_time_zone("Nowhere/Land"));
    EXPECT_EQ(business_time_zone().name(), "Asia/Tokyo");
    // The zone outlives this test, so leaving Tokyo in place would shift the days of later tests
    // in the same process.
    ASSERT_TRUE(use_business_time_zone("Europe/London"));
    EXPECT_EQ(format_date(london_midnight, "yyyy-MM-dd HH:mm"), "2025-04-06 00:00");
}

} // namespace

} // namespace brindle
