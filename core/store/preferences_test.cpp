/*
 * Checks the device preferences and the file modes of the data directory against real files in a
 * temporary directory. The tests write a file or directory as an earlier run might have left it,
 * make the call, then look at the disk as well as at the returned value.
 */
#include "core/store/data_directory.h"
#include "core/store/preferences.h"
#include "tests/support/temporary_directory.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace brindle {

TEST(Preferences, ThemeMigratesTheEarlierFlagOnce) {
    struct Case {
        const char* stored;
        const char* theme;
        const char* after;
    };
    // Each row gives the file before, the theme returned and the file after. The "yes" row has
    // both keys and shows the old flag winning over the new one. The "purple" row shows that an
    // unknown theme reads as "system" but stays in the file.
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
        // This text cannot be parsed, so it is compared as it stands, which shows that reading a
        // broken file does not rewrite it.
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
    // A second object has only the file to read from, so this proves that set() reached the disk.
    EXPECT_EQ(Preferences(directory / "prefs.json").get("brindle.deviceId"), "abc");
    preferences.remove("brindle.deviceId");
    EXPECT_FALSE(preferences.get("brindle.deviceId"));
}

TEST(DataDirectory, IsMadeAndKeptPrivateToTheUser) {
    // The status starts zeroed, so a path that cannot be examined gives mode 0 and fails the
    // comparison. The mask drops the file type bits, leaving the permissions.
    auto mode = [](const std::filesystem::path& path) {
        struct stat status {};
        ::stat(path.c_str(), &status);
        return status.st_mode & 0777;
    };
    testing::TemporaryDirectory root;
    std::error_code error;

    // Neither "new" nor "brindle" exists yet, so the call has to make the parent too.
    create_private_directory(root / "new/brindle", error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(mode(root / "new/brindle"), 0700u);

    // A directory an earlier version left readable to everyone, with its files.
    std::filesystem::create_directory(root / "old");
    // Set outright, because the mode a new directory gets depends on the umask of the process.
    std::filesystem::permissions(root / "old", std::filesystem::perms(0755));
    std::ofstream(root / "old/prefs.json") << R"({"brindle-dark":"1"})";
    std::filesystem::permissions(root / "old/prefs.json", std::filesystem::perms(0644));
    create_private_directory(root / "old", error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(mode(root / "old"), 0700u);
    EXPECT_EQ(mode(root / "old/prefs.json"), 0600u);

    // Preferences are rewritten through a new file, which must be private from its first byte.
    std::filesystem::remove(root / "old/prefs.json");
    Preferences(root / "old/prefs.json").set("brindle-theme", "dark");
    EXPECT_EQ(mode(root / "old/prefs.json"), 0600u);
}

} // namespace brindle
