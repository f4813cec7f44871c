#pragma once

#include "core/google/google_account.h"
#include "core/google/pkce.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace brindle {

class Preferences;

// The preference keys of a browser sign-in that left for Google.
inline constexpr const char* verifier_preference = "google_oauth_verifier";
inline constexpr const char* redirect_uri_preference = "google_oauth_redirect_uri";

// Desktop sign-in attempts under way, each kept in memory from its start until its redirect arrives.
class DesktopAttempts {
  public:
    struct Attempt {
        std::string verifier;
        std::string redirect_uri;
    };
    // Answers the new attempt's id.
    std::string add(Attempt attempt);
    // Removes and answers the attempt; nothing when it is unknown or was already taken.
    std::optional<Attempt> take(const std::string& id);

  private:
    std::mutex m_mutex;
    std::map<std::string, Attempt> m_attempts;
};

struct DesktopStart {
    std::string attempt;
    std::string authorization_url;
};

// Desktop flow: the window's loopback capture listens on `port`; the redirect URI is
// "http://127.0.0.1:PORT". Fails (logging "[OAuth] connect error:") when no keyring can keep tokens.
DesktopStart start_desktop_sign_in(GoogleAccount& account, DesktopAttempts& attempts, int port);
// Finishes a desktop attempt with the URL the loopback capture received: Google's `error` value, or
// "No code received.", or the exchange's failure (logged as "[OAuth] token exchange error:").
void finish_desktop_sign_in(GoogleAccount& account, DesktopAttempts& attempts, const std::string& attempt,
                            const std::string& captured_url);

// Browser flow: keeps the verifier and `redirect_uri` (this page's "/oauth/callback") as device
// preferences and answers the authorisation URL the page goes to.
std::string start_browser_sign_in(GoogleAccount& account, Preferences& preferences,
                                  const std::string& redirect_uri);
// The callback screen's work, with the query parameters Google sent back.
void finish_browser_sign_in(GoogleAccount& account, Preferences& preferences,
                            const std::optional<std::string>& code, const std::optional<std::string>& error);

// The client a browser page uses: the desktop registration for a page on "localhost", the web one for
// any other host.
ClientKind browser_client(const std::string& redirect_uri);

// The page the loopback capture shows the browser once Google has redirected to it.
std::string sign_in_complete_page();

} // namespace brindle
