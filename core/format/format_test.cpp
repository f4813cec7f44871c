/*
 * Checks money, duration, date and day-group text, mostly against rows read from a JSON table. In
 * a row the last element is the expected result and those before it are the arguments, with null
 * standing for "no value". The money rows run twice, under the locale the process starts with and
 * under a German one, so equal results show that the locale has no influence. Moments are written
 * as local date-time text, which one helper turns into instants before the functions under test
 * see them.
 */
#include "core/format/calendar.h"
#include "core/format/group_by_day.h"
#include "core/format/money.h"

#include <clocale>
#include <ctime>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace brindle {

namespace {

// The formatting cases, kept as data beside the other test files.
const nlohmann::json& vectors() {
    // Parsed on the first call and shared by later ones. A file that cannot be opened or parsed
    // makes parse throw, so the calling test fails instead of looping over nothing.
    static const nlohmann::json data = [] {
        std::ifstream in(std::string(BRINDLE_TEST_DATA) + "/format-vectors.json");
        return nlohmann::json::parse(in);
    }();
    return data;
}

// "yyyy-MM-ddTHH:mm:ss" in local time.
Instant local(const std::string& text) {
    // Fields are cut at fixed offsets, so the text needs its leading zeros. std::tm counts years
    // from 1900 and months from 0: "2025-03" becomes 125 and 2.
    std::tm parts{};
    parts.tm_year = std::stoi(text.substr(0, 4)) - 1900;
    parts.tm_mon = std::stoi(text.substr(5, 2)) - 1;
    parts.tm_mday = std::stoi(text.substr(8, 2));
    parts.tm_hour = std::stoi(text.substr(11, 2));
    parts.tm_min = std::stoi(text.substr(14, 2));
    parts.tm_sec = std::stoi(text.substr(17, 2));
    // Lets mktime decide whether summer time applies on that date; 0 would move summer moments by
    // an hour.
    parts.tm_isdst = -1;
    // mktime counts seconds, an Instant milliseconds.
    return static_cast<Instant>(std::mktime(&parts)) * 1000;
}

// Runs the checks with the whole process locale set to `name`, as the window's toolkit sets it from
// the user's environment, and puts the classic locale back afterwards.
void under_locale(const char* name, const std::function<void()>& checks) {
    // A fatal assertion leaves this function, so the checks cannot pass under the wrong locale.
    ASSERT_NE(std::setlocale(LC_ALL, name), nullptr) << name << " is not installed (scripts/deps test adds it)";
    checks();
    std::setlocale(LC_ALL, "C");
}

void check_money_vectors() {
    for (const auto& c : vectors()["formatMoney"])
        EXPECT_EQ(format_money(c[0].get<Money>()), c[1].get<std::string>());
    for (const auto& c : vectors()["parsePounds"]) {
        // A null expectation means the text must be refused, which is different from an amount of
        // 0.
        auto expected = c[1].is_null() ? std::nullopt : std::optional<Money>(c[1].get<Money>());
        EXPECT_EQ(parse_pounds(c[0].get<std::string>()), expected) << c[0];
    }
    for (const auto& c : vectors()["poundsText"])
        EXPECT_EQ(pounds_text(c[0].get<Money>()), c[1].get<std::string>());
    for (const auto& c : vectors()["hoursText"])
        EXPECT_EQ(hours_text(c[0].get<std::int64_t>()), c[1].get<std::string>());
    for (const auto& c : vectors()["formatDuration"])
        EXPECT_EQ(format_duration(c[0].get<std::int64_t>()), c[1].get<std::string>());
}

} // namespace

TEST(Format, MoneyAndPounds) {
    check_money_vectors();
}

// A decimal comma in the process locale changes nothing: "12.50" is 1250 pence, not 1200.
TEST(Format, NumbersIgnoreADecimalCommaLocale) {
    under_locale("de_DE.UTF-8", [] {
        check_money_vectors();
        // The exponent is applied and the blank ends the number; on the next line the comma ends
        // it.
        EXPECT_EQ(parse_leading_number("1.5e3 mi"), 1500.0);
        EXPECT_EQ(parse_whole_number("12,7"), 12);
    });
}

// The products look like exact halves but need not be: 11/60 × 150 is 27.5 on paper and just under
// it as a double, so 27 is right, while 1.5 × 3333 is exactly 4999.5 and goes up.
TEST(Format, RoundHalfUpFollowsTheDoubleNotTheDecimal) {
    const std::pair<double, double> cases[] = {{2.5, 3},
                                               {-2.5, -2},
                                               {0.49999999999999994, 0},
                                               {1.005 * 100, 100},
                                               {(11.0 / 60) * 150, 27},
                                               {(90.0 / 60) * 3333, 5000},
                                               {(11.0 / 60) * 330, 60}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(round_half_up(value), expected) << value;
}

TEST(Format, DatesDaysAndLabels) {
    for (const auto& c : vectors()["formatDate"])
        EXPECT_EQ(format_date(local(c[0]), c[1].get<std::string>()), c[2].get<std::string>()) << c[1];
    for (const auto& c : vectors()["parseDay"]) {
        auto expected = c[1].is_null() ? std::nullopt : std::optional<Instant>(local(c[1]));
        EXPECT_EQ(parse_day(c[0].get<std::string>()), expected) << c[0];
    }
    // These rows hold the present moment first and the day second, the reverse of the call.
    for (const auto& c : vectors()["dayLabel"])
        EXPECT_EQ(day_label(local(c[1]), local(c[0])), c[2].get<std::string>()) << c[0] << " " << c[1];
    for (const auto& c : vectors()["timeAgo"])
        EXPECT_EQ(time_ago(local(c[1]), local(c[0])), c[2].get<std::string>()) << c[0] << " " << c[1];
}

TEST(Format, GroupByDayStartsAGroupWheneverTheLabelChanges) {
    Instant now = local("2025-03-12T10:00:00"); // a Wednesday
    Instant monday = local("2025-03-10T00:00:00");
    Instant sunday = local("2025-03-09T00:00:00");
    auto date_of = [](Instant day) { return day; };

    // One hour past midnight is still Monday, so the first two items share a group.
    auto two = group_by_day(std::vector<Instant>{monday, monday + 3600000, sunday}, date_of, now);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].label, "Mon · 10 Mar 2025");
    EXPECT_EQ(two[0].items.size(), 2u);
    EXPECT_EQ(two[1].label, "Sun · 9 Mar 2025");

    // Only the last group is compared, so the second Monday opens a third group.
    auto three = group_by_day(std::vector<Instant>{monday, sunday, monday}, date_of, now);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[2].label, "Mon · 10 Mar 2025");
}

} // namespace brindle
