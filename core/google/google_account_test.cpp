/*
 * Runs sign-in, refresh and disconnect against a fake Google service over real HTTP, with a real
 * store and keyring vault in a temporary directory. Time moves only when a test sets the clock, so
 * expiry is tested to the millisecond. Background work is collected and run by hand, which lets a
 * test look at the state before and after it. Most checks pair what the account reports with what
 * the fake received, such as the number of token requests. The fake and the keyring outlive a
 * single test, so the fixture clears both before each one.
 */
#include "core/base/failure.h"
#include "core/exchange/export_document.h"
#include "core/google/google_account.h"
#include "core/google/google_services.h"
#include "core/google/google_sign_in.h"
#include "core/store/preferences.h"
#include "core/store/record_members.h"
#include "core/store/store.h"
#include "tests/fakes/fake_google_service.h"
#include "tests/support/temporary_directory.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace brindle {
namespace {

using testing::FakeGoogleService;

constexpr Instant start_time = 1'767'225'600'000; // 2026-01-01T00:00:00Z

// Started at first use and shared by all tests in this file, so its requests and settings pile up
// until reset is called.
FakeGoogleService& fake() {
    static FakeGoogleService service;
    return service;
}

// What `action` failed with; a Failure without a message when it did not fail.
Failure failure_of(const std::function<void()>& action) {
    // Only a Failure is caught; any other exception goes on and fails the test.
    try {
        action();
    } catch (const Failure& failure) {
        return failure;
    }
    return Failure("");
}

// Empty when the action succeeds, so comparing with an expected text also proves that it failed.
std::string message_of(const std::function<void()>& action) {
    return failure_of(action).what();
}

// Background work is kept here and run when the test says.
struct PostedWork {
    std::vector<std::function<void()>> tasks;
    GoogleServices::Post post() {
        // The returned function points back to this object, which must stay in place and outlive
        // the services that post to it.
        return [this](std::function<void()> task) { tasks.push_back(std::move(task)); };
    }
};

// Gives each test an empty account on a fresh store. The members are built in the order of their
// declaration, which matters because later ones use earlier ones: the store needs the directory
// and the clock, the services need the posted work, and the account needs services, store and
// vault.
class GoogleAccountTest : public ::testing::Test {
  protected:
    // Runs once before the first fixture is built, since its constructor already uses the vault.
    static void SetUpTestSuite() { testing::start_private_keyring(); }

    GoogleAccountTest()
        : store(Store::open(directory / "brindle.db", clock)), preferences(directory / "prefs.json"),
          vault(directory.path()), services(std::make_shared<CurlTransport>(), fake().config(), work.post()),
          account(services, *store, vault) {
        // Without these two lines a test would see the requests, faults and tokens that the one
        // before it left behind.
        fake().reset();
        vault.erase();
    }

    // A whole desktop sign-in, with the browser's part played by following the consent redirect.
    void connect_desktop() {
        // Nothing listens on port 50123. It only shapes the redirect URI, and the redirect that
        // the fake answers goes straight to the finishing step.
        DesktopStart start = start_desktop_sign_in(account, services.attempts(), 50123);
        finish_desktop_sign_in(account, services.attempts(), start.attempt,
                               fake().authorize(start.authorization_url));
    }

    std::optional<Json> connection() { return store->get("connections", "google"); }
    // Requests with exactly this path, in the order the fake lists them; the tests rely on that
    // order when they index the result.
    std::vector<Json> requests_to(const std::string& path) {
        std::vector<Json> found;
        for (const Json& request : fake().requests())
            if (request["path"] == path)
                found.push_back(request);
        return found;
    }
    // Only for use while connected: without a record the empty optional would be dereferenced.
    Instant expires_at() { return *instant_member(*connection(), "expiresAt"); }
    // Services whose token service is on a network that is down.
    GoogleServices offline_services() {
        // Only the token base is replaced. The consent page still answers, so a test can get a
        // real redirect and then fail at the exchange. Work posted by these services lands in the
        // same list as the fixture's.
        GoogleConfig config = fake().config();
        config.token_base = testing::unreachable_base_url();
        return GoogleServices(std::make_shared<CurlTransport>(), config, work.post());
    }

