/*
 * Checks the scheme test against a table of accepted and refused links, without opening one.
 */
#include "host/url_opener.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

// The refused rows include near misses: a scheme that merely begins like an allowed one, a leading
// space, and "https" with no colon.
TEST(UrlOpener, OpensOnlyMailTelephoneAndWebLinks) {
    struct Case {
        const char* url;
        bool openable;
    } cases[] = {
        {"mailto:accounts@example.co.uk?subject=Invoice%20INV-0042", true},
        {"tel:+441632960961", true},
        {"http://example.com/", true},
        {"https://accounts.google.com/o/oauth2/v2/auth?client_id=x", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"ftp://example.com/", false},
        {"httpx://example.com/", false},
        {" https://example.com/", false},
        {"/dashboard", false},
        {"https", false},
        {"", false},
    };
    // EXPECT lets the remaining rows run after a failure, and the printed URL tells which row it
    // was.
    for (const auto& c : cases)
        EXPECT_EQ(is_openable_url(c.url), c.openable) << c.url;
}

} // namespace
} // namespace brindle
