#include "core/store/preferences.h"
#include "tests/support/temporary_directory.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace brindle {

TEST(Preferences, ThemeMigratesTheEarlierFlagOnce) {
    struct Case {
        const char* stored;
        const char* theme;
        const char* after;
    };
    const Case cases[] = {
        {"{}", "system", "{}"},
        {R"({"brindle-dark":"1"})", "dark", R"({"brindle-theme":"dark"})"},
        {R"({"brindle-dark":"0"})", "light", R"({"brindle-theme":"light"})"},
        {R"({"brindle-dark":"yes","brindle-theme":"dark"})", "light", R"({"brindle-theme":"light"})"},
        {R"({"brindle-theme":"light"})", "light", R"({"brindle-theme":"light"})"},
        {R"({"brindle-theme":"purple"})", "system", R"({"brindle-theme":"purple"})"},
        {"not json", "system", "not json"},
    };
    for (const auto& c : cases) {
        testing::TemporaryDirectory directory;
        std::ofstream(directory / "prefs.json") << c.stored;
        Preferences preferences(directory / "prefs.json");
        EXPECT_EQ(preferences.theme(), c.theme) << c.stored;
        std::ifstream in(directory / "prefs.json");
        std::string after((std::istreambuf_iterator<char>(in)), {});
        if (std::string(c.after) == "not json")
            EXPECT_EQ(after, "not json");
        else
            EXPECT_EQ(nlohmann::json::parse(after), nlohmann::json::parse(c.after)) << c.stored;
    }
}

TEST(Preferences, SetGetRemove) {
    testing::TemporaryDirectory directory;
    Preferences preferences(directory / "prefs.json");
    EXPECT_FALSE(preferences.get("brindle.deviceId"));
    preferences.set("brindle.deviceId", "abc");
    EXPECT_EQ(Preferences(directory / "prefs.json").get("brindle.deviceId"), "abc");
    preferences.remove("brindle.deviceId");
    EXPECT_FALSE(preferences.get("brindle.deviceId"));
}

} // namespace brindle
