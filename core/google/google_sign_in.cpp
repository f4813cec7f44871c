/*
 * Runs the OAuth authorisation-code flow with PKCE for the desktop window and for a browser page.
 * A start function sends the challenge out in the authorisation URL and keeps the verifier and
 * redirect URI; the matching finish function gets them back and hands them with the code to
 * complete(). Desktop attempts live in memory under an id, so several can be under way, while the
 * browser flow has one pair of preference keys and so holds one attempt at a time. Both finishes
 * discard the kept values before the exchange, so a failed exchange needs a new start.
 */
#include "core/google/google_sign_in.h"

#include "core/base/failure.h"
#include "core/base/log.h"
#include "core/base/uuid.h"
#include "core/store/preferences.h"

#include <charconv>

namespace brindle {

namespace {

const char* const session_expired_message = "Session expired. Please try connecting again.";

// Called at the start of both flows, so the user is not sent through Google's consent only to find
// that the tokens cannot be kept.
void require_keyring(GoogleAccount& account) {
    if (!account.vault().available())
        throw Failure(keyring_missing_message, FailureKind::unavailable);
}

// Exchanges the code, reads who signed in and saves the connection.
void complete(GoogleAccount& account, ClientKind client, const std::string& code, const std::string& verifier,
              const std::string& redirect_uri) {
    // Each step needs the one before it: the access token from the exchange is what reads the
    // user, and nothing is saved until both requests have succeeded. A failure in between leaves
    // no connection written by this function.
    TokenResponse tokens = account.exchange_code(client, code, verifier, redirect_uri);
    UserInfo user = account.fetch_user_info(tokens.access_token);
    account.save_connection(client, tokens, user);
}

// An http(s) address on this machine ending in "/oauth/callback", without query or fragment.
bool is_callback_uri(std::string_view uri) {
    bool scheme = uri.starts_with("http://") || uri.starts_with("https://");
    // A query or fragment is refused because Google appends its own parameters to this address.
    // Whitespace anywhere in it is refused too.
    return scheme && uri.ends_with("/oauth/callback") && uri.find_first_of("?#") == std::string_view::npos &&
           uri.find_first_of(" \t\r\n") == std::string_view::npos;
}

std::string host_of(std::string_view uri) {
    auto start = uri.find("://");
    if (start == std::string_view::npos)
        return "";
    uri.remove_prefix(start + 3);
    uri = uri.substr(0, uri.find_first_of("/?#"));
    // An IPv6 host contains colons itself, so it is cut after its bracket instead: "[::1]:8080"
    // gives "[::1]".
    if (uri.starts_with("["))
        return std::string(uri.substr(0, uri.find(']') + 1));
    return std::string(uri.substr(0, uri.find(':')));
}

} // namespace

std::string DesktopAttempts::add(Attempt attempt) {
    std::string id = new_uuid();
    std::lock_guard lock(m_mutex);
    m_attempts.emplace(id, std::move(attempt));
    return id;
}

// Lookup and removal happen under one lock, so of two threads finishing the same attempt just one
// gets the verifier.
std::optional<DesktopAttempts::Attempt> DesktopAttempts::take(const std::string& id) {
    std::lock_guard lock(m_mutex);
    auto found = m_attempts.find(id);
    if (found == m_attempts.end())
        return std::nullopt;
    Attempt attempt = std::move(found->second);
    m_attempts.erase(found);
    return attempt;
}

ClientKind browser_client(const std::string& redirect_uri) {
    return host_of(redirect_uri) == "localhost" ? ClientKind::desktop : ClientKind::web;
}

DesktopStart start_desktop_sign_in(GoogleAccount& account, DesktopAttempts& attempts, int port) {
    try {
        if (port < 1 || port > 65535)
            throw Failure("The sign-in listener's port is not valid.", FailureKind::invalid);
        require_keyring(account);
        PkcePair pair = create_pkce_pair();
        // The range check above limits the port to five digits, which fit in the buffer. to_chars
        // writes no terminator, so the string is built from the range up to `end`.
        char digits[8];
        auto [end, error] = std::to_chars(digits, digits + sizeof digits, port);
        std::string redirect_uri = "http://127.0.0.1:" + std::string(digits, end);
        std::string url = account.build_authorization_url(ClientKind::desktop, redirect_uri, pair.challenge);
        // Stored last, so a failure in any earlier step leaves no attempt behind. The redirect URI
        // is kept because the exchange must repeat the one used in the authorisation URL.
        std::string id = attempts.add({pair.verifier, redirect_uri});
        return {id, url};
    } catch (const std::exception& failure) {
        log_line(std::string("[OAuth] connect error: ") + failure.what());
        throw;
    }
}

void finish_desktop_sign_in(GoogleAccount& account, DesktopAttempts& attempts, const std::string& attempt,
                            const std::string& captured_url) {
    // Taken before the URL is looked at, so a refusal by Google or a missing code also uses up the
    // attempt.
    auto started = attempts.take(attempt);
    if (!started)
        throw Failure(session_expired_message);
    auto error = query_parameter(captured_url, "error");
    auto code = query_parameter(captured_url, "code");
    // Checked before the code, so that the user sees Google's reason and not "No code received."
    // An empty `error=` is ignored.
    if (error && !error->empty())
        throw Failure(*error);
    if (!code || code->empty())
        throw Failure("No code received.");
    try {
        complete(account, ClientKind::desktop, *code, started->verifier, started->redirect_uri);
    } catch (const std::exception& failure) {
        log_line(std::string("[OAuth] token exchange error: ") + failure.what());
        throw;
    }
}

std::string start_browser_sign_in(GoogleAccount& account, Preferences& preferences,
                                  const std::string& redirect_uri) {
    try {
        // Checked before anything is stored, so a refused address leaves an earlier sign-in's
        // preferences as they were.
        if (!is_callback_uri(redirect_uri))
            throw Failure("The sign-in return address is not valid.", FailureKind::invalid);
        require_keyring(account);
        PkcePair pair = create_pkce_pair();
        // A second start overwrites these values, after which a callback from the first sign-in no
        // longer matches the stored verifier.
        preferences.set(verifier_preference, pair.verifier);
        preferences.set(redirect_uri_preference, redirect_uri);
        return account.build_authorization_url(browser_client(redirect_uri), redirect_uri, pair.challenge);
    } catch (const std::exception& failure) {
        log_line(std::string("[OAuth] connect error: ") + failure.what());
        throw;
    }
}

void finish_browser_sign_in(GoogleAccount& account, Preferences& preferences,
                            const std::optional<std::string>& code, const std::optional<std::string>& error) {
    if (error)
        throw Failure("Google declined: " + *error);
    if (!code || code->empty())
        throw Failure("No authorisation code received.");
    auto verifier = preferences.get(verifier_preference);
    auto redirect_uri = preferences.get(redirect_uri_preference);
    // Both values are needed. They are absent when no sign-in was started with these preferences
    // or when a callback is loaded again after its first use.
    if (!verifier || !redirect_uri)
        throw Failure(session_expired_message);
    // Removed before the exchange, so reloading the callback screen ends in the session message
    // and does not send the same code twice.
    preferences.remove(verifier_preference);
    preferences.remove(redirect_uri_preference);
    try {
        complete(account, browser_client(*redirect_uri), *code, *verifier, *redirect_uri);
    } catch (const std::exception& failure) {
        log_line(std::string("[OAuth] token exchange error: ") + failure.what());
        throw;
    }
}

// The page carries its style inline and loads no script, image or font, so the loopback capture
// has nothing further to serve.
std::string sign_in_complete_page() {
    return R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1">
<title>Brindle</title>
<style>
html,body{height:100%}
body{margin:0;padding:1rem;box-sizing:border-box;display:flex;align-items:center;justify-content:center;text-align:center;background:#0f172a;color:#e2e8f0;font-family:system-ui,-apple-system,"Segoe UI",Roboto,sans-serif}
.emoji{font-size:2.5rem;margin-bottom:1rem}
h1{font-size:1.25rem;margin:0 0 .5rem}
p{font-size:.875rem;margin:0;color:#94a3b8}
</style>
</head>
<body>
<div>
<div class="emoji" aria-hidden="true">&#x2705;</div>
<h1>Sign-in complete</h1>
<p>Switch back to Brindle to continue.</p>
</div>
</body>
</html>
)";
}

} // namespace brindle
