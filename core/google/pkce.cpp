/*
 * Makes the verifier and challenge pair for an OAuth sign-in with PKCE: random bytes become the
 * verifier text, and the SHA-256 digest of that text, not of the bytes, becomes the challenge.
 */
#include "core/google/pkce.h"

#include "core/base/base64.h"
#include "core/base/failure.h"

#include <array>
#include <openssl/sha.h>
#include <sys/random.h>

namespace brindle {

std::string base64url(std::string_view bytes) {
    return base64_encode(bytes, Base64Form::url);
}

std::string pkce_challenge(std::string_view verifier) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
    return base64url(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

PkcePair create_pkce_pair() {
    std::array<char, 32> random{};
    std::size_t filled = 0;
    while (filled < random.size()) {
        // getrandom may return fewer bytes than asked, so the loop continues from where it
        // stopped.
        ssize_t got = getrandom(random.data() + filled, random.size() - filled, 0);
        if (got < 0)
            throw Failure("The system's random source could not be read.");
        filled += static_cast<std::size_t>(got);
    }
    // 32 bytes give 43 base64url characters, the shortest verifier PKCE allows.
    std::string verifier = base64url(std::string_view(random.data(), random.size()));
    return {verifier, pkce_challenge(verifier)};
}

} // namespace brindle
