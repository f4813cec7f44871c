/*
 * Keeps the OAuth tokens as one JSON text in the Secret Service, found by two attributes: the data
 * directory's path and a fixed account name. Looking up, storing and clearing all use the same
 * schema and attributes, and so reach the same item. Loading treats a failed lookup, a missing
 * item and unusable text alike as no tokens, while saving throws when the keyring does not take
 * them.
 */
#include "core/google/token_vault.h"

#include "core/base/failure.h"
#include "core/store/value.h"

#include <algorithm>
#include <libsecret/secret.h>
#include <memory>

namespace brindle {

namespace {

const SecretSchema* token_schema() {
    // Static, because callers get a pointer to it. The entry with the null name ends the attribute
    // list.
    static const SecretSchema schema = {"com.vantorell.quessly.brindle.GoogleTokens",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"data-directory", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
struct PasswordDeleter {
    void operator()(gchar* password) const { secret_password_free(password); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

// Looks the item up. `error` tells a keyring that cannot be reached from one without the item.
std::unique_ptr<gchar, PasswordDeleter> lookup(const std::string& key, ErrorPtr& error) {
    GError* raw = nullptr;
    // The closing nullptr ends the attribute pairs; without it the variadic call would read past
    // its arguments.
    gchar* password = secret_password_lookup_sync(token_schema(), nullptr, &raw, "data-directory",
                                                  key.c_str(), "account", "google", nullptr);
    error.reset(raw);
    return std::unique_ptr<gchar, PasswordDeleter>(password);
}

} // namespace

// The path is made absolute and normal so that different spellings of one directory, such as
// `data/./x` and `data/x`, give the same key. Symbolic links are not resolved. Tokens saved under
// one key are not found under another, so a change to this form loses sight of the stored ones.
SecretServiceVault::SecretServiceVault(const std::filesystem::path& data_directory)
    : m_key(std::filesystem::absolute(data_directory).lexically_normal().string()) {
    // lexically_normal keeps a trailing slash, which would make a second key for the same
    // directory. The root "/" stays as it is.
    while (m_key.size() > 1 && m_key.back() == '/')
        m_key.pop_back();
}

// A lookup that finds no item sets no error, so a keyring that is merely empty counts as
// available.
bool SecretServiceVault::available() {
    ErrorPtr error;
    lookup(m_key, error);
    return !error;
}

std::optional<OAuthTokens> SecretServiceVault::load() {
    ErrorPtr error;
    auto password = lookup(m_key, error);
    if (error || !password)
        return std::nullopt;
    // With exceptions turned off, text that is not JSON gives a discarded value, which the
    // is_object test then refuses.
    Json secret = Json::parse(password.get(), nullptr, false);
    if (!secret.is_object() || !secret.contains("accessToken") || !secret["accessToken"].is_string())
        return std::nullopt;
    OAuthTokens tokens;
    tokens.access_token = secret["accessToken"].get<std::string>();
    if (secret.contains("refreshToken") && secret["refreshToken"].is_string())
        tokens.refresh_token = secret["refreshToken"].get<std::string>();
    return tokens;
}

void SecretServiceVault::save(const OAuthTokens& tokens) {
    Json secret = {{"accessToken", tokens.access_token}};
    // Left out when empty; load leaves the field empty when the entry is absent, so the tokens
    // come back the same.
    if (!tokens.refresh_token.empty())
        secret["refreshToken"] = tokens.refresh_token;
    std::string text = secret.dump();
    GError* raw = nullptr;
    gboolean stored = secret_password_store_sync(
        token_schema(), SECRET_COLLECTION_DEFAULT, "Brindle: Google account", text.c_str(), nullptr, &raw,
        "data-directory", m_key.c_str(), "account", "google", nullptr);
    ErrorPtr error(raw);
    // The text held the tokens: clear it before the memory is given back.
    std::fill(text.begin(), text.end(), '\0');
    if (!stored || error)
        throw Failure(keyring_missing_message, FailureKind::unavailable);
}

void SecretServiceVault::erase() {
    GError* raw = nullptr;
    secret_password_clear_sync(token_schema(), nullptr, &raw, "data-directory", m_key.c_str(), "account",
                               "google", nullptr);
    ErrorPtr error(raw);
}

} // namespace brindle
