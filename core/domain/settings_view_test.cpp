/*
 * Checks how typed mileage rates are parsed, and that the settings view falls back to defaults and
 * then follows a saved rate, using a real store in a temporary directory.
 */
#include "core/domain/settings_view.h"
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
    // The text is added to the message so that a failure names its case.
    for (const Case& c : cases)
        EXPECT_EQ(read_mileage_rate(c.text), c.pence) << c.text;
}

TEST(SettingsView, DefaultsWithoutRowAndFollowsSavedRate) {
    testing::TemporaryDirectory directory;
    FixedClock clock{0};
    auto store = Store::open(directory / "brindle.db", clock);
    // Removes any settings row, so the first view has only defaults to show and the later save
    // must add the row itself.
    store->write({"settings"}, [](Transaction& t) { t.clear("settings"); });

    Json view = settings_view(*store);
    EXPECT_EQ(view["mileageRateInPence"], 45);
    EXPECT_EQ(view["detailedEntryStatus"], false);

    save_mileage_rate(*store, 40);
    EXPECT_EQ(settings_view(*store)["mileageRateInPence"], 40);
    // Reads the row directly, so the check doesn't rest on settings_view alone.
    EXPECT_EQ((*store->get("settings", 1))["mileageRateInPence"], 40);
}

} // namespace brindle
