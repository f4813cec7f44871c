/*
 * Turns bytes into base64 data URLs and back, and tells an image's format and size from the
 * content alone. image_size() first asks sniff_image_type() for the format and passes the same
 * bytes to the reader for it. Those readers count on the signature having matched: they start at
 * fixed offsets behind it and do not test it again. They share no state, and a header too short or
 * broken to give a size yields nothing instead of an exception.
 */
#include "core/domain/data_url.h"

#include "core/base/base64.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace brindle {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// substr() clamps to the text's length, so a text shorter than the prefix compares unequal and
// needs no length check first.
bool starts_with_bytes(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

// Skips white space, the XML declaration, processing instructions, comments and a document type, and
// answers whether the first element is <svg>.
bool looks_like_svg(std::string_view text) {
    if (starts_with_bytes(text, "\xEF\xBB\xBF"))
        text.remove_prefix(3);
    // Each pass drops leading blanks and one construct. Comments are tested before the general
    // "<!" case because they begin the same way but may contain a '>' before their end.
    while (true) {
        while (!text.empty() && is_blank(text.front()))
            text.remove_prefix(1);
        if (starts_with_bytes(text, "<?")) {
            auto end = text.find("?>");
            if (end == std::string_view::npos)
                return false;
            text.remove_prefix(end + 2);
        } else if (starts_with_bytes(text, "<!--")) {
            auto end = text.find("-->");
            if (end == std::string_view::npos)
                return false;
            text.remove_prefix(end + 3);
        } else if (starts_with_bytes(text, "<!")) {
            auto end = text.find('>');
            if (end == std::string_view::npos)
                return false;
            text.remove_prefix(end + 1);
        } else {
            break;
        }
    }
    if (!starts_with_bytes(text, "<svg") || text.size() < 5)
        return false;
    // The character after the name must end it, so "<svgfoo>" does not pass for <svg>.
    char after = text[4];
    return is_blank(after) || after == '>' || after == '/';
}

// The caller makes sure that at + count lies within the bytes; a count of up to 4 fits the result.
// The bytes 01 2C read as 300.
std::uint32_t big_endian(std::string_view bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::uint32_t little_endian(std::string_view bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = count; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// IHDR comes first; an acTL before the first IDAT makes the file an animation.
std::optional<ImageSize> png_size(std::string_view bytes) {
    // 24 bytes cover the signature (8), the chunk's length and type (8), and the width and height
    // (4 each).
    if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR")
        return std::nullopt;
    ImageSize size{big_endian(bytes, 16, 4), big_endian(bytes, 20, 4)};
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        // Held in 64 bits so that adding 12 to a length near the 32-bit limit does not wrap to a
        // small step.
        std::uint64_t length = big_endian(bytes, at, 4);
        std::string_view type = bytes.substr(at + 4, 4);
        if (type == "IDAT" || type == "IEND")
            break;
        if (type == "acTL" && at + 12 <= bytes.size())
            size.frames = std::max<std::int64_t>(1, big_endian(bytes, at + 8, 4));
        // A chunk is its data plus 12 bytes: length, type and checksum, 4 each.
        at += 12 + length;
    }
    return size;
}

// Walks the marker segments from just after the two-byte start marker until a frame header, which
// holds the size.
std::optional<ImageSize> jpeg_size(std::string_view bytes) {
    for (std::size_t at = 2; at + 4 <= bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) != 0xFF)
            return std::nullopt;
        auto marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // C4, C8 and CC lie in the frame header range but mark other things: Huffman tables, a
        // reserved code and arithmetic coding settings.
        bool frame_header =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame_header) {
            if (at + 9 > bytes.size())
                return std::nullopt;
            // Height is stored before width, after the marker (2), the length (2) and the sample
            // precision (1).
            return ImageSize{big_endian(bytes, at + 7, 2), big_endian(bytes, at + 5, 2)};
        }
        // The stored length includes its own two bytes, so only the marker is added: a length of
        // 16 moves 18 bytes.
        at += 2 + big_endian(bytes, at + 2, 2);
    }
    return std::nullopt;
}

