#pragma once

#include "core/google/google_config.h"
#include "core/google/http_transport.h"
#include "core/google/token_vault.h"
#include "core/store/value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brindle {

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

// The connected Google account: the Connection record "google" in the store (e-mail, name, scopes,
// expiry, which client signed in) and its two tokens in the vault. Nothing here writes a token
// anywhere else, logs one or answers one except through the access-token getters.
class GoogleAccount {
  public:
    GoogleAccount(Store& store, TokenVault& vault, std::shared_ptr<HttpTransport> transport,
                  GoogleConfig config);

    const GoogleConfig& config() const { return m_config; }
    TokenVault& vault() { return m_vault; }

    // The authorisation endpoint with its eight parameters, in order.
    std::string build_authorization_url(ClientKind client, const std::string& redirect_uri,
                                        const std::string& challenge) const;
    // Fails with "Token exchange failed: " and Google's answer.
    TokenResponse exchange_code(ClientKind client, const std::string& code, const std::string& verifier,
                                const std::string& redirect_uri);
    // Fails with "Token refresh failed".
    TokenResponse refresh_access_token(ClientKind client, const std::string& refresh_token);
    // Fails with "Failed to fetch user info".
    UserInfo fetch_user_info(const std::string& access_token);
    // Keeps the tokens in the vault, then replaces the Connection record. Fails, writing nothing, when
    // the vault cannot keep them.
    void save_connection(ClientKind client, const TokenResponse& tokens, const UserInfo& user);

    // The access token, refreshed first when less than 60 seconds (strictly) of it are left. Nothing
    // when there is no connection or no token can be had now; never fails, never deletes the record.
    std::optional<std::string> get_valid_access_token();
    // As get_valid_access_token, failing with not_connected_message when there is none.
    std::string require_access_token();

    // Revokes the access token without waiting for the answer, then forgets the tokens and deletes the
    // record, whether or not the revocation can be sent.
    void disconnect();

    // What the interface may know: connected, e-mail, display name, scopes. Never a token.
    Json status();

  private:
    Store& m_store;
    TokenVault& m_vault;
    std::shared_ptr<HttpTransport> m_transport;
    GoogleConfig m_config;
};

} // namespace brindle
