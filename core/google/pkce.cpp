/*
 * Makes the verifier and challenge for one sign-in. Random bytes are encoded as text to give the
 * verifier, and the digest of that text, not of the raw bytes, goes through the same encoder to
 * give the challenge.
 */
#include "core/google/pkce.h"

#include "core/base/failure.h"

#include <array>
#include <openssl/sha.h>
#include <sys/random.h>

namespace brindle {

std::string base64url(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    // A plain char may be signed: without the step through unsigned char, a byte such as 0xFF
    // would fill the whole block with ones.
    auto byte = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned block = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        for (int shift : {18, 12, 6, 0})
            out += alphabet[(block >> shift) & 63];
    }
    // Leftover bytes take no '=' padding. The 32 bytes encoded here make ten full blocks and two
    // bytes over: 40 + 3 = 43 characters.
    if (bytes.size() - i == 1) {
        unsigned block = byte(i) << 16;
        out += alphabet[(block >> 18) & 63];
        out += alphabet[(block >> 12) & 63];
    } else if (bytes.size() - i == 2) {
        unsigned block = byte(i) << 16 | byte(i + 1) << 8;
        out += alphabet[(block >> 18) & 63];
        out += alphabet[(block >> 12) & 63];
        out += alphabet[(block >> 6) & 63];
    }
    return out;
}

std::string pkce_challenge(std::string_view verifier) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
    return base64url(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

PkcePair create_pkce_pair() {
    std::array<char, 32> random{};
    std::size_t filled = 0;
    // getrandom may give fewer bytes than asked for, so each call goes on where the last one
    // stopped.
    while (filled < random.size()) {
        ssize_t got = getrandom(random.data() + filled, random.size() - filled, 0);
        if (got < 0)
            throw Failure("The system's random source could not be read.");
        filled += static_cast<std::size_t>(got);
    }
    std::string verifier = base64url(std::string_view(random.data(), random.size()));
    return {verifier, pkce_challenge(verifier)};
}

} // namespace brindle
