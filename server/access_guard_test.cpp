#include "server/access_guard.h"

#include <gtest/gtest.h>

namespace brindle {

namespace {

http::Request request(std::string method, std::string path,
                      std::vector<std::pair<std::string, std::string>> headers,
                      std::multimap<std::string, std::string> query = {}) {
    http::Request r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.headers = std::move(headers);
    r.query = std::move(query);
    return r;
}

} // namespace

TEST(AccessGuard, AnswersEachKindOfRequest) {
    AccessGuard guard("secret", 4100);
    const std::string cookie = "other=1; brindle_session_4100=secret";
    struct Case {
        const char* what;
        http::Request request;
        std::optional<int> status; // nothing: the request goes on to its route
    };
    const Case cases[] = {
        {"page by address", request("GET", "/dashboard", {{"Host", "127.0.0.1:4100"}}), std::nullopt},
        {"page by name", request("GET", "/", {{"Host", "localhost:4100"}}), std::nullopt},
        {"foreign host", request("GET", "/", {{"Host", "evil.example:4100"}}), 403},
        {"another port", request("GET", "/", {{"Host", "127.0.0.1:4101"}}), 403},
        {"no host", request("GET", "/api/frame", {{"Cookie", cookie}}), 403},
        {"api without cookie", request("GET", "/api/frame", {{"Host", "127.0.0.1:4100"}}), 401},
        {"api with a wrong cookie",
         request("GET", "/api/frame", {{"Host", "127.0.0.1:4100"}, {"Cookie", "brindle_session_4100=guess"}}),
         401},
        {"cookie of another launch",
         request("GET", "/api/frame",
                 {{"Host", "127.0.0.1:4100"}, {"Cookie", "brindle_session_4200=secret"}}),
         401},
        {"api with cookie", request("GET", "/api/frame", {{"Host", "127.0.0.1:4100"}, {"Cookie", cookie}}),
         std::nullopt},
        {"post from own page",
         request("POST", "/api/store/open",
                 {{"Host", "127.0.0.1:4100"}, {"Cookie", cookie}, {"Origin", "http://127.0.0.1:4100"}}),
         std::nullopt},
        {"cross-site post",
         request("POST", "/api/store/open",
                 {{"Host", "127.0.0.1:4100"}, {"Cookie", cookie}, {"Origin", "http://evil.example"}}),
         403},
        {"post from another port",
         request("DELETE", "/api/x",
                 {{"Host", "127.0.0.1:4100"}, {"Cookie", cookie}, {"Origin", "http://localhost:9"}}),
         403},
        {"token with the page", request("GET", "/", {{"Host", "127.0.0.1:4100"}}, {{"token", "secret"}}),
         std::nullopt},
        {"token elsewhere", request("GET", "/invoices", {{"Host", "127.0.0.1:4100"}}, {{"token", "secret"}}),
         302},
        {"wrong token", request("GET", "/", {{"Host", "127.0.0.1:4100"}}, {{"token", "secreT"}}), 401},
        {"wrong token elsewhere",
         request("GET", "/invoices", {{"Host", "127.0.0.1:4100"}}, {{"token", "secreT"}}), 401},
    };
    for (const auto& c : cases) {
        auto answer = guard.check(c.request);
        EXPECT_EQ(answer ? std::optional<int>(answer->status) : std::nullopt, c.status) << c.what;
    }
}

TEST(AccessGuard, TokenExchangeSetsAStrictHttpOnlyCookie) {
    AccessGuard guard("secret", 4100);
    const std::string strict = "brindle_session_4100=secret; Path=/; HttpOnly; SameSite=Strict";
    auto host = std::vector<std::pair<std::string, std::string>>{{"Host", "127.0.0.1:4100"}};

    // Elsewhere than the page, a redirect that drops the token and keeps the rest of the query.
    auto answer = guard.check(request("GET", "/invoices", host, {{"token", "secret"}, {"tab", "open"}}));
    ASSERT_TRUE(answer);
    std::map<std::string, std::string> headers(answer->headers.begin(), answer->headers.end());
    EXPECT_EQ(headers["Location"], "/invoices?tab=open");
    EXPECT_EQ(headers["Set-Cookie"], strict);

    // The page answers with the cookie itself, only for the right token on a GET of "/".
    EXPECT_EQ(guard.session_cookie_for(request("GET", "/", host, {{"token", "secret"}})), strict);
    EXPECT_EQ(guard.session_cookie_for(request("GET", "/", host, {{"token", "secreT"}})), std::nullopt);
    EXPECT_EQ(guard.session_cookie_for(request("GET", "/", host)), std::nullopt);
    EXPECT_EQ(guard.session_cookie_for(request("POST", "/", host, {{"token", "secret"}})), std::nullopt);
    EXPECT_EQ(guard.session_cookie_for(request("GET", "/invoices", host, {{"token", "secret"}})),
              std::nullopt);
}

} // namespace brindle
