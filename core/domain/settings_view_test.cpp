/*
 * Tests the rate parser on its own, and the settings view, the saves and the time zone against
 * store files in temporary directories. The tests of defaults clear the settings table first, and
 * the time zone test makes sure of the row because it updates it in a loop.
 */
#include "core/domain/quarterly_updates.h"
#include "core/domain/settings_view.h"
#include "core/format/calendar.h"
#include "core/store/seeding.h"
#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>

namespace brindle {

TEST(MileageRateField, ReadsLeadingWholeNumberAboveZero) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> pence;
    };
    const Case cases[] = {
        {"40.9", 40},
        {"52", 52},
        {" 52p", 52},
        {"+7", 7},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"-0", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {".5", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_mileage_rate(c.text), c.pence) << c.text;
}

TEST(SettingsView, DefaultsWithoutRowAndFollowsSavedRate) {
    testing::TemporaryDirectory directory;
    FixedClock clock{0};
    auto store = Store::open(directory / "brindle.db", clock);
    // Without this the test could be reading a row made when the store was opened, not the
    // fallbacks for a missing one.
    store->write({"settings"}, [](Transaction& t) { t.clear("settings"); });

    Json view = settings_view(*store);
    EXPECT_EQ(view["mileageRateInPence"], 45);
    EXPECT_EQ(view["detailedEntryStatus"], false);

    // The table is still empty here, so this also covers the save adding the row before it updates
    // it.
    save_mileage_rate(*store, 40);
    EXPECT_EQ(settings_view(*store)["mileageRateInPence"], 40);
    // Reads the stored row itself, so a fault shared by the view and the save cannot hide.
    EXPECT_EQ((*store->get("settings", 1))["mileageRateInPence"], 40);
}

TEST(SettingsView, QuarterlyPeriodsStandardUntilCalendarIsChosen) {
    testing::TemporaryDirectory directory;
    FixedClock clock{0};
    auto store = Store::open(directory / "brindle.db", clock);
    store->write({"settings"}, [](Transaction& t) { t.clear("settings"); });
    Json view = settings_view(*store)["quarterlyPeriods"];
    EXPECT_EQ(view["value"], "standard");
    // Compares the whole option, so a member added to it or a changed dash in the periods fails
    // here.
    EXPECT_EQ(view["options"][0],
              (Json{{"value", "standard"},
                    {"label", "Standard"},
                    {"periods", "6 Apr – 5 Jul, 6 Jul – 5 Oct, 6 Oct – 5 Jan, 6 Jan – 5 Apr"}}));
    EXPECT_EQ(view["options"][1]["periods"],
              "1 Apr – 30 Jun, 1 Jul – 30 Sep, 1 Oct – 31 Dec, 1 Jan – 31 Mar");

    save_quarter_periods(*store, QuarterPeriods::calendar);
    EXPECT_EQ((*store->get("settings", 1))["quarterlyPeriods"], "calendar");
    EXPECT_EQ(settings_view(*store)["quarterlyPeriods"]["value"], "calendar");
    // A word this version does not know reads as standard.
    store->update("settings", 1, Json{{"quarterlyPeriods", "monthly"}});
    EXPECT_EQ(settings_view(*store)["quarterlyPeriods"]["value"], "standard");
}

// The settings name the zone the stored days belong to; without one, or with one unknown, London.
TEST(SettingsView, TimeZoneFromTheSettings) {
    testing::TemporaryDirectory directory;
    FixedClock clock{0};
    auto store = Store::open(directory / "brindle.db", clock);
    ensure_settings(*store);
    // This is 23:00 UTC on 5 April, so the zones disagree on the day as well as the hour: Tokyo,
    // nine hours ahead, shows 08:00 on the 6th, and New York, four behind in summer, 19:00 on the
    // 5th.
    const Instant london_midnight = 1'743'894'000'000; // 6 April 2025 00:00 BST
    struct Case {
        Json zone;
        const char* used;
        const char* shown;
    };
    // The order matters: the unknown and the empty name each follow a foreign zone, so they pass
    // only if the fallback really switches back to London. The last case also leaves London in
    // force.
    const Case cases[] = {
        {nullptr, "Europe/London", "2025-04-06 00:00"},
        {"Asia/Tokyo", "Asia/Tokyo", "2025-04-06 08:00"},
        {"Nowhere/Land", "Europe/London", "2025-04-06 00:00"},
        {"America/New_York", "America/New_York", "2025-04-05 19:00"},
        {"", "Europe/London", "2025-04-06 00:00"},
    };
    for (const Case& c : cases) {
        store->update("settings", 1, Json{{"timeZone", c.zone.is_null() ? undefined_value() : c.zone}});
        EXPECT_EQ(follow_settings_time_zone(*store), c.used);
        // Formatting takes no zone argument, which shows that the call above changed the zone used
        // for dates, not just the name it answered.
        EXPECT_EQ(format_date(london_midnight, "yyyy-MM-dd HH:mm"), c.shown) << c.used;
    }
}

} // namespace brindle
