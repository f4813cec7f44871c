#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace brindle {

// One OAuth client registration with Google.
struct OAuthClient {
    std::string id;
    std::string secret; // a setting of the build; never logged
};

// Which registration a sign-in uses: the desktop client inside the window (or for a page on
// "localhost"), the web client in every other browser. A token is refreshed with the client that
// obtained it.
enum class ClientKind { desktop, web };

std::string_view client_kind_name(ClientKind kind);
ClientKind client_kind_named(std::string_view name);

// Where Google's services are and who the program is to them. Built from the build settings; the
// environment variable BRINDLE_GOOGLE_BASE_URL, when set, sends every request to that one address
// with the same paths (how tests reach the fake service).
struct GoogleConfig {
    std::string authorization_base; // + "/o/oauth2/v2/auth"
    std::string token_base;         // + "/token", + "/revoke"
    std::string userinfo_base;      // + "/oauth2/v2/userinfo"
    std::string api_base;           // Drive, Calendar, Gmail and Sheets
    OAuthClient desktop;
    OAuthClient web;
    // How long a request may go without a byte moving either way, and the longest its connection may
    // take to open. A long upload or download may take as long as it needs while bytes move.
    std::chrono::seconds stall_timeout{30};
    std::chrono::milliseconds connect_timeout{10'000};

    const OAuthClient& client(ClientKind kind) const { return kind == ClientKind::desktop ? desktop : web; }
    std::string authorization_endpoint() const { return authorization_base + "/o/oauth2/v2/auth"; }
    std::string token_endpoint() const { return token_base + "/token"; }
    std::string revocation_endpoint() const { return token_base + "/revoke"; }
    std::string userinfo_endpoint() const { return userinfo_base + "/oauth2/v2/userinfo"; }
};

// The build's configuration, redirected by BRINDLE_GOOGLE_BASE_URL when that is set.
GoogleConfig google_config();

// The scopes a sign-in asks for, in order. Gmail is asked only to send: the program never reads mail.
extern const char* const google_scopes[6];

} // namespace brindle
