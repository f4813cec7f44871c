/*
 * Checks the status line through a table of baselines, devices and sync times, each row paired
 * with the exact text expected. The clock is a fixed constant, so the relative time in the text
 * cannot drift between runs.
 */
#include "core/sync/sync_line.h"

#include <gtest/gtest.h>

namespace brindle {

TEST(SyncLine, SaysWhereTheLocalDataComesFrom) {
    constexpr Instant now = 1'767'225'600'000;
    // Instants count milliseconds here: 5 * 60'000 is 300'000, which the line must word as five
    // minutes.
    constexpr Instant five_minutes_ago = now - 5 * 60'000;
    const std::string restore =
        R"({"type":"restore","backupNumber":7,"date":"15 Dec 2025","description":"Before the move"})";
    struct Case {
        const char* baseline;
        std::optional<std::string> pushed_by;
        std::optional<Instant> last_synced_at;
        const char* line;
    };
    // The rows cover a restore with and without a sync, a record of another type, a restore
    // lacking its number and text that is not JSON.
    const Case cases[] = {
        {restore.c_str(), "Desktop", five_minutes_ago,
         "Last synced 5 minutes ago · from Desktop · based on Backup #7 \"Before the move\" (15 Dec 2025)"},
        {restore.c_str(), std::nullopt, std::nullopt,
         "Based on Backup #7 \"Before the move\" (15 Dec 2025) · not yet synced"},
        {R"({"type":"restore","backupNumber":3})", std::nullopt, five_minutes_ago,
         "Last synced 5 minutes ago · based on Backup #3"},
        {R"({"type":"sync-pull","time":"2025-12-15T14:30:00.000Z"})", "Web", five_minutes_ago,
         "Last synced 5 minutes ago · from Web"},
        {R"({"type":"restore","date":"15 Dec 2025"})", std::nullopt, std::nullopt, "Local data, never synced"},
        {"not json", std::nullopt, std::nullopt, "Local data, never synced"},
        {"", "Desktop", five_minutes_ago, "Last synced 5 minutes ago · from Desktop"},
    };
    // The baseline is streamed so that a failing row can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(sync_line(c.baseline, c.pushed_by, c.last_synced_at, now), c.line) << c.baseline;
}

} // namespace brindle
