/*
 * Gets, keeps and hands out the tokens of one Google account, with the record in the store and the
 * tokens in the vault. Signing in runs from the authorization URL through the code exchange and
 * the user info to the saved connection. From then on callers ask for an access token, which is
 * answered from the vault or refreshed first when it is about to run out. The two halves count as
 * an account only together. Refreshes are serialised by a mutex that belongs to the services, so
 * it also holds between several account objects built on the same services.
 */
#include "core/google/google_account.h"

#include "core/base/failure.h"
#include "core/google/google_services.h"
#include "core/store/record_members.h"
#include "core/store/store.h"

namespace brindle {

namespace {

constexpr std::string_view connections = "connections";
// In milliseconds, the unit in which Instants are subtracted here.
constexpr std::int64_t refresh_margin_ms = 60'000;
// A revocation runs in the background, where nothing may wait long.
constexpr std::chrono::milliseconds revocation_timeout{5'000};

// Each request in this file starts here, so the stall and connect limits of the config apply to
// them all. No limit on the whole duration is set; disconnect adds its own.
HttpRequest timed_request(const GoogleConfig& config, std::string method, std::string url) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.stall_timeout = config.stall_timeout;
    request.connect_timeout = config.connect_timeout;
    return request;
}

// Content type and body belong together: form_encode writes the fields in the order given, and the
// token service is told to read them as a form.
HttpRequest form_post(const GoogleConfig& config, std::string url,
                      const std::vector<std::pair<std::string, std::string>>& fields) {
    HttpRequest request = timed_request(config, "POST", std::move(url));
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = form_encode(fields);
    return request;
}

struct StoredAccount {
    Json record;
    OAuthTokens tokens;
};

// The Connection record and its tokens; nothing when either is missing.
std::optional<StoredAccount> read_account(Store& store, TokenVault& vault) {
    // The store is read first and its transaction is over before the vault is asked. A disconnect
    // between the two steps therefore shows as missing tokens, which is answered as no account.
    auto record = store.read({connections},
                             [](Transaction& transaction) { return transaction.get(connections, "google"); });
    if (!record)
        return std::nullopt;
    auto tokens = vault.load();
    if (!tokens)
        return std::nullopt;
    return StoredAccount{std::move(*record), std::move(*tokens)};
}

// Exactly the margin still counts as lasting: with an expiry at 100,000, a token lasts at 40,000
// (60,000 left) but not at 40,001 (59,999 left). A record without a readable expiry never lasts,
// which sends the caller on to a refresh.
bool lasts(const StoredAccount& account, Instant now) {
    auto expires_at = instant_member(account.record, "expiresAt");
    return expires_at && *expires_at - now >= refresh_margin_ms;
}

// Parsing is told not to throw, so a body that is not JSON becomes a discarded value and fails the
// is_object test. Only the access token is required. Each other member is checked for its type and
// otherwise keeps its default; an absent expires_in stays 0, so such a token is due for refresh at
// once.
std::optional<TokenResponse> read_token_response(const std::string& body) {
    Json answer = Json::parse(body, nullptr, false);
    if (!answer.is_object() || !answer.contains("access_token") || !answer["access_token"].is_string())
        return std::nullopt;
    TokenResponse tokens;
    tokens.access_token = answer["access_token"].get<std::string>();
    if (answer.contains("expires_in") && answer["expires_in"].is_number())
        tokens.expires_in = answer["expires_in"].get<std::int64_t>();
    if (answer.contains("refresh_token") && answer["refresh_token"].is_string())
        tokens.refresh_token = answer["refresh_token"].get<std::string>();
    if (answer.contains("scope") && answer["scope"].is_string())
        tokens.scope = answer["scope"].get<std::string>();
    return tokens;
}

// Cuts at single spaces and drops empty parts, so "a  b " gives ["a", "b"] and an empty text gives
// an empty array.
Json split_scopes(std::string_view scope) {
    Json scopes = Json::array();
    while (!scope.empty()) {
        auto space = scope.find(' ');
        if (auto part = scope.substr(0, space); !part.empty())
            scopes.push_back(std::string(part));
        if (space == std::string_view::npos)
            break;
        // Takes the space away along with the part, or the next round would find the same space
        // again and never end.
        scope.remove_prefix(space + 1);
    }
    return scopes;
}

// The service counts in seconds and Instants in milliseconds: 3,599 becomes 3,599,000 added to
// now.
Instant expiry(Instant now, std::int64_t expires_in) {
    return now + expires_in * 1000;
}

} // namespace

// Holds references only, so the services, the store and the vault must outlive the account.
GoogleAccount::GoogleAccount(GoogleServices& services, Store& store, TokenVault& vault)
    : m_services(services), m_store(store), m_vault(vault) {}

const GoogleConfig& GoogleAccount::config() const {
    return m_services.config();
}

// Only builds text and sends nothing. The challenge must come from the verifier later given to
// exchange_code, and the redirect URI must be the same there. Offline access together with the
// consent prompt asks Google for a refresh token, without which the account is unusable once its
// access token runs out.
std::string GoogleAccount::build_authorization_url(ClientKind client, const std::string& redirect_uri,
                                                   const std::string& challenge) const {
    std::string scope;
    // The scopes are joined by single spaces, with none in front of the first; form_encode then
    // writes each space as "+".
    for (const char* each : google_scopes)
        scope += (scope.empty() ? "" : " ") + std::string(each);
    return config().authorization_endpoint() + "?" +
           form_encode({
               {"client_id", config().client(client).id},
               {"redirect_uri", redirect_uri},
               {"response_type", "code"},
               {"scope", scope},
               {"code_challenge", challenge},
               {"code_challenge_method", "S256"},
               {"access_type", "offline"},
               {"prompt", "consent"},
           });
}

// The code is bound to the client, redirect URI and verifier of its authorization request, so all
// three must match that request. Nothing is saved here; the caller passes the result to
// save_connection.
TokenResponse GoogleAccount::exchange_code(ClientKind client, const std::string& code,
                                           const std::string& verifier, const std::string& redirect_uri) {
    const OAuthClient& registration = config().client(client);
    HttpResponse response = m_services.transport().send(form_post(config(), config().token_endpoint(),
                                                                  {
                                                                      {"code", code},
                                                                      {"code_verifier", verifier},
                                                                      {"grant_type", "authorization_code"},
                                                                      {"redirect_uri", redirect_uri},
                                                                      {"client_id", registration.id},
                                                                      {"client_secret", registration.secret},
                                                                  }));
    // Any unsuccessful status counts as a refusal, a 503 as much as a 400. An answer that arrives
    // but cannot be read fails below without that kind.
    if (!response.ok())
        throw Failure("Token exchange failed: " + response.body, FailureKind::refused_by_service);
    auto tokens = read_token_response(response.body);
    if (!tokens)
        throw Failure("Token exchange failed: Google's answer could not be read.");
    return *tokens;
}

// A refresh token works only for the client it was issued to, so the caller passes the kind kept
// in the record. The result may carry a new refresh token, which get_valid_access_token does not
// use.
TokenResponse GoogleAccount::refresh_access_token(ClientKind client, const std::string& refresh_token) {
    const OAuthClient& registration = config().client(client);
    HttpResponse response = m_services.transport().send(form_post(config(), config().token_endpoint(),
                                                                  {
                                                                      {"refresh_token", refresh_token},
                                                                      {"grant_type", "refresh_token"},
                                                                      {"client_id", registration.id},
                                                                      {"client_secret", registration.secret},
                                                                  }));
    if (!response.ok())
        throw refused("Token refresh", response);
    auto tokens = read_token_response(response.body);
    if (!tokens)
        throw Failure("Token refresh failed: Google's answer could not be read.");
    return *tokens;
}

// A missing e-mail or name is no failure and stays empty; only a refused request or an answer that
// is not a JSON object is.
UserInfo GoogleAccount::fetch_user_info(const std::string& access_token) {
    HttpRequest request = timed_request(config(), "GET", config().userinfo_endpoint());
    request.headers = {{"Authorization", "Bearer " + access_token}};
    HttpResponse response = m_services.transport().send(request);
    if (!response.ok())
        throw Failure("Failed to fetch user info", FailureKind::refused_by_service);
    Json answer = Json::parse(response.body, nullptr, false);
    if (!answer.is_object())
        throw Failure("Failed to fetch user info");
    UserInfo user;
    if (answer.contains("email") && answer["email"].is_string())
        user.email = answer["email"].get<std::string>();
    if (answer.contains("name") && answer["name"].is_string())
        user.name = answer["name"].get<std::string>();
    return user;
}

// The expiry is counted from the store's clock at the time of saving, so tokens should be saved
// soon after they were received.
void GoogleAccount::save_connection(ClientKind client, const TokenResponse& tokens, const UserInfo& user) {
    Json record = {
        {"id", "google"},
        {"expiresAt", instant_value(expiry(m_store.clock().now(), tokens.expires_in))},
        {"scopes", split_scopes(tokens.scope)},
        {"email", user.email},
    };
    // An account without a name gets no displayName member at all, and status leaves it out in
    // turn.
    set_optional_text(record, "displayName", user.name);
    // Remembered for refreshes, which must use the client that signed in.
    record["oauthClient"] = std::string(client_kind_name(client));
    // The tokens go to the keyring inside the write, so a keyring that refuses them leaves no record.
    m_store.write({connections}, [&](Transaction& transaction) {
        m_vault.save({tokens.access_token, tokens.refresh_token});
        transaction.put(connections, record);
    });
}

std::optional<std::string> GoogleAccount::get_valid_access_token() {
    auto account = read_account(m_store, m_vault);
    if (!account)
        return std::nullopt;
    // The usual case ends here without taking the lock, so callers do not queue while the token is
    // good.
    if (lasts(*account, m_store.clock().now()))
        return account->tokens.access_token;
    // One refresh at a time: whoever waited here reads the token the refresh before it kept.
    std::lock_guard lock(m_services.refresh_mutex());
    // The copy read before the wait may be out of date: another caller may have refreshed the
    // token or the account may be gone. Without this second look each waiting caller would refresh
    // again.
    account = read_account(m_store, m_vault);
    if (!account)
        return std::nullopt;
    if (lasts(*account, m_store.clock().now()))
        return account->tokens.access_token;
    // A sign-in can end without a refresh token. The account still exists, so this is a failure
    // and not the empty answer that stands for no account.
    if (account->tokens.refresh_token.empty())
        throw Failure(sign_in_expired_message);
    ClientKind client = client_kind_named(text_member(account->record, "oauthClient"));
    // Sent before the write is opened, so no store transaction waits for Google, though the
    // refresh lock is held throughout. A failure leaves from here with record and vault untouched.
    TokenResponse fresh = refresh_access_token(client, account->tokens.refresh_token);
    // Only the access token and its expiry change: a refresh never replaces the refresh token.
    bool kept = m_store.write({connections}, [&](Transaction& transaction) {
        // The account may have been disconnected while Google was answering. With the record gone
        // nothing is saved, and the caller hears that there is no account.
        if (!transaction.get(connections, "google"))
            return false;
        m_vault.save({fresh.access_token, account->tokens.refresh_token});
        transaction.update(
            connections, "google",
            Json{{"expiresAt", instant_value(expiry(m_store.clock().now(), fresh.expires_in))}});
        return true;
    });
    if (!kept)
        return std::nullopt;
    return fresh.access_token;
}

std::string GoogleAccount::require_access_token() {
    auto token = get_valid_access_token();
    if (!token)
        throw Failure(not_connected_message);
    return *token;
}

void GoogleAccount::disconnect() {
    // The token goes into the request before the vault is erased below. Without tokens there is
    // nothing to revoke, but the record is still removed.
    if (auto tokens = m_vault.load()) {
        HttpRequest request = timed_request(config(), "POST",
                                            config().revocation_endpoint() + "?" +
                                                form_encode({{"token", tokens->access_token}}));
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        request.timeout = revocation_timeout;
        // The task owns the request and shares the transport, and it captures nothing of this
        // object, so it can run after the account object is gone.
        m_services.post([transport = m_services.shared_transport(), request = std::move(request)] {
            try {
                transport->send(request);
            } catch (...) {
                // Revocation is a courtesy to Google; the account is forgotten whatever happens.
            }
        });
    }
    // Both steps stand outside the condition, so a record that lost its tokens is cleared too and
    // a second disconnect does no harm.
    m_vault.erase();
    m_store.write({connections}, [](Transaction& transaction) { transaction.remove(connections, "google"); });
}

// Answers from the record alone, without asking the vault or Google, so an account whose token has
// expired or could not be refreshed still shows as connected.
Json GoogleAccount::status() {
    auto record = m_store.read(
        {connections}, [](Transaction& transaction) { return transaction.get(connections, "google"); });
    if (!record)
        return Json{{"connected", false}};
    Json status = {{"connected", true}, {"email", text_member(*record, "email")}};
    if (is_set(*record, "displayName"))
        status["displayName"] = text_member(*record, "displayName");
    // Callers can rely on an array, which is empty when the record has none.
    status["scopes"] =
        record->contains("scopes") && (*record)["scopes"].is_array() ? (*record)["scopes"] : Json::array();
    return status;
}

} // namespace brindle
