#include "core/google/google_account.h"
#include "core/google/google_services.h"
#include "core/google/google_sign_in.h"
#include "core/store/preferences.h"
#include "core/store/store.h"
#include "server/api.h"
#include "server/store_host.h"

namespace brindle {

namespace {

std::optional<std::string> text_of(const Json& body, const char* name) {
    auto found = body.find(name);
    if (found == body.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw Failure(std::string("The sign-in's ") + name + " must be text.", FailureKind::invalid);
    return found->get<std::string>();
}

} // namespace

// GET  /api/google: the account as the interface may know it (connected, email, displayName, scopes).
// GET  /api/google/completion-page: {html}, the page the window's loopback capture shows the browser.
// POST /api/google/connect {"flow":"desktop","port":N} → {attempt, url}
//      {"flow":"browser","redirectUri":"…/oauth/callback"} → {url}
// POST /api/google/desktop/finish {"attempt","url"}: the redirect the loopback capture received.
// POST /api/google/callback {"code"?,"error"?}: the browser flow's callback screen.
// POST /api/google/disconnect
// Every answer but the two connect URLs is the account's status; none carries a token. When Google
// cannot be reached a route answers 503 "offline"; when it refuses, 502 "refused_by_service".
void add_google_routes(RouteTable& routes, ApiContext& context) {
    // The store may be replaced while the server runs, so each request finds the account afresh.
    auto with_account = [&context](auto&& action) {
        Store& store = context.stores.store();
        SecretServiceVault vault(store.file().parent_path());
        GoogleAccount account(context.google, store, vault);
        return action(account);
    };

    routes.json("GET", "/api/google", [with_account](const http::Request&) {
        return with_account([](GoogleAccount& account) { return account.status(); });
    });

    routes.json("GET", "/api/google/completion-page", [](const http::Request&) {
        return Json{{"html", sign_in_complete_page()}};
    });

    routes.json("POST", "/api/google/connect", [with_account, &context](const http::Request& request) {
        Json body = request_json(request);
        std::string flow = text_of(body, "flow").value_or("");
        return with_account([&](GoogleAccount& account) {
            if (flow == "desktop") {
                auto port = body.find("port");
                if (port == body.end() || !port->is_number_integer())
                    throw Failure("The sign-in listener's port is not valid.", FailureKind::invalid);
                DesktopStart start =
                    start_desktop_sign_in(account, context.google.attempts(), port->get<int>());
                return Json{{"attempt", start.attempt}, {"url", start.authorization_url}};
            }
            if (flow == "browser") {
                std::string redirect_uri = text_of(body, "redirectUri").value_or("");
                return Json{{"url", start_browser_sign_in(account, context.preferences, redirect_uri)}};
            }
            throw Failure("The sign-in flow must be desktop or browser.", FailureKind::invalid);
        });
    });

    routes.json("POST", "/api/google/desktop/finish", [with_account, &context](const http::Request& request) {
        Json body = request_json(request);
        std::string attempt = text_of(body, "attempt").value_or("");
        std::string url = text_of(body, "url").value_or("");
        return with_account([&](GoogleAccount& account) {
            finish_desktop_sign_in(account, context.google.attempts(), attempt, url);
            return account.status();
        });
    });

    routes.json("POST", "/api/google/callback", [with_account, &context](const http::Request& request) {
        Json body = request_json(request);
        auto code = text_of(body, "code");
        auto error = text_of(body, "error");
        return with_account([&](GoogleAccount& account) {
            finish_browser_sign_in(account, context.preferences, code, error);
            return account.status();
        });
    });

    routes.json("POST", "/api/google/disconnect", [with_account](const http::Request&) {
        return with_account([](GoogleAccount& account) {
            account.disconnect();
            return account.status();
        });
    });
}

} // namespace brindle
