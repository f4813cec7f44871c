#include "core/base/uuid.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <sys/random.h>
#include <system_error>

namespace brindle {

namespace {

std::string hex(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

// The system's secure source, a whole request at a time. std::random_device answers four bytes a call,
// and on some machines a call takes over 20 microseconds: drawing the ids of a 20,000-row import took
// almost two seconds, against 5 ms this way.
void fill(std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t got = ::getrandom(bytes, count, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        bytes += got;
        count -= static_cast<std::size_t>(got);
    }
}

} // namespace

std::string new_uuid() {
    std::array<std::uint8_t, 16> bytes;
    fill(bytes.data(), bytes.size());
    // The top four bits become the version: 0xD9 turns into 0x49, printed as the '4' at text index
    // 14.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    // The top two bits become 10: 0xFF turns into 0xBF, so index 19 reads 8, 9, a or b.
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    std::string text = hex(bytes.data(), bytes.size());
    return text.substr(0, 8) + "-" + text.substr(8, 4) + "-" + text.substr(12, 4) + "-" + text.substr(16, 4) +
           "-" + text.substr(20);
}

bool is_canonical_uuid(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    char variant = text[19];
    return text[14] == '4' && (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

std::string random_hex(std::size_t count) {
    std::string bytes(count, '\0');
    fill(reinterpret_cast<std::uint8_t*>(bytes.data()), count);
    return hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), count);
}

} // namespace brindle