    // Declared first and so destroyed last, after the store whose file lies in it.
    brindle::testing::TemporaryDirectory directory;
    FixedClock clock{start_time};
    std::unique_ptr<Store> store;
    Preferences preferences;
    SecretServiceVault vault;
    PostedWork work;
    GoogleServices services;
    GoogleAccount account;
};

// A SHA-256 digest has 256 bits, and at 6 bits a character that makes 43 characters without
// padding.
TEST(Pkce, PairIsBase64UrlAndChallengeIsTheVerifiersSha256) {
    PkcePair first = create_pkce_pair();
    PkcePair second = create_pkce_pair();
    EXPECT_NE(first.verifier, second.verifier);
    for (const auto& text : {first.verifier, first.challenge}) {
        EXPECT_EQ(text.size(), 43u);
        // The padding sign "=" is not in the list either, so padded text fails here.
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
    }
    EXPECT_EQ(first.challenge, pkce_challenge(first.verifier));
    // Computed independently (Python's hashlib and base64).
    EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mJ92K9qEYm-ikeEapCBqp5pwqxq2e2F-i5qcE6u-aMZZSmP_4Zr"),
              "UXBPUCY4_ro2almKIIN82tyHm1gIB8tHO-R3TUV8n9M");
}

// Compares the whole URL, so a change of order, encoding or scope shows. Spaces between scopes
// appear as "+", and the colons and slashes inside values are percent-encoded.
TEST_F(GoogleAccountTest, AuthorizationUrlHasItsEightParametersInOrder) {
    EXPECT_EQ(account.build_authorization_url(ClientKind::desktop, "http://127.0.0.1:4321", "CHALLENGE"),
              fake().base_url() +
                  "/o/oauth2/v2/auth?client_id=desktop-test-client&redirect_uri=http%3A%2F%2F127.0.0.1%3A4321"
                  "&response_type=code&scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive.appdata+"
                  "https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fspreadsheets+https%3A%2F%2Fwww.googleapis.com%2F"
                  "auth%2Fcalendar+https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fgmail.send+https%3A%2F%2F"
                  "www.googleapis.com%2Fauth%2Fuserinfo.email+https%3A%2F%2Fwww.googleapis.com%2Fauth%2F"
                  "userinfo.profile&code_challenge=CHALLENGE&code_challenge_method=S256&access_type=offline"
                  "&prompt=consent");
    // The trailing "&" makes sure the whole client id matches and not just its beginning.
    EXPECT_NE(account.build_authorization_url(ClientKind::web, "x", "y").find("client_id=web-test-client&"),
              std::string::npos);
}

// Follows one sign-in through all its traces: the record, the keyring, the requests the fake saw,
// and the files on disk.
TEST_F(GoogleAccountTest, DesktopSignInSavesTheAccountAndKeepsTokensOnlyInTheKeyring) {
    connect_desktop();

    Json record = *connection();
    EXPECT_EQ(record["email"], "sam.taylor@example.com");
    EXPECT_EQ(record["displayName"], "Sam Taylor");
    EXPECT_EQ(record["scopes"].size(), 6u);
    EXPECT_EQ(record["scopes"][3], "https://www.googleapis.com/auth/gmail.send");
    // The clock stands still during the sign-in, so the expiry is exactly the granted 3,599
    // seconds after the start.
    EXPECT_EQ(expires_at(), start_time + 3'599'000);
    EXPECT_FALSE(record.contains("accessToken"));
    EXPECT_FALSE(record.contains("refreshToken"));
    // The fake's own list of issued tokens, so the keyring is compared with what was really handed
    // out.
    Json tokens = fake().control("tokens");
    auto kept = vault.load();
    ASSERT_TRUE(kept);
    EXPECT_EQ(Json(kept->access_token), tokens["access"][0]);
    EXPECT_EQ(Json(kept->refresh_token), tokens["refresh"][0]);
    // Almost an hour is left, so the kept token comes back without a refresh; the single token
    // request checked below confirms it.
    EXPECT_EQ(account.get_valid_access_token(), kept->access_token);

    // The redirect URI reaches the token service byte for byte as the authorisation request sent it,
    // and the exchange's fields go in their documented order.
    auto authorization = requests_to("/o/oauth2/v2/auth");
    auto exchange = requests_to("/token");
    ASSERT_EQ(authorization.size(), 1u);
    ASSERT_EQ(exchange.size(), 1u);
    EXPECT_EQ(authorization[0]["query"]["redirect_uri"], "http://127.0.0.1:50123");
    EXPECT_EQ(exchange[0]["form"]["redirect_uri"], "http://127.0.0.1:50123");
    EXPECT_EQ(exchange[0]["headers"]["Content-Type"], "application/x-www-form-urlencoded");
    std::vector<std::string> fields;
    // The expected order is not alphabetical, so this check depends on Json keeping members in the
    // order they were added.
    for (const auto& [name, value] : exchange[0]["form"].items())
        fields.push_back(name);
    EXPECT_EQ(fields, (std::vector<std::string>{"code", "code_verifier", "grant_type", "redirect_uri",
                                                "client_id", "client_secret"}));

    // No token at rest: not in any file of the data directory, not in an export document.
    std::ostringstream exported;
    export_store(*store, exported);
    std::string files = exported.str();
    // Each file is read as raw bytes and joined to the export, so one search per token covers the
    // database as well as the text files.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory.path())) {
        std::ifstream in(entry.path(), std::ios::binary);
        files += std::string(std::istreambuf_iterator<char>(in), {});
    }
    for (const auto& token : {kept->access_token, kept->refresh_token})
        EXPECT_EQ(files.find(token), std::string::npos);
    EXPECT_EQ(account.status().dump().find("ya29."), std::string::npos);
}

