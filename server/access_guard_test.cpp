/*
 * Checks which requests the guard lets through, refuses or redirects, what the token exchange
 * hands out, and where its redirect may point. Requests are built in memory and passed straight to
 * the guard, so no server or browser takes part. Two of the tests run tables of cases, and the
 * other follows the exchange step by step. Each test makes its own guard for port 4100 with the
 * token "secret", so no session carries over from one test to another.
 */
#include "server/access_guard.h"

#include <gtest/gtest.h>

namespace brindle {

namespace {

// Path and query are taken as already decoded, since nothing here parses a URL. The multimap keeps
// the query sorted by name and allows a name to repeat.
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

// The session cookie the token exchange hands out.
std::string sign_in(const AccessGuard& guard) {
    // Goes through session_cookie_for() and not check(), because for "/" check() only lets the
    // request pass and makes no session.
    auto set_cookie =
        guard.session_cookie_for(request("GET", "/", {{"Host", "127.0.0.1:4100"}}, {{"token", "secret"}}));
    // Cuts the value at the first ';', which leaves "brindle_session_4100=" and the session: the
    // part a browser sends back in its Cookie header. A refused exchange gives an empty text, so
    // the tests that need a session fail in their own expectations.
    return set_cookie ? set_cookie->substr(0, set_cookie->find(';')) : std::string();
}

} // namespace

TEST(AccessGuard, AnswersEachKindOfRequest) {
    AccessGuard guard("secret", 4100);
    // The unrelated cookie in front makes the guard find its own among several, not just at the
    // start of the header.
    const std::string cookie = "other=1; " + sign_in(guard);
    struct Case {
        const char* what;
        http::Request request;
        std::optional<int> status; // nothing: the request goes on to its route
    };
    // Several cases carry a valid cookie and still expect 403, which pins the order of the tests:
    // host and origin are judged before the session. "launch token as the cookie" pins that the
    // token itself is no session, and "post from another port" that a local origin counts only
    // with the right port.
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
        {"post without origin",
         request("POST", "/api/store/open", {{"Host", "127.0.0.1:4100"}, {"Cookie", cookie}}), 403},
        {"post the browser calls same-origin",
         request("POST", "/api/store/open",
                 {{"Host", "127.0.0.1:4100"}, {"Cookie", cookie}, {"Sec-Fetch-Site", "same-origin"}}),
         std::nullopt},
        {"post the browser calls cross-site",
         request("PUT", "/api/store/open",
                 {{"Host", "127.0.0.1:4100"}, {"Cookie", cookie}, {"Sec-Fetch-Site", "cross-site"}}),
         403},
        {"launch token as the cookie",
         request("GET", "/api/frame",
                 {{"Host", "127.0.0.1:4100"}, {"Cookie", "brindle_session_4100=secret"}}),
         401},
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
        // EXPECT lets the loop go on after a failure, so the case's name is printed to tell which
        // one failed.
        EXPECT_EQ(answer ? std::optional<int>(answer->status) : std::nullopt, c.status) << c.what;
    }
}

TEST(AccessGuard, TokenExchangeSetsAFreshStrictHttpOnlySession) {
    AccessGuard guard("secret", 4100);
    // Compared with ends_with below, so an attribute added, dropped or reordered in
    // session_cookie() fails the test.
    const std::string strict_attributes = "; Path=/; HttpOnly; SameSite=Strict";
    auto host = std::vector<std::pair<std::string, std::string>>{{"Host", "127.0.0.1:4100"}};

    // Elsewhere than the page, a redirect that drops the token and keeps the rest of the query.
    auto answer = guard.check(request("GET", "/invoices", host, {{"token", "secret"}, {"tab", "open"}}));
    ASSERT_TRUE(answer);
    // The map makes the headers easy to look up, and a missing one reads as an empty text and
    // fails its expectation. It also keeps just one header of each name, so repeated ones do not
    // show here; the redirect test below counts them.
    std::map<std::string, std::string> headers(answer->headers.begin(), answer->headers.end());
    EXPECT_EQ(headers["Location"], "/invoices?tab=open");
    const std::string& set_cookie = headers["Set-Cookie"];
    EXPECT_TRUE(set_cookie.starts_with("brindle_session_4100=")) << set_cookie;
    EXPECT_TRUE(set_cookie.ends_with(strict_attributes)) << set_cookie;
    // The launch token must not appear anywhere in the cookie, neither as the session's value nor
    // beside it.
    EXPECT_EQ(set_cookie.find("secret"), std::string::npos);

    // The page answers with the cookie itself, only for the right token on a GET of "/".
    auto on_page = guard.session_cookie_for(request("GET", "/", host, {{"token", "secret"}}));
    ASSERT_TRUE(on_page);
    EXPECT_TRUE(on_page->ends_with(strict_attributes)) << *on_page;
    // This and the next three calls each change one thing from the accepted request: the token's
    // last letter, the token's presence, the method, and the path.
    EXPECT_EQ(guard.session_cookie_for(request("GET", "/", host, {{"token", "secreT"}})), std::nullopt);
    EXPECT_EQ(guard.session_cookie_for(request("GET", "/", host)), std::nullopt);
    EXPECT_EQ(guard.session_cookie_for(request("POST", "/", host, {{"token", "secret"}})), std::nullopt);
    EXPECT_EQ(guard.session_cookie_for(request("GET", "/invoices", host, {{"token", "secret"}})),
              std::nullopt);

    // Each browser that opens the address gets its own session; both stay signed in.
    std::string first = sign_in(guard);
    // The second exchange must add a session and not replace the first, or the loop below would
    // fail for `first`.
    std::string second = sign_in(guard);
    EXPECT_NE(first, second);
    for (const auto& cookie : {first, second}) {
        auto signed_in = request("GET", "/api/frame", {{"Host", "127.0.0.1:4100"}, {"Cookie", cookie}});
        EXPECT_FALSE(guard.check(signed_in));
        EXPECT_TRUE(guard.signed_in(signed_in));
    }
}

