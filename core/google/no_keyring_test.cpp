// Runs without a Secret Service (no session bus): connecting refuses before anything leaves for Google.
#include "core/base/failure.h"
#include "core/google/google_services.h"
#include "core/google/google_sign_in.h"
#include "core/store/preferences.h"
#include "core/store/store.h"
#include "tests/fakes/fake_google_service.h"
#include "tests/support/temporary_directory.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace brindle {
namespace {

// Runs both ways of connecting, then a direct save, and expects a refusal each time with nothing
// left behind in the preferences or the store.
TEST(NoKeyring, ConnectingSaysTheKeyringIsNeededAndKeepsNothing) {
    brindle::testing::TemporaryDirectory directory;
    FixedClock clock{0};
    auto store = Store::open(directory / "brindle.db", clock);
    Preferences preferences(directory / "prefs.json");
    SecretServiceVault vault(directory.path());
    // The runner passed here executes each task at once on the calling thread, so no work is left
    // pending when the checks run.
    GoogleServices services(std::make_shared<CurlTransport>(), google_config(),
                            [](std::function<void()> task) { task(); });
    GoogleAccount account(services, *store, vault);

    // A precondition: on a machine with a working keyring the test fails here.
    EXPECT_FALSE(vault.available());
    for (const auto& start : std::vector<std::function<void()>>{
             [&] { start_desktop_sign_in(account, services.attempts(), 4000); },
             [&] { start_browser_sign_in(account, preferences, "http://127.0.0.1:1/oauth/callback"); }}) {
        try {
            start();
            // Records the failure without leaving the loop, so the other way of connecting is
            // still tried.
            ADD_FAILURE() << "connecting went ahead without a keyring";
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), keyring_missing_message);
        }
    }
    EXPECT_FALSE(preferences.get(verifier_preference));
    // Goes past the sign-in functions to show that saving refuses by itself.
    EXPECT_THROW(account.save_connection(ClientKind::desktop, {"ya29.a", 3600, "1//r", "x"}, {"a@b.c", ""}),
                 Failure);
    EXPECT_FALSE(store->get("connections", "google"));
}

} // namespace
} // namespace brindle
