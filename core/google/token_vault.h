#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace brindle {

// The two OAuth tokens. They are kept only in the system's Secret Service, never in the store.
struct OAuthTokens {
    std::string access_token;
    std::string refresh_token; // empty when Google gave none
};

inline constexpr const char* keyring_missing_message =
    "Google features need the system keyring to keep your sign-in safe. Install and start GNOME Keyring "
    "(or another Secret Service provider, such as KeePassXC), then try connecting again.";

// Where the tokens of one data directory live.
class TokenVault {
  public:
    virtual ~TokenVault() = default;
    // Whether tokens can be kept at all.
    virtual bool available() = 0;
    // Nothing when there are none (or the keyring cannot be read).
    virtual std::optional<OAuthTokens> load() = 0;
    // Fails with keyring_missing_message when the keyring cannot keep them.
    virtual void save(const OAuthTokens& tokens) = 0;
    virtual void erase() = 0;
};

// The Secret Service through libsecret; one item per data directory (its absolute path is the key).
class SecretServiceVault final : public TokenVault {
  public:
    explicit SecretServiceVault(const std::filesystem::path& data_directory);
    bool available() override;
    std::optional<OAuthTokens> load() override;
    void save(const OAuthTokens& tokens) override;
    void erase() override;

  private:
    std::string m_key;
};

} // namespace brindle
