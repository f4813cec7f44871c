#pragma once

#include "core/google/google_config.h"
#include "core/google/http_transport.h"
#include "core/store/value.h"

#include <string>
#include <sys/types.h>

namespace brindle::testing {

// The fake Google service (tests/fakes/fake_google.py) running on loopback for the life of the object.
class FakeGoogleService {
  public:
    FakeGoogleService();
    ~FakeGoogleService();
    FakeGoogleService(const FakeGoogleService&) = delete;
    FakeGoogleService& operator=(const FakeGoogleService&) = delete;

    const std::string& base_url() const { return m_base_url; }
    // A configuration with every service at the fake, two registered test clients and short timeouts.
    GoogleConfig config() const;

    // The control paths: POST /_fake/NAME with a JSON body, or GET for those that only read
    // ("requests", "tokens", "drive/files", "drive/sessions").
    Json control(const std::string& name, const Json& body = Json::object());
    Json requests() { return control("requests"); }
    // An access token with every scope, as a finished sign-in leaves.
    std::string grant_access_token() { return control("grant")["access_token"]; }
    // Every file Drive keeps, as Drive describes them with fields=*, and one file's content.
    Json drive_files() { return control("drive/files"); }
    std::string drive_content(const std::string& id);
    // Forgets every code, token, request, failure and setting, then registers the two test clients.
    void reset();
    void fail(const Json& failure) { control("fail", failure); }

    // Follows the authorisation URL as a browser would, answering the redirect's Location.
    std::string authorize(const std::string& authorization_url);

  private:
    pid_t m_pid = -1;
    std::string m_base_url;
    CurlTransport m_transport;
};

// A private D-Bus session bus with an unlocked gnome-keyring on it, for the life of the process: the
// Secret Service the vault talks to. Call once before the first use of the keyring.
void start_private_keyring();

// An address where nothing listens: a network that is down.
std::string unreachable_base_url();

} // namespace brindle::testing