// The logical screen, and each image descriptor a frame.
std::optional<ImageSize> gif_size(std::string_view bytes) {
    if (bytes.size() < 13)
        return std::nullopt;
    ImageSize size{little_endian(bytes, 6, 2), little_endian(bytes, 8, 2), 0};
    auto colour_table = [](unsigned char flags) {
        // Three bytes per colour, 2^(n+1) colours for the low three bits n: n = 7 gives 3 << 8 =
        // 768 bytes. Without the top bit there is no table.
        return flags & 0x80 ? std::size_t(3) << ((flags & 7) + 1) : std::size_t(0);
    };
    std::size_t at = 13 + colour_table(static_cast<unsigned char>(bytes[10]));
    auto skip_sub_blocks = [&] {
        // A sub-block is a length byte and that many data bytes; a zero length ends the run, and
        // the last step passes it.
        while (at < bytes.size() && bytes[at] != 0)
            at += 1 + static_cast<unsigned char>(bytes[at]);
        ++at;
    };
    while (at < bytes.size()) {
        auto block = static_cast<unsigned char>(bytes[at]);
        if (block == 0x2C) {
            ++size.frames;
            if (at + 10 > bytes.size())
                break;
            at += 10 + colour_table(static_cast<unsigned char>(bytes[at + 9])) + 1; // and the LZW code size
            skip_sub_blocks();
        } else if (block == 0x21) {
            at += 2;
            skip_sub_blocks();
        } else {
            break; // the trailer, or damage: what was counted stands
        }
    }
    size.frames = std::max<std::int64_t>(size.frames, 1);
    return size;
}

std::optional<ImageSize> webp_size(std::string_view bytes) {
    // 30 bytes cover the fixed-offset reads of all three layouts below, the furthest being the
    // canvas height at 27 to 29.
    if (bytes.size() < 30)
        return std::nullopt;
    std::string_view chunk = bytes.substr(12, 4);
    // The low 14 bits are the side; the top two are a scaling hint and are masked off.
    if (chunk == "VP8 ")
        return ImageSize{little_endian(bytes, 26, 2) & 0x3FFF, little_endian(bytes, 28, 2) & 0x3FFF};
    if (chunk == "VP8L") {
        // Two 14-bit fields, each one less than the side: a stored 99 means 100.
        std::uint32_t bits = little_endian(bytes, 21, 4);
        return ImageSize{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
    }
    if (chunk != "VP8X")
        return std::nullopt;
    ImageSize size{little_endian(bytes, 24, 3) + 1, little_endian(bytes, 27, 3) + 1, 0};
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        if (bytes.substr(at, 4) == "ANMF")
            ++size.frames;
        std::uint64_t length = little_endian(bytes, at + 4, 4);
        // Chunks are padded to an even length: 5 data bytes take 8 + 5 + 1 = 14.
        at += 8 + length + (length & 1);
    }
    size.frames = std::max<std::int64_t>(size.frames, 1);
    return size;
}

// The leading number of an attribute's value ("120", "120px", "1e5"); 0 when there is none.
double leading_number(std::string_view text) {
    // from_chars() does not skip white space itself.
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && value > 0 ? value : 0;
}

// The value of attribute `name` in the text of a start tag.
std::optional<std::string_view> attribute(std::string_view tag, std::string_view name) {
    for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        // A blank must precede the name, so a search for "width" passes over "stroke-width" and
        // goes on.
        if (at == 0 || !is_blank(tag[at - 1]))
            continue;
        std::size_t equals = at + name.size();
        while (equals < tag.size() && is_blank(tag[equals]))
            ++equals;
        if (equals >= tag.size() || tag[equals] != '=')
            continue;
        std::size_t quote = tag.find_first_of("\"'", equals);
        if (quote == std::string_view::npos)
            return std::nullopt;
        std::size_t end = tag.find(tag[quote], quote + 1);
        if (end == std::string_view::npos)
            return std::nullopt;
        return tag.substr(quote + 1, end - quote - 1);
    }
    return std::nullopt;
}