// Each case is a GET with the right token, so check() reaches the redirect. The path "/" cannot be
// a case, because check() returns nothing for it; the empty path can, and is redirected to "/".
TEST(AccessGuard, TheRedirectAfterTheExchangeStaysOnThisServerAndInOneHeader) {
    AccessGuard guard("secret", 4100);
    auto host = std::vector<std::pair<std::string, std::string>>{{"Host", "127.0.0.1:4100"}};
    struct Case {
        const char* what;
        std::string path; // as decoded by the server
        std::multimap<std::string, std::string> query;
        std::string location;
    };
    // The expected locations follow from encoding first and collapsing slashes second. Two
    // backslashes become "%5C%5C", which holds no slash to collapse, and one "/" is put in front.
    // A '?' in the path becomes "%3F" and so starts no query. In the last case "page" comes before
    // "tab" because the multimap sorts by name, whatever the order written here.
    const Case cases[] = {
        {"CR LF in a query value",
         "/api/frame",
         {{"x", "\r\nSet-Cookie: pwn=1"}},
         "/api/frame?x=%0D%0ASet-Cookie%3A%20pwn%3D1"},
        {"LF alone in a query value",
         "/api/frame",
         {{"x", "\nLocation: //evil.example"}},
         "/api/frame?x=%0ALocation%3A%20%2F%2Fevil.example"},
        {"CR LF in a query name", "/a", {{"\r\nX-Evil", "1"}}, "/a?%0D%0AX-Evil=1"},
        {"CR LF in the path", "/a\r\nSet-Cookie: pwn=1", {}, "/a%0D%0ASet-Cookie%3A%20pwn%3D1"},
        {"another host by two slashes", "//evil.example/", {}, "/evil.example/"},
        {"another host by many slashes", "////evil.example", {}, "/evil.example"},
        {"another host by a backslash", "/\\evil.example", {}, "/%5Cevil.example"},
        {"a backslash then slashes", "\\\\evil.example", {}, "/%5C%5Cevil.example"},
        {"a path without its slash", "evil.example", {}, "/evil.example"},
        {"an empty path", "", {}, "/"},
        {"a scheme in the path", "/http://evil.example", {}, "/http%3A//evil.example"},
        {"a query in the path", "/a?b=c", {}, "/a%3Fb%3Dc"},
        {"an ampersand in a value", "/a", {{"q", "1&token=secret"}}, "/a?q=1%26token%3Dsecret"},
        {"text beyond ASCII", "/caf\xc3\xa9", {{"n", "\xc3\xa9"}}, "/caf%C3%A9?n=%C3%A9"},
        {"an ordinary address",
         "/invoices/12",
         {{"tab", "open"}, {"page", "2"}},
         "/invoices/12?page=2&tab=open"},
    };
    for (const auto& c : cases) {
        auto query = c.query;
        // Added to a copy because the cases are const. No expected location contains this entry,
        // so each case also checks that the token is dropped.
        query.emplace("token", "secret");
        auto answer = guard.check(request("GET", c.path, host, query));
        ASSERT_TRUE(answer) << c.what;
        EXPECT_EQ(answer->status, 302) << c.what;
        // Counted because the loop alone would pass with no Location at all, and a second one
        // would mean that text from the request had become a header.
        int locations = 0;
        for (const auto& [name, value] : answer->headers) {
            // Tested on every header and not just Location, since a line break in any value would
            // begin a new header.
            EXPECT_EQ(value.find_first_of("\r\n"), std::string::npos) << c.what;
            if (name == "Location") {
                ++locations;
                EXPECT_EQ(value, c.location) << c.what;
                // Holds the table itself to the rule: a browser reads a leading "//" as the name
                // of another host, so an expected location written that way fails too.
                EXPECT_FALSE(value.starts_with("//")) << c.what;
            }
        }
        EXPECT_EQ(locations, 1) << c.what;
    }
}

} // namespace brindle
