/*
 * Checks the names given to files to save and the CSV exports as a live server sends them. The
 * first test calls attachment_disposition directly. The second fills the store through the
 * server's setup function, then reads the list of exports, a large export, an empty one and a
 * blank template, and ends with names that must not be found. The expected texts are spelled out
 * in full, so a change to a heading, a quoting rule or a number format shows up here.
 */
#include "core/base/clock.h"
#include "core/store/store.h"
#include "server/brindle_server.h"
#include "server/downloads.h"
#include "server/testing/live_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace brindle {

namespace {

using testing::LiveServer;

} // namespace

TEST(Downloads, NamesTheFileToSaveWithAPlainFallbackForOtherCharacters) {
    // A character outside ASCII becomes one underscore, however many bytes it takes: "é" is C3 A9
    // in UTF-8 yet gives "Caf_". In the last name the quote, the backslash, CR and LF each give
    // one, hence "a_b_c__.csv".
    const std::pair<std::string, std::string> cases[] = {
        {"clients.csv", R"(attachment; filename="clients.csv")"},
        {"Billing Detail 2024-25.csv", R"(attachment; filename="Billing Detail 2024-25.csv")"},
        {"Café £5.csv", R"(attachment; filename="Caf_ _5.csv"; filename*=UTF-8''Caf%C3%A9%20%C2%A35.csv)"},
        {"a\"b\\c\r\n.csv", R"(attachment; filename="a_b_c__.csv"; filename*=UTF-8''a%22b%5Cc%0D%0A.csv)"},
    };
    for (const auto& [name, disposition] : cases)
        EXPECT_EQ(attachment_disposition(name), disposition) << name;
}

TEST(Downloads, TheCsvFilesStreamFromTheStoreAndTheTemplatesHoldTheirHeaders) {
    LiveServer server([](Store& store) {
        std::vector<Json> entries;
        // The ids run from t10000 to t12999, all of the same length, so their order as text is
        // also their order as numbers. The expected rows follow that order.
        for (int i = 0; i < 3000; ++i)
            entries.push_back(Json{{"id", "t" + std::to_string(10000 + i)},
                                   {"clientId", "c1"},
                                   {"date", instant_value(LiveServer::march_6_2025)},
                                   {"minutes", 90},
                                   {"rateInPence", 6000},
                                   {"description", "Design, \"phase\" " + std::to_string(i)}});
        store.write({"clients", "timeEntries"}, [&](Transaction& t) {
            t.add("clients", Json{{"id", "c1"}, {"name", "Acme"}, {"contacts", Json::array()}});
            t.add_many("timeEntries", entries);
        });
    });

    auto list = server.get("/api/exports/csv");
    ASSERT_EQ(list.status, 200) << list.body;
    EXPECT_EQ(nlohmann::json::parse(list.body), nlohmann::json::parse(R"({"files":[
                  {"name":"clients.csv","url":"/api/exports/csv/clients.csv"},
                  {"name":"time-entries.csv","url":"/api/exports/csv/time-entries.csv"},
                  {"name":"mileage-entries.csv","url":"/api/exports/csv/mileage-entries.csv"},
                  {"name":"expenses.csv","url":"/api/exports/csv/expenses.csv"}]})"));

    auto file = server.get("/api/exports/csv/time-entries.csv");
    ASSERT_EQ(file.status, 200) << file.body;
    EXPECT_EQ(file.headers["content-type"], "text/csv; charset=utf-8");
    EXPECT_EQ(file.headers["content-disposition"], R"(attachment; filename="time-entries.csv")");
    EXPECT_EQ(file.headers["transfer-encoding"], "chunked");
    EXPECT_EQ(file.headers["cache-control"], "no-store");
    // The 90 minutes come out as 1.50 hours and the 6000 pence as 60.00. The description is quoted
    // for its comma, with its inner quotes doubled. Each row ends in an empty Notes field, and no
    // newline follows the last.
    std::string expected = "Date,Client,Description,Hours,Rate (£),Notes";
    for (int i = 0; i < 3000; ++i)
        expected += "\n2025-03-06,Acme,\"Design, \"\"phase\"\" " + std::to_string(i) + "\",1.50,60.00,";
    EXPECT_EQ(file.body, expected);

    auto empty = server.get("/api/exports/csv/expenses.csv");
    EXPECT_EQ(empty.body, "Date,Amount (£),Category,Description,Notes");

    auto templates = server.get("/api/exports/csv-templates");
    ASSERT_EQ(templates.status, 200);
    EXPECT_EQ(nlohmann::json::parse(templates.body)["files"][2],
              nlohmann::json::parse(R"({"name":"mileage-entries-template.csv",
                  "url":"/api/exports/csv-templates/mileage-entries-template.csv"})"));
    auto blank = server.get("/api/exports/csv-templates/mileage-entries-template.csv");
    EXPECT_EQ(blank.headers["content-disposition"], R"(attachment; filename="mileage-entries-template.csv")");
    EXPECT_EQ(blank.body, "Date,Client,Description,Miles,Notes");

    // A name is found only under its own path: the template's name is refused among the exports,
    // and the export's name among the templates.
    for (const char* unknown : {"/api/exports/csv/invoices.csv", "/api/exports/csv/clients-template.csv",
                                "/api/exports/csv-templates/clients.csv"}) {
        auto refused = server.get(unknown);
        EXPECT_EQ(refused.status, 404) << unknown;
        EXPECT_EQ(nlohmann::json::parse(refused.body)["error"]["code"], "not_found") << unknown;
    }
}

} // namespace brindle
