/*
 * Checks the baseline texts from three sides: how each kind of record is described, how a record
 * is cut to fit a Drive property, and when two records count as different origins. The first and
 * last tests run tables of cases, with SCOPED_TRACE naming the one that failed. The middle test
 * builds one oversized record and verifies both that the result fits and that no longer cut would.
 * All of it is plain text work, with no store or Drive behind it.
 */
#include "core/google/sync_drive.h"
#include "core/sync/baseline.h"

#include <gtest/gtest.h>

namespace brindle {

namespace {

// Reads the length of each character from its first byte, then requires that many bytes with the
// right continuation marks. 0xC3 shifted right by 5 is 6, so é must have two bytes; a text cut
// after its first byte fails the length check.
bool is_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[at]);
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        if (length == 0 || at + length > text.size())
            return false;
        for (std::size_t i = 1; i < length; ++i)
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
                return false;
        at += length;
    }
    return true;
}

} // namespace

TEST(Baseline, DescribesRestoresAndPulls) {
    struct Case {
        const char* text;
        std::optional<std::string> description;
    };
    // Empty texts are expected to act like missing ones, so the record with an empty description
    // and date is just "backup #3". A backup number held as text is refused, not converted.
    const Case cases[] = {
        {R"({"type":"restore","backupNumber":7,"date":"15 Dec 2025, 14:30","description":"Before the move"})",
         R"(backup #7 "Before the move" (15 Dec 2025, 14:30))"},
        {R"({"type":"restore","backupNumber":7,"date":"15 Dec 2025, 14:30"})",
         "backup #7 (15 Dec 2025, 14:30)"},
        {R"({"type":"restore","backupNumber":12,"description":"Year end"})", R"(backup #12 "Year end")"},
        {R"({"type":"restore","backupNumber":3,"description":"","date":""})", "backup #3"},
        {R"({"type":"restore","date":"15 Dec 2025, 14:30"})", std::nullopt}, // no number
        {R"({"type":"restore","backupNumber":"7"})", std::nullopt},
        {R"({"type":"sync-pull","time":"2025-12-15T14:30:00.000Z"})", "sync pull (2025-12-15T14:30:00.000Z)"},
        {R"({"type":"sync-pull"})", std::nullopt},
        {R"({"type":"snapshot","backupNumber":7})", std::nullopt},
        {R"([1,2])", std::nullopt},
        {"{not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(describe_baseline(c.text), c.description);
    }
    // Round trip: the record written for this instant must be readable by describe_baseline, with
    // the time in UTC to the millisecond.
    EXPECT_EQ(describe_baseline(sync_pull_baseline(1765809000000)), "sync pull (2025-12-15T14:30:00.000Z)");
}

// Drive refuses a property over 124 bytes (key and value), which would fail every push: a long
// description is cut where a character begins and ended with "…", inside the record.
TEST(Baseline, ThePropertyAlwaysFitsDrivesLimit) {
    // Each repeat is 21 bytes and mixes characters of one, two and three bytes, so a cut at an
    // arbitrary byte could easily land inside one.
    std::string long_description;
    for (int i = 0; i < 30; ++i)
        long_description += "Café ☕ «année» ";
    nlohmann::ordered_json record{{"type", "restore"},
                                  {"backupNumber", 42},
                                  {"date", "15 Dec 2025, 14:30"},
                                  {"description", long_description}};
    // The record without its description takes 81 bytes, the key 8 and the "…" 3, so 32 of the 124
    // remain. The cut lands at 31, because the next character, «, needs two bytes.
    std::string property = baseline_property(record.dump());
    EXPECT_LE(std::string_view("baseline").size() + property.size(), app_property_bytes);
    EXPECT_TRUE(is_utf8(property));
    auto shortened = nlohmann::ordered_json::parse(property);
    EXPECT_EQ(shortened["backupNumber"], 42);
    EXPECT_EQ(shortened["date"], "15 Dec 2025, 14:30");
    std::string description = shortened["description"];
    ASSERT_TRUE(description.ends_with("…"));
    std::string kept = description.substr(0, description.size() - std::string_view("…").size());
    EXPECT_TRUE(long_description.starts_with(kept));
    // As long as it can be: one more character would not fit.
    std::size_t next = kept.size() + 1;
    // Steps over continuation bytes to the end of the next character, here from 32 to 33, which
    // brings the property to 125 bytes.
    while ((static_cast<unsigned char>(long_description[next]) & 0xC0) == 0x80)
        ++next;
    shortened["description"] = long_description.substr(0, next) + "…";
    EXPECT_GT(8 + shortened.dump().size(), app_property_bytes);

    // A record that fits is written as it is; one without a description to cut is left out.
    std::string short_record = R"({"type":"restore","backupNumber":7,"description":"Before the move"})";
    EXPECT_EQ(baseline_property(short_record), short_record);
    EXPECT_EQ(baseline_property(""), "");
    // The date alone is over the limit and there is no description to shorten, so the empty text
    // is expected.
    std::string long_date = R"({"type":"restore","backupNumber":7,"date":")" + std::string(200, 'x') + "\"}";
    EXPECT_EQ(baseline_property(long_date), "");
}

TEST(Baseline, ProvenanceChangesOnlyWhenTheDescriptionsDiffer) {
    const std::string seven = R"({"type":"restore","backupNumber":7,"date":"15 Dec 2025"})";
    const std::string six = R"({"type":"restore","backupNumber":6,"date":"1 Dec 2025"})";
    // Too long for a property: the shortened form keeps 61 of the 150 letters. The two
    // descriptions therefore differ as text, and the last case passes only because the previous
    // record is cut the same way before comparing.
    const std::string seven_long =
        R"({"type":"restore","backupNumber":7,"description":")" + std::string(150, 'd') + R"("})";
    struct Case {
        const char* what;
        std::string previous, incoming;
        std::optional<std::string> previous_text, incoming_text; // nothing: no provenance members
    };
    const Case cases[] = {
        {"same record", seven, seven},
        {"neither", "", ""},
        {"another backup", six, seven, "backup #6 (1 Dec 2025)", "backup #7 (15 Dec 2025)"},
        {"none before", "", seven, "unknown", "backup #7 (15 Dec 2025)"},
        {"none now", seven, "not json", "backup #7 (15 Dec 2025)", "unknown"},
        {"the same record, shortened to fit", seven_long, baseline_property(seven_long)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nlohmann::ordered_json detail = nlohmann::ordered_json::object();
        add_provenance(detail, c.previous, c.incoming);
        // An unset previous_text marks a case where the detail object must stay untouched. Cases
        // that set it must set incoming_text as well, since both are dereferenced below.
        if (!c.previous_text) {
            EXPECT_EQ(detail, nlohmann::ordered_json::object());
            continue;
        }
        EXPECT_EQ(detail["provenanceChanged"], true);
        EXPECT_EQ(detail["previousBaseline"], *c.previous_text);
        EXPECT_EQ(detail["incomingBaseline"], *c.incoming_text);
    }
}

} // namespace brindle
