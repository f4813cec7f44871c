#pragma once

#include <string>
#include <string_view>

namespace brindle {

// A PKCE pair for one sign-in attempt: the verifier is 32 bytes from the system's cryptographic
// random source, the challenge the SHA-256 digest of the verifier's characters; both in base64url
// without padding (43 characters each).
struct PkcePair {
    std::string verifier;
    std::string challenge;
};

PkcePair create_pkce_pair();
std::string pkce_challenge(std::string_view verifier);
std::string base64url(std::string_view bytes);

} // namespace brindle