std::optional<ImageSize> svg_size(std::string_view text) {
    std::size_t start = text.find("<svg");
    std::size_t end = text.find('>', start);
    if (start == std::string_view::npos || end == std::string_view::npos)
        return std::nullopt;
    std::string_view tag = text.substr(start, end - start);
    auto number = [&](std::string_view name) {
        auto value = attribute(tag, name);
        return value ? leading_number(*value) : 0.0;
    };
    double width = number("width");
    double height = number("height");
    if (auto box = attribute(tag, "viewBox")) {
        double parts[4] = {};
        std::string_view rest = *box;
        for (double& part : parts) {
            while (!rest.empty() && (is_blank(rest.front()) || rest.front() == ','))
                rest.remove_prefix(1);
            auto [next, error] = std::from_chars(rest.data(), rest.data() + rest.size(), part);
            // The parts not read stay 0, so an incomplete viewBox has no area and cannot replace
            // the width and height.
            if (error != std::errc())
                break;
            rest.remove_prefix(next - rest.data());
        }
        // With width 100, height 50 and viewBox "0 0 200 100", 20000 beats 5000 and the size is
        // 200 × 100. A missing width or height makes the product 0, so a complete viewBox wins.
        if (parts[2] * parts[3] > width * height) {
            width = parts[2];
            height = parts[3];
        }
    }
    // Sides beyond any image are held at a bound whose square still fits the count.
    constexpr double bound = 3e9;
    auto side = [&](double value) {
        return static_cast<std::int64_t>(std::min(std::max(value, 0.0), bound));
    };
    return ImageSize{side(width), side(height)};
}

} // namespace

std::int64_t ImageSize::pixels() const {
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    if (width <= 0 || height <= 0)
        return 0;
    // Dividing first keeps the product from overflowing, which is undefined for signed integers.
    // The frames are checked the same way below; a count of zero is taken as one.
    if (width > most / height)
        return most;
    std::int64_t area = width * height;
    return frames > 0 && area > most / frames ? most : area * std::max<std::int64_t>(frames, 1);
}

std::optional<ImageSize> image_size(std::string_view bytes) {
    auto type = sniff_image_type(bytes);
    if (!type)
        return std::nullopt;
    if (*type == "image/png")
        return png_size(bytes);
    if (*type == "image/jpeg")
        return jpeg_size(bytes);
    if (*type == "image/gif")
        return gif_size(bytes);
    if (*type == "image/webp")
        return webp_size(bytes);
    // SVG is the one type sniff_image_type() can still have answered here.
    return svg_size(bytes);
}

std::string base64_data_url(std::string_view media_type, std::string_view bytes) {
    return "data:" + std::string(media_type) + ";base64," + base64_encode(bytes);
}

std::optional<DataUrl> read_base64_data_url(std::string_view url) {
    if (lower(url.substr(0, 5)) != "data:")
        return std::nullopt;
    auto comma = url.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    std::string header = lower(url.substr(5, comma - 5));
    if (!header.ends_with(";base64"))
        return std::nullopt;
    // Decoded from the original text, not the lower-cased header, because Base64 is
    // case-sensitive.
    auto bytes = base64_decode(url.substr(comma + 1));
    if (!bytes)
        return std::nullopt;
    // "image/svg+xml;charset=utf-8;base64" gives "image/svg+xml".
    std::string media_type = header.substr(0, header.find(';'));
    return DataUrl{media_type, std::move(*bytes)};
}

std::optional<std::string> sniff_image_type(std::string_view bytes) {
    if (starts_with_bytes(bytes, "\x89PNG\r\n\x1A\n"))
        return "image/png";
    if (starts_with_bytes(bytes, "\xFF\xD8\xFF"))
        return "image/jpeg";
    if (starts_with_bytes(bytes, "GIF87a") || starts_with_bytes(bytes, "GIF89a"))
        return "image/gif";
    // RIFF is a container other formats use too, so the form name at byte 8 decides; the four
    // bytes between are a length.
    if (bytes.size() >= 12 && starts_with_bytes(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP")
        return "image/webp";
    if (looks_like_svg(bytes))
        return "image/svg+xml";
    return std::nullopt;
}

} // namespace brindle
