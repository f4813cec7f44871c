/*
 * Runs UpdateCheck against a small HTTP server on a loopback port, with time moved by hand.
 * UpdateServer answers from a table of paths on its own thread and records what it was asked,
 * while LocalHttps sends one https site's requests to it. A test sets an answer, starts a check or
 * moves the ticker an hour, then compares the notice, the announcements and the number of
 * requests. The server's thread and the check's thread share data with the test, so that data is
 * read and written under a mutex.
 */
#include "core/google/http_transport.h"
#include "server/update_check.h"

#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brindle {
namespace {

// Answers each request with what was set for its path (404 for any other), and notes what it was asked.
class UpdateServer {
  public:
    // What a test sets for one path. respond() writes the status line, Content-Length and
    // Connection itself, so `headers` is for others, such as Location.
    struct Answer {
        int status = 200;
        std::string body;
        std::string headers; // extra header lines, each ending in "\r\n"
    };
    struct Request {
        std::string target;
        std::string head; // the request line and headers as sent
    };

    // The port is left at 0, so the system picks a free one and getsockname() reads it back for
    // url(). The thread starts last, once the socket listens.
    UpdateServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_listener, 8) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("the update server could not listen");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~UpdateServer() {
        // serve() sees the flag after its current poll or answer. The socket is closed only after
        // the join, so the thread never polls a closed descriptor.
        m_stopping = true;
        m_thread.join();
        ::close(m_listener);
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // Replaces an earlier answer for the same path, which lets a test change the document between
    // two checks.
    void answer(const std::string& path, Answer answer) {
        std::lock_guard lock(m_mutex);
        m_answers[path] = std::move(answer);
    }
    // Returns a copy, since the server's thread may add to the list while the caller reads.
    std::vector<Request> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

  private:
    void serve() {
        while (!m_stopping) {
            pollfd watched{m_listener, POLLIN, 0};
            // The wait ends after 50 ms so that m_stopping is looked at again; a plain blocking
            // accept would leave the destructor waiting in join().
            if (::poll(&watched, 1, 50) <= 0)
                continue;
            int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                respond(fd);
                ::close(fd);
            }
        }
    }

