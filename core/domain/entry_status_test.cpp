/*
 * Pins down entry statuses, badge JSON, work values and settings defaults with tables of cases.
 * Each table row carries its input and expected result, and a loop feeds it to the function under
 * test, streaming a label so that a failure names its row. Invoices come from an in-memory map
 * behind the lookup callback, so no store is needed.
 */
#include "core/domain/entry_status.h"

#include <gtest/gtest.h>

namespace brindle {

TEST(EntryStatus, FollowsTheInvoiceOnlyWithTheDetailedSetting) {
    std::map<std::string, Json> invoices = {{"d", Json{{"id", "d"}, {"status", "draft"}}},
                                            {"s", Json{{"id", "s"}, {"status", "sent"}}},
                                            {"p", Json{{"id", "p"}, {"status", "paid"}}},
                                            {"v", Json{{"id", "v"}, {"status", "void"}}}};
    // Holds the map by reference, so the map must outlive the lookup; an unknown id gives nullopt,
    // as InvoiceLookup promises.
    InvoiceLookup lookup = [&](const std::string& id) -> std::optional<Json> {
        auto found = invoices.find(id);
        return found == invoices.end() ? std::nullopt : std::optional<Json>(found->second);
    };
    struct Case {
        std::optional<std::string> invoice_id;
        const char* simple;
        const char* detailed;
    };
    // The last two rows are where the settings disagree most: a void invoice, and the id "gone"
    // that is absent from the map, are "billed" in simple mode but "unbilled" in detailed mode.
    const Case cases[] = {
        {std::nullopt, "unbilled", "unbilled"},
        {"d", "billed", "draft"},
        {"s", "billed", "sent"},
        {"p", "billed", "paid"},
        {"v", "billed", "unbilled"},
        {"gone", "billed", "unbilled"},
    };
    for (const auto& c : cases) {
        Json entry = Json{{"id", "e"}};
        // Without an id the member is left out altogether, which tests a missing invoiceId rather
        // than an empty one.
        if (c.invoice_id)
            entry["invoiceId"] = *c.invoice_id;
        EXPECT_EQ(entry_status(entry, lookup, false), c.simple) << c.invoice_id.value_or("none");
        EXPECT_EQ(entry_status(entry, lookup, true), c.detailed) << c.invoice_id.value_or("none");
    }
    // "void" has no badge of its own, so its row checks the fallback to "Unbilled".
    const std::pair<const char*, const char*> badges[] = {
        {"unbilled", R"({"label":"Unbilled","status":"unbilled"})"},
        {"billed", R"({"label":"Billed","status":"billed"})"},
        {"draft", R"({"label":"Draft","status":"draft"})"},
        {"printed", R"({"label":"Printed","status":"printed"})"},
        {"sent", R"({"label":"Sent","status":"sent"})"},
        {"paid", R"({"label":"Paid","status":"paid"})"},
        {"void", R"({"label":"Unbilled","status":"unbilled"})"},
    };
    // Comparing the dumped text fixes the member names and their order as well as the values.
    for (const auto& [status, badge] : badges)
        EXPECT_EQ(badge_json(status_badge(status)).dump(), badge) << status;
}

TEST(EntryStatus, ValuesOfWork) {
    Json client = Json{{"id", "c"}, {"hourlyRates", Json::array({Json{{"id", "r"}, {"rateInPence", 6000}}})}};
    Json no_rates = Json{{"id", "n"}, {"hourlyRates", Json::array()}};
    struct Case {
        const char* what;
        WorkKind kind;
        Json entry;
        std::optional<Json> client;
        Money expected;
    };
    // The rounding rows guard the order of arithmetic: 90 minutes at 3333 is exactly 4999.5 and
    // goes up to 5000, while 11 minutes at 150 lands just below 27.5 in doubles and gives 27. The
    // mileage row carries its own rate of 1, which would give 12 instead of 540 if it were used.
    const Case cases[] = {
        {"11 minutes at 330 pence", WorkKind::time, Json{{"minutes", 11}, {"rateInPence", 330}}, client, 60},
        {"90 minutes at 3333 pence", WorkKind::time, Json{{"minutes", 90}, {"rateInPence", 3333}}, client,
         5000},
        {"1 minute at 100 pence", WorkKind::time, Json{{"minutes", 1}, {"rateInPence", 100}}, client, 2},
        {"11 minutes at 150 pence", WorkKind::time, Json{{"minutes", 11}, {"rateInPence", 150}}, client, 27},
        {"the client's first rate", WorkKind::time, Json{{"minutes", 30}}, client, 3000},
        {"no rate anywhere", WorkKind::time, Json{{"minutes", 30}}, no_rates, 0},
        {"no client", WorkKind::time, Json{{"minutes", 30}}, std::nullopt, 0},
        {"charges are not counted", WorkKind::time,
         Json{{"minutes", 60},
              {"rateInPence", 100},
              {"expenses", Json::array({Json{{"amountInPence", 500}}})}},
         client, 100},
        {"mileage at the current rate", WorkKind::mileage, Json{{"miles", 12}, {"rateInPence", 1}}, client,
         12 * 45},
    };
    for (const auto& c : cases)
        EXPECT_EQ(work_item_value(c.kind, c.entry, c.client, 45), c.expected) << c.what;
}

TEST(EntryStatus, SettingsReadersTolerateAMissingRow) {
    // The literal 45 ties the test to the default mileage rate, so changing that default means
    // changing this line.
    EXPECT_EQ(settings_view(std::nullopt).mileage_rate_in_pence, 45);
    EXPECT_FALSE(settings_view(std::nullopt).detailed_entry_status);
    auto view = settings_view(Json{{"id", 1}, {"mileageRateInPence", 50}, {"detailedEntryStatus", true}});
    EXPECT_EQ(view.mileage_rate_in_pence, 50);
    EXPECT_TRUE(view.detailed_entry_status);
}

} // namespace brindle
