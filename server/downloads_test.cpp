/*
 * Checks how file answers are named and sent, first on attachment_disposition() alone and then
 * over a real socket. LiveServer fills a store in a temporary directory, starts a BrindleServer on
 * it, trades the token in the server's address for a session cookie and keeps the headers that
 * later get() calls send. The second test uses it to compare whole CSV bodies, with their headers,
 * against text built in the test.
 */
#include "core/base/clock.h"
#include "core/store/store.h"
#include "server/brindle_server.h"
#include "server/downloads.h"
#include "server/testing/raw_client.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace brindle {

namespace {

constexpr Instant march_6_2025 = 1741219200000; // London midnight, GMT

// A server on a data directory whose store already holds what `fill` wrote.
class LiveServer {
  public:
    // The store is filled while m_server is being initialised, so the data is there before the
    // server starts. start() must come before the first send(), which needs m_port, and the
    // sign-in before any get(), which sends m_head.
    explicit LiveServer(const std::function<void(Store&)>& fill)
        : m_server(prepared(m_directory.path(), m_clock, fill), m_clock) {
        m_port = m_server.start();
        m_thread = std::thread([this] { m_server.run(); });
        std::string address = m_server.address();
        std::string host = "Host: 127.0.0.1:" + std::to_string(m_port) + "\r\n";
        auto signed_in = send("GET /?token=" + address.substr(address.find("token=") + 6) + " HTTP/1.1\r\n" +
                              host + "Connection: close\r\n\r\n");
        std::string set_cookie = signed_in.headers["set-cookie"];
        // A Set-Cookie value carries attributes after the first semicolon; a request sends back
        // the name=value part alone.
        m_head =
            host + "Cookie: " + set_cookie.substr(0, set_cookie.find(';')) + "\r\nConnection: close\r\n\r\n";
    }
    ~LiveServer() {
        m_server.stop();
        m_thread.join();
    }

    testing::RawAnswer get(const std::string& target) const {
        return send("GET " + target + " HTTP/1.1\r\n" + m_head);
    }

  private:
    // The options of a server on `directory`, once its store holds what `fill` wrote.
    static ServerOptions prepared(const std::filesystem::path& directory, const Clock& clock,
                                  const std::function<void(Store&)>& fill) {
        // What open() returns is a temporary that dies at the end of this statement, so this
        // handle is gone before the server is constructed.
        fill(*Store::open(directory / "brindle.db", clock));
        return ServerOptions{directory, 0};
    }
    testing::RawAnswer send(const std::string& raw) const {
        testing::RawConnection connection(m_port);
        connection.send(raw);
        return connection.read();
    }

    // Declaration order matters: m_server's initialiser uses the directory and the clock, and
    // destruction in reverse order removes them after the server.
    testing::TemporaryDirectory m_directory;
    FixedClock m_clock{march_6_2025};
    BrindleServer m_server;
    int m_port = 0;
    std::thread m_thread;
    std::string m_head;
};

} // namespace

TEST(Downloads, NamesTheFileToSaveWithAPlainFallbackForOtherCharacters) {
    // The fallback replaces by character, not by byte: é and £ take two bytes each in UTF-8 yet
    // give one underscore each, while the exact name escapes both bytes, as in %C3%A9.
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
        // Five-digit ids, t10000 to t12999, sort as text in the order they were made, which is the
        // order the rows are expected in.
        for (int i = 0; i < 3000; ++i)
            entries.push_back(Json{{"id", "t" + std::to_string(10000 + i)},
                                   {"clientId", "c1"},
                                   {"date", instant_value(march_6_2025)},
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
    std::string expected = "Date,Client,Description,Hours,Rate (£),Notes";
    // 90 minutes become 1.50 hours and 6000 pence become 60.00. The description is quoted with its
    // inner quotes doubled, and the last comma leaves Notes empty. The newline stands before each
    // row, so the file does not end in one.
    for (int i = 0; i < 3000; ++i)
        expected += "\n2025-03-06,Acme,\"Design, \"\"phase\"\" " + std::to_string(i) + "\",1.50,60.00,";
    EXPECT_EQ(file.body, expected);

    // A table without rows still gives its header line, with no newline after it.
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

    // The last two names swap the two address families: a template name under csv and a plain name
    // under csv-templates. Neither family may answer for the other.
    for (const char* unknown : {"/api/exports/csv/invoices.csv", "/api/exports/csv/clients-template.csv",
                                "/api/exports/csv-templates/clients.csv"}) {
        auto refused = server.get(unknown);
        EXPECT_EQ(refused.status, 404) << unknown;
        EXPECT_EQ(nlohmann::json::parse(refused.body)["error"]["code"], "not_found") << unknown;
    }
}

} // namespace brindle