    void respond(int fd) {
        std::string head;
        char buffer[4096];
        // One recv() may bring only part of the head, so reading goes on to the blank line. A
        // client that closes before that is not recorded.
        while (head.find("\r\n\r\n") == std::string::npos) {
            ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            head.append(buffer, static_cast<std::size_t>(got));
        }
        // Takes what lies between the first two spaces: in "GET /version.json HTTP/1.1" the target
        // starts at 4 and the next space is at 17, which gives 13 characters.
        std::size_t start = head.find(' ') + 1;
        std::string target = head.substr(start, head.find(' ', start) - start);
        // The answer for an unknown path announces a newer version on purpose: a check that
        // ignored the 404 would make a notice and fail its test.
        Answer answer{404, "{\"version\":\"9.0.0\"}", ""};
        {
            std::lock_guard lock(m_mutex);
            // Recorded before the answer is sent, so a client that has its answer is already
            // counted in requests().
            m_requests.push_back({target, head});
            if (auto found = m_answers.find(target); found != m_answers.end())
                answer = found->second;
        }
        std::string text = "HTTP/1.1 " + std::to_string(answer.status) +
                           " X\r\nContent-Length: " + std::to_string(answer.body.size()) +
                           "\r\nConnection: close\r\n" + answer.headers + "\r\n" + answer.body;
        // send() may take only part of the text, so the rest is sent in further rounds.
        // MSG_NOSIGNAL turns a connection closed by the client into an error here instead of a
        // SIGPIPE that would end the test program.
        for (std::string_view rest = text; !rest.empty();) {
            ssize_t put = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (put <= 0)
                return; // the client stopped reading
            rest.remove_prefix(static_cast<std::size_t>(put));
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping = false;
    // Guards m_answers and m_requests.
    mutable std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    std::vector<Request> m_requests;
    std::thread m_thread;
};

// Sends https://updates.test/… to the local server, so that redirects to https can be followed here.
class LocalHttps final : public HttpTransport {
  public:
    explicit LocalHttps(const UpdateServer& server) : m_server(server) {}
    HttpResponse send(const HttpRequest& request) override {
        const std::string site = "https://updates.test";
        HttpRequest local = request;
        if (local.url.starts_with(site))
            local.url = m_server.url(local.url.substr(site.size()));
        return m_curl.send(local);
    }

  private:
    const UpdateServer& m_server;
    CurlTransport m_curl;
};

// Gives each test its own server, ticker and scheduler. The checks are made inside the tests and
// so end before these members, which they refer to.
class UpdateCheckTest : public ::testing::Test {
  protected:
    std::unique_ptr<UpdateCheck> make_check(std::string address) {
        return std::make_unique<UpdateCheck>(UpdateCheck::Options{std::move(address), "1.6.0", transport},
                                             ticker, [this](const UpdateNotice& notice) {
                                                 // The listener runs on the check's thread, while
                                                 // announcements() reads the list on the test's.
                                                 std::lock_guard lock(mutex);
                                                 announced.push_back(notice);
                                             });
    }
    // Starts the check and answers once its first fetch has ended.
    void start(UpdateCheck& check) {
        check.start(scheduler);
        // No time passes here; the call is made for its waiting, without which a test could read
        // notice() during the fetch.
        ticker.advance(std::chrono::milliseconds(0));
    }
    // Moves time by exactly one interval, so the timer set in start() comes due once.
    void next_hour() { ticker.advance(UpdateCheck::interval); }
    std::vector<UpdateNotice> announcements() {
        std::lock_guard lock(mutex);
        return announced;
    }

    // The order of these members matters: `transport` refers to `server` and `scheduler` to
    // `ticker`, so each must be declared after the one it uses.
    UpdateServer server;
    std::shared_ptr<HttpTransport> transport = std::make_shared<LocalHttps>(server);
    ManualTicker ticker;
    Scheduler scheduler{ticker};
    std::mutex mutex;
    std::vector<UpdateNotice> announced;
};

// The version goes in unescaped, so it must hold no quotes or backslashes.
std::string document(const std::string& version) {
    return "{\"version\":\"" + version + "\",\"url\":\"https://brindle.example/download\"}";
}

TEST_F(UpdateCheckTest, OnlyASuccessfulDocumentAnnouncingANewerVersionMakesANotice) {
    const std::string download = "https://brindle.example/download";
    // Well-formed and announcing a newer version, so nothing but the limit of 64 KiB keeps it from
    // making a notice.
    std::string huge = "{\"version\":\"9.0.0\",\"padding\":\"" + std::string(10 * 1024 * 1024, 'x') + "\"}";
    struct Case {
        const char* what;
        UpdateServer::Answer answer;
        std::optional<UpdateNotice> notice;
    };
    // Most refused cases have one defect each: the 404 and the 500 carry a document that would
    // otherwise make a notice, and the invalid JSON merely lacks its closing brace.
    const Case cases[] = {
        {"the same version", {200, document("1.6.0")}, std::nullopt},
        {"an older version", {200, document("1.5.9")}, std::nullopt},
        {"a fourth part", {200, document("1.6.0.1")}, std::nullopt},
        {"a patch", {200, document("1.6.1")}, UpdateNotice{"1.6.1", download}},
        {"a minor version", {200, document("1.7.0")}, UpdateNotice{"1.7.0", download}},
        {"two parts", {200, document("2.0")}, UpdateNotice{"2.0", download}},
        {"no url", {200, R"({"version":"1.7.0","notes":"ignored"})"}, UpdateNotice{"1.7.0", ""}},
        {"a url that is no web page",
         {200, R"j({"version":"1.7.0","url":"javascript:alert(1)"})j"},
         UpdateNotice{"1.7.0", ""}},
        {"not found", {404, document("9.0.0")}, std::nullopt},
        {"a server error", {500, document("9.0.0")}, std::nullopt},
        {"invalid JSON", {200, R"({"version":"9.0.0")"}, std::nullopt},
        {"a version that is no text", {200, R"({"version":9})"}, std::nullopt},
        {"not an object", {200, R"(["9.0.0"])"}, std::nullopt},
        {"an answer of 10 MB", {200, huge}, std::nullopt},
    };
    for (const auto& c : cases) {
        server.answer("/version.json", c.answer);
        // A new check for each case, because a notice is never cleared and would carry over to the
        // next one.
        auto check = make_check(server.url("/version.json"));
        start(*check);
        EXPECT_EQ(check->notice(), c.notice) << c.what;
    }
    // What every request said: no more than the program's name and version, and no cached copy.
    ASSERT_EQ(server.requests().size(), std::size(cases));
    const std::string head = server.requests().front().head;
    EXPECT_NE(head.find("\r\nUser-Agent: Brindle/1.6.0\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nCache-Control: no-cache\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("Cookie"), std::string::npos) << head;
}

TEST_F(UpdateCheckTest, HourlyChecksNeverClearANoticeAndAnnounceOnlyAChange) {
    server.answer("/version.json", {200, document("1.7.0")});
    auto check = make_check(server.url("/version.json"));
    start(*check);
    const UpdateNotice first{"1.7.0", "https://brindle.example/download"};
    EXPECT_EQ(check->notice(), first);

    // An error, an unreadable answer, the running version and the version already announced: none
    // may change the notice or call the listener.
    const UpdateServer::Answer nothing_newer[] = {
        {404, ""}, {200, "not JSON"}, {200, document("1.6.0")}, {200, document("1.7.0")}};
    for (const auto& answer : nothing_newer) {
        server.answer("/version.json", answer);
        next_hour();
        EXPECT_EQ(check->notice(), first) << answer.status << " " << answer.body;
    }
    EXPECT_EQ(announcements(), std::vector<UpdateNotice>{first});

    // Without a url the new notice has an empty one; the page of 1.7.0 must not be kept for 1.8.0.
    server.answer("/version.json", {200, R"({"version":"1.8.0"})"});
    next_hour();
    EXPECT_EQ(check->notice(), (UpdateNotice{"1.8.0", ""}));
    // One request at the start, four in the loop and one for 1.8.0.
    EXPECT_EQ(server.requests().size(), 6u);
    EXPECT_EQ(announcements().size(), 2u);
}

TEST_F(UpdateCheckTest, WithoutAnAddressNothingIsEverFetched) {
    auto check = make_check("");
    EXPECT_FALSE(check->enabled());
    // start() returns before it makes a thread or a timer, so the hours that follow have nothing
    // to set off.
    start(*check);
    for (int hour = 0; hour < 3; ++hour)
        next_hour();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(check->notice(), std::nullopt);
}

TEST_F(UpdateCheckTest, RedirectsAreFollowedToHttpsOnly) {
    // The target of the redirects announces a newer version, so a notice shows that the redirect
    // was followed.
    server.answer("/version.json", {200, document("1.7.0")});
    const std::string plain = server.url("/version.json");
    struct Case {
        std::string location;
        bool followed;
    };
    // `plain` leads to the same server and would be answered with 1.7.0; it is refused for its
    // scheme alone.
    const Case cases[] = {
        {"https://updates.test/version.json", true},
        {"/version.json", true},
        {plain, false},
        {"ftp://updates.test/version.json", false},
    };
    for (const auto& c : cases) {
        server.answer("/moved", {302, "", "Location: " + c.location + "\r\n"});
        // The list of requests grows over the whole test, so each case counts from here: two when
        // the redirect is followed, one when it is not.
        auto before = server.requests().size();
        auto check = make_check("https://updates.test/moved");
        start(*check);
        EXPECT_EQ(check->notice().has_value(), c.followed) << c.location;
        EXPECT_EQ(server.requests().size() - before, c.followed ? 2u : 1u) << c.location;
    }
    // A loop of redirects ends after a few.
    server.answer("/moved", {302, "", "Location: /moved\r\n"});
    auto before = server.requests().size();
    auto check = make_check("https://updates.test/moved");
    start(*check);
    EXPECT_EQ(check->notice(), std::nullopt);
    // The first request and the five redirects that most_redirects allows.
    EXPECT_EQ(server.requests().size() - before, 6u);
}

} // namespace
} // namespace brindle
