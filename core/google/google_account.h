#pragma once

#include "core/google/google_config.h"
#include "core/google/http_transport.h"
#include "core/google/token_vault.h"
#include "core/store/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brindle {

class GoogleServices;
class Store;

struct TokenResponse {
    std::string access_token;
    std::int64_t expires_in = 0;
    std::string refresh_token; // empty when absent
    std::string scope;
};

struct UserInfo {
    std::string email;
    std::string name; // empty when absent
};

inline constexpr const char* not_connected_message =
    "Not connected to Google. Please connect your account first.";
inline constexpr const char* sign_in_expired_message =
    "Your Google sign-in has expired. Please connect your account again.";

// The connected Google account: the Connection record "google" in the store (e-mail, name, scopes,
// expiry, which client signed in) and its two tokens in the vault. Nothing here writes a token
// anywhere else, logs one or answers one except through the access-token getters. A request that gets
// no answer fails with kind offline (the transport's failure, as it came); one Google refuses fails
// with kind refused_by_service.
class GoogleAccount {
  public:
    GoogleAccount(GoogleServices& services, Store& store, TokenVault& vault);

    const GoogleConfig& config() const;
    TokenVault& vault() { return m_vault; }

    // The authorisation endpoint with its eight parameters, in order.
    std::string build_authorization_url(ClientKind client, const std::string& redirect_uri,
                                        const std::string& challenge) const;
    // Fails with "Token exchange failed: " and Google's answer.
    TokenResponse exchange_code(ClientKind client, const std::string& code, const std::string& verifier,
                                const std::string& redirect_uri);
    // Fails with "Token refresh failed: STATUS" when Google refuses.
    TokenResponse refresh_access_token(ClientKind client, const std::string& refresh_token);
    // Fails with "Failed to fetch user info".
    UserInfo fetch_user_info(const std::string& access_token);
    // Keeps the tokens in the vault, then replaces the Connection record. Fails, writing nothing, when
    // the vault cannot keep them.
    void save_connection(ClientKind client, const TokenResponse& tokens, const UserInfo& user);

    // The access token, refreshed first when less than 60 seconds (strictly) of it are left; one
    // refresh runs at a time, and whoever waited for it uses its token. Nothing only when there is no
    // account (no Connection record, or no tokens). A refresh that gets no answer or is refused fails
    // as above ("Token refresh failed: STATUS"), an expiring token without a refresh token with
    // sign_in_expired_message; none of these deletes the record.
    std::optional<std::string> get_valid_access_token();
    // As get_valid_access_token, failing with not_connected_message when there is no account.
    std::string require_access_token();

    // Forgets the tokens and deletes the record at once; the revocation of the access token is posted
    // to the services' background work, and whether it reaches Google changes nothing here.
    void disconnect();

    // What the interface may know: connected, e-mail, display name, scopes. Never a token.
    Json status();

  private:
    GoogleServices& m_services;
    Store& m_store;
    TokenVault& m_vault;
};

} // namespace brindle