TEST_F(GoogleAccountTest, EachFailedSignInReportsItsTextAndKindAndWritesNoRecord) {
    // The config steers the consent page, and the failure is a fault set on one path of the fake.
    // A null failure means that no fault is set.
    struct Case {
        const char* name;
        Json config;
        Json failure;
        const char* expected; // a prefix of the message
        FailureKind kind;
    };
    // The cases follow the order of the sign-in: consent, code exchange, user info. In the last
    // one the delay must outlast the limits on the request, or the answer would still arrive and
    // the sign-in succeed.
    const Case cases[] = {
        {"consent refused", {{"consent", "deny"}}, nullptr, "access_denied", FailureKind::failed},
        {"neither code nor error", {{"consent", "empty"}}, nullptr, "No code received.", FailureKind::failed},
        {"code refused",
         Json::object(),
         {{"path", "/token"}, {"mode", "refuse"}},
         "Token exchange failed: {\n  \"error\": \"invalid_grant\"",
         FailureKind::refused_by_service},
        {"token service down",
         Json::object(),
         {{"path", "/token"}, {"mode", "error"}, {"status", 503}},
         "Token exchange failed: {",
         FailureKind::refused_by_service},
        {"connection dropped",
         Json::object(),
         {{"path", "/token"}, {"mode", "drop"}},
         unreachable_message,
         FailureKind::offline},
        {"userinfo refused",
         Json::object(),
         {{"path", "/oauth2/v2/userinfo"}, {"mode", "refuse"}},
         "Failed to fetch user info",
         FailureKind::refused_by_service},
        {"no answer in time",
         Json::object(),
         {{"path", "/oauth2/v2/userinfo"}, {"mode", "slow"}, {"delay", 4}},
         unreachable_message,
         FailureKind::offline},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // All cases share one fixture, so the previous case's settings and faults are cleared
        // first. Store and vault need no clearing, because each case ends by checking that both
        // are empty.
        fake().reset();
        fake().control("config", each.config);
        if (!each.failure.is_null())
            fake().fail(each.failure);
        Failure failure = failure_of([&] { connect_desktop(); });
        // Only the beginning is compared, since a refused exchange adds the service's whole answer
        // to its message.
        EXPECT_TRUE(std::string(failure.what()).starts_with(each.expected)) << failure.what();
        EXPECT_EQ(failure.kind(), each.kind);
        // The userinfo cases fail after the exchange has already brought tokens, so here these
        // lines show that such tokens are not kept.
        EXPECT_FALSE(connection());
        EXPECT_FALSE(vault.load());
    }
}

// Consent goes through on the fake and the code exchange then meets the dead address.
TEST_F(GoogleAccountTest, ANetworkThatIsDownIsOfflineWithoutHanging) {
    GoogleServices down = offline_services();
    GoogleAccount offline(down, *store, vault);
    DesktopStart start = start_desktop_sign_in(offline, down.attempts(), 50123);
    std::string redirect = fake().authorize(start.authorization_url);
    Failure failure =
        failure_of([&] { finish_desktop_sign_in(offline, down.attempts(), start.attempt, redirect); });
    // The transport's own text arrives without "Token exchange failed: " in front, because no
    // answer came that could have refused anything.
    EXPECT_STREQ(failure.what(), unreachable_message);
    EXPECT_EQ(failure.kind(), FailureKind::offline);
    EXPECT_FALSE(connection());
}

