/*
 * Assembles the Google settings from build macros, each of which falls back to the default here
 * when the build has not defined it. google_config() makes a fresh copy on every call and reads
 * the environment at that moment, so a later change of the variable does not reach a copy already
 * made.
 */
#include "core/google/google_config.h"

#include <cstdlib>

#ifndef BRINDLE_GOOGLE_AUTHORIZATION_BASE
#define BRINDLE_GOOGLE_AUTHORIZATION_BASE "https://accounts.google.com"
#endif
#ifndef BRINDLE_GOOGLE_TOKEN_BASE
#define BRINDLE_GOOGLE_TOKEN_BASE "https://oauth2.googleapis.com"
#endif
#ifndef BRINDLE_GOOGLE_USERINFO_BASE
#define BRINDLE_GOOGLE_USERINFO_BASE "https://www.googleapis.com"
#endif
#ifndef BRINDLE_GOOGLE_API_BASE
#define BRINDLE_GOOGLE_API_BASE "https://www.googleapis.com"
#endif
#ifndef BRINDLE_GOOGLE_DESKTOP_CLIENT_ID
#define BRINDLE_GOOGLE_DESKTOP_CLIENT_ID ""
#endif
#ifndef BRINDLE_GOOGLE_DESKTOP_CLIENT_SECRET
#define BRINDLE_GOOGLE_DESKTOP_CLIENT_SECRET ""
#endif
#ifndef BRINDLE_GOOGLE_WEB_CLIENT_ID
#define BRINDLE_GOOGLE_WEB_CLIENT_ID ""
#endif
#ifndef BRINDLE_GOOGLE_WEB_CLIENT_SECRET
#define BRINDLE_GOOGLE_WEB_CLIENT_SECRET ""
#endif

namespace brindle {

// The bound must match the extern declaration in the header. With fewer than six entries the rest
// would be null pointers.
const char* const google_scopes[6] = {
    "https://www.googleapis.com/auth/drive.appdata",  "https://www.googleapis.com/auth/spreadsheets",
    "https://www.googleapis.com/auth/calendar",       "https://www.googleapis.com/auth/gmail.send",
    "https://www.googleapis.com/auth/userinfo.email", "https://www.googleapis.com/auth/userinfo.profile",
};

std::string_view client_kind_name(ClientKind kind) {
    return kind == ClientKind::desktop ? "desktop" : "web";
}

// Any name except the exact "web" gives desktop, so an empty or unknown name is not reported as an
// error. Both names from client_kind_name convert back to their own kind.
ClientKind client_kind_named(std::string_view name) {
    return name == "web" ? ClientKind::web : ClientKind::desktop;
}

GoogleConfig google_config() {
    GoogleConfig config;
    config.authorization_base = BRINDLE_GOOGLE_AUTHORIZATION_BASE;
    config.token_base = BRINDLE_GOOGLE_TOKEN_BASE;
    config.userinfo_base = BRINDLE_GOOGLE_USERINFO_BASE;
    config.api_base = BRINDLE_GOOGLE_API_BASE;
    config.desktop = {BRINDLE_GOOGLE_DESKTOP_CLIENT_ID, BRINDLE_GOOGLE_DESKTOP_CLIENT_SECRET};
    config.web = {BRINDLE_GOOGLE_WEB_CLIENT_ID, BRINDLE_GOOGLE_WEB_CLIENT_SECRET};
    // A variable that is set but empty counts as unset.
    if (const char* base = std::getenv("BRINDLE_GOOGLE_BASE_URL"); base && *base) {
        std::string address = base;
        while (!address.empty() && address.back() == '/')
            address.pop_back();
        // The four addresses move together; both client registrations keep their build values.
        config.authorization_base = config.token_base = config.userinfo_base = config.api_base = address;
    }
    return config;
}

} // namespace brindle