// The second try fails with the session message and not with a refused exchange, so the attempt is
// turned away before its code goes to Google again.
TEST_F(GoogleAccountTest, ACapturedRedirectIsUsedOnce) {
    DesktopStart start = start_desktop_sign_in(account, services.attempts(), 50123);
    std::string redirect = fake().authorize(start.authorization_url);
    finish_desktop_sign_in(account, services.attempts(), start.attempt, redirect);
    EXPECT_EQ(
        message_of([&] { finish_desktop_sign_in(account, services.attempts(), start.attempt, redirect); }),
        "Session expired. Please try connecting again.");
}

// Unlike the desktop flow, this one keeps its attempt in the preferences: the redirect URI and the
// verifier must still be there when the callback comes.
TEST_F(GoogleAccountTest, BrowserCallbackChecksInOrderAndForgetsTheAttempt) {
    const std::string redirect_uri = "http://127.0.0.1:8080/oauth/callback";
    std::string url = start_browser_sign_in(account, preferences, redirect_uri);
    EXPECT_EQ(preferences.get(redirect_uri_preference), redirect_uri);
    EXPECT_NE(url.find("client_id=web-test-client&"), std::string::npos);
    std::string code = *query_parameter(fake().authorize(url), "code");

    // An error wins over a code, and nothing is exchanged.
    EXPECT_EQ(message_of([&] { finish_browser_sign_in(account, preferences, code, "access_denied"); }),
              "Google declined: access_denied");
    EXPECT_EQ(message_of([&] { finish_browser_sign_in(account, preferences, std::nullopt, std::nullopt); }),
              "No authorisation code received.");
    // Neither failure used up the attempt: the same code is accepted by the next call.
    EXPECT_TRUE(requests_to("/token").empty());

    finish_browser_sign_in(account, preferences, code, std::nullopt);
    EXPECT_TRUE(connection());
    // Removing the verifier is what makes the attempt single-use, as the repeated callback below
    // shows.
    EXPECT_FALSE(preferences.get(verifier_preference));
    EXPECT_EQ(requests_to("/token")[0]["form"]["redirect_uri"], redirect_uri);

    // The callback opened again finds no attempt.
    EXPECT_EQ(message_of([&] { finish_browser_sign_in(account, preferences, code, std::nullopt); }),
              "Session expired. Please try connecting again.");
}

// The host must be exactly "localhost" for the desktop client: the numeric loopback address and a
// longer name that merely starts with it both get the web client. The rejected URIs differ in one
// way each: the scheme, the path, and an added query.
TEST_F(GoogleAccountTest, BrowserSignInOnLocalhostUsesTheDesktopClient) {
    EXPECT_EQ(browser_client("http://localhost:8080/oauth/callback"), ClientKind::desktop);
    EXPECT_EQ(browser_client("http://127.0.0.1:8080/oauth/callback"), ClientKind::web);
    EXPECT_EQ(browser_client("http://localhost.example.com/oauth/callback"), ClientKind::web);
    for (const char* bad : {"javascript:alert(1)//oauth/callback", "http://127.0.0.1:1/elsewhere",
                            "http://127.0.0.1:1/oauth/callback?x=1"})
        EXPECT_THROW(start_browser_sign_in(account, preferences, bad), Failure) << bad;
}

TEST_F(GoogleAccountTest, TheTokenIsRefreshedOnlyWhenLessThanAMinuteIsLeft) {
    connect_desktop();
    std::string first = vault.load()->access_token;
    Instant expiry = expires_at();

    // Exactly 60,000 ms left is still enough, so the only token request is the one from the
    // sign-in.
    clock.set(expiry - 60'000);
    EXPECT_EQ(account.get_valid_access_token(), first);
    EXPECT_EQ(requests_to("/token").size(), 1u);

    // One millisecond less tips it over, and the token is refreshed.
    clock.set(expiry - 59'999);
    auto refreshed = account.get_valid_access_token();
    ASSERT_TRUE(refreshed);
    EXPECT_NE(*refreshed, first);
    EXPECT_EQ(vault.load()->access_token, *refreshed);
    // The new expiry counts from the time of the refresh and not from the old expiry: 3,599,000 -
    // 59,999 puts it 3,539,001 ms after the old one.
    EXPECT_EQ(expires_at(), expiry - 59'999 + 3'599'000);
    auto refresh = requests_to("/token");
    ASSERT_EQ(refresh.size(), 2u);
    EXPECT_EQ(refresh[1]["form"]["grant_type"], "refresh_token");
    // The refresh uses the client kind that the sign-in stored in the record.
    EXPECT_EQ(refresh[1]["form"]["client_id"], "desktop-test-client");
}

TEST_F(GoogleAccountTest, ARefreshThatBringsANewRefreshTokenKeepsTheStoredOne) {
    connect_desktop();
    std::string refresh_token = vault.load()->refresh_token;
    fake().control("config", {{"rotate_refresh_token", true}});
    // No time is left, so the next call has to refresh and the fake offers a new refresh token
    // with its answer.
    clock.set(expires_at());
    ASSERT_TRUE(account.get_valid_access_token());
    EXPECT_EQ(vault.load()->refresh_token, refresh_token);
}

TEST_F(GoogleAccountTest, AFailedRefreshPassesItsFailureThroughAndKeepsTheAccount) {
    connect_desktop();
    Json before = *connection();
    auto tokens_before = vault.load();
    // With 1 ms left each call below tries a refresh. Since none succeeds, the clock can stay here
    // for all cases.
    clock.set(expires_at() - 1);
    struct Case {
        Json failure;
        const char* message;
        FailureKind kind;
    };
    const Case cases[] = {
        {{{"mode", "refuse"}}, "Token refresh failed: 400", FailureKind::refused_by_service},
        {{{"mode", "error"}, {"status", 500}}, "Token refresh failed: 500", FailureKind::refused_by_service},
        {{{"mode", "drop"}}, unreachable_message, FailureKind::offline},
    };
    // Taken by value because the path and the count are added to each case before it is sent to
    // the fake.
    for (Case each : cases) {
        SCOPED_TRACE(each.failure.dump());
        each.failure["path"] = "/token";
        // A smaller count would let the second call succeed and change the very account that is
        // compared below.
        each.failure["times"] = 2; // the two calls below
        fake().fail(each.failure);
        for (const auto& call : std::vector<std::function<void()>>{[&] { account.get_valid_access_token(); },
                                                                   [&] { account.require_access_token(); }}) {
            Failure failure = failure_of(call);
            EXPECT_STREQ(failure.what(), each.message);
            EXPECT_EQ(failure.kind(), each.kind);
        }
        // Record and access token are compared with the state before the first case, so damage
        // done by any earlier failure would show as well.
        EXPECT_EQ(*connection(), before);
        EXPECT_EQ(vault.load()->access_token, tokens_before->access_token);
        EXPECT_EQ(account.status()["connected"], true);
    }
}

TEST_F(GoogleAccountTest, OnlyAMissingAccountIsNotConnected) {
    // Nobody has signed in yet: the plain getter answers nothing, while the requiring one fails
    // with a message.
    EXPECT_FALSE(account.get_valid_access_token());
    EXPECT_EQ(message_of([&] { account.require_access_token(); }), not_connected_message);

    // A record whose tokens the keyring no longer has is no account either.
    connect_desktop();
    vault.erase();
    EXPECT_FALSE(account.get_valid_access_token());
    EXPECT_EQ(message_of([&] { account.require_access_token(); }), not_connected_message);
    // Only the exchange of the sign-in: a missing account is noticed before any refresh is sent.
    EXPECT_EQ(requests_to("/token").size(), 1u);
}

TEST_F(GoogleAccountTest, WithoutARefreshTokenAnExpiringTokenCannotBeUsed) {
    // This sign-in brings neither a refresh token nor a name, and still succeeds.
    fake().control("config", {{"issue_refresh_token", false}, {"name", nullptr}});
    connect_desktop();
    EXPECT_FALSE(connection()->contains("displayName"));
    // Compares the whole object, so a displayName that was present but empty would fail.
    EXPECT_EQ(account.status(), (Json{{"connected", true},
                                      {"email", "sam.taylor@example.com"},
                                      {"scopes", (*connection())["scopes"]}}));
    // Just inside the margin: the token has not expired yet, but without a refresh token it is no
    // longer handed out.
    clock.set(expires_at() - 59'999);
    EXPECT_EQ(message_of([&] { account.get_valid_access_token(); }), sign_in_expired_message);
    EXPECT_EQ(requests_to("/token").size(), 1u);
    // The record stays, so the interface still knows which account has to sign in again.
    EXPECT_TRUE(connection());
}

// The outcome does not depend on timing: a caller who arrives during the refresh waits for it, and
// one who arrives later finds the fresh token.
TEST_F(GoogleAccountTest, TwoCallersWhileTheTokenExpiresShareOneRefresh) {
    connect_desktop();
    clock.set(expires_at() - 1);
    // The refresh is slow, so the second caller asks while the first one waits for Google.
    fake().fail({{"path", "/token"}, {"mode", "slow"}, {"delay", 0.5}});
    std::optional<std::string> tokens[2];
    std::thread callers[2];
    for (int i = 0; i < 2; ++i)
        callers[i] = std::thread([&, i] {
            // Each thread has its own vault and account over the same keyring and store. What they
            // share is the services object, whose refresh mutex lets only one of them ask Google.
            SecretServiceVault own(directory.path());
            GoogleAccount each(services, *store, own);
            // Each thread writes its own element, and both are joined before the results are read,
            // so no lock is needed.
            tokens[i] = each.get_valid_access_token();
        });
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(requests_to("/token").size(), 2u); // the sign-in's exchange and one refresh
    ASSERT_TRUE(tokens[0]);
    // Two separate refreshes would have shown as a third token request above.
    EXPECT_EQ(tokens[0], tokens[1]);
    EXPECT_EQ(vault.load()->access_token, *tokens[0]);
}

TEST_F(GoogleAccountTest, DisconnectForgetsTheAccountAtOnceAndRevokesInTheBackground) {
    connect_desktop();
    std::string access_token = vault.load()->access_token;
    account.disconnect();
    EXPECT_FALSE(connection());
    EXPECT_FALSE(vault.load());
    EXPECT_EQ(account.status(), (Json{{"connected", false}}));
    EXPECT_FALSE(account.get_valid_access_token());
    // The revocation is only posted so far, while the account is already gone in every respect
    // checked above.
    EXPECT_TRUE(requests_to("/revoke").empty());

    ASSERT_EQ(work.tasks.size(), 1u);
    // Runs the task by hand, after the vault was emptied.
    work.tasks[0]();
    auto revoke = requests_to("/revoke");
    ASSERT_EQ(revoke.size(), 1u);
    // The request carries the token although the vault no longer has it, because it was built
    // before the erase.
    EXPECT_EQ(revoke[0]["query"]["token"], access_token);
}

TEST_F(GoogleAccountTest, DisconnectWithoutNetworkStillForgetsTheAccount) {
    connect_desktop();
    // The revocation meets the unreachable address as well, while store and vault are the
    // fixture's own.
    GoogleServices down = offline_services();
    GoogleAccount offline(down, *store, vault);
    offline.disconnect();
    EXPECT_FALSE(connection());
    EXPECT_FALSE(vault.load());
    ASSERT_EQ(work.tasks.size(), 1u);
    work.tasks[0]();      // the revocation fails quietly
    offline.disconnect(); // nothing to forget: no failure, nothing to revoke
    // Running a task does not take it off the list, so a count of one means that the second
    // disconnect posted nothing.
    EXPECT_EQ(work.tasks.size(), 1u);
}

// "%2F" becomes "/" and "+" becomes a space, so "4%2F0a+b" reads as "4/0a b". A parameter that is
// present but empty gives an empty text, which differs from an absent one, and the name must match
// as a whole: "codex" is not "code".
TEST(QueryParameter, DecodesTheNamedParameter) {
    EXPECT_EQ(query_parameter("http://127.0.0.1:1/?code=4%2F0a+b&scope=x", "code"), "4/0a b");
    EXPECT_EQ(query_parameter("http://127.0.0.1:1/?error=&code=1", "error"), "");
    EXPECT_EQ(query_parameter("http://127.0.0.1:1/?codex=1", "code"), std::nullopt);
    EXPECT_EQ(query_parameter("http://127.0.0.1:1/", "code"), std::nullopt);
}

} // namespace
} // namespace brindle
