#include "core/format/mime_message.h"

#include "core/base/base64.h"

#include <vector>

namespace brindle {

namespace {

constexpr std::string_view crlf = "\r\n";
// Quoted-printable writes "=" only before two hex digits or a line end, and Base64 has no "_", so
// neither encoding can produce these lines: the boundaries need no search through the parts.
constexpr std::string_view alternative_boundary = "=_brindle_alternative";
constexpr std::string_view related_boundary = "=_brindle_related";

bool is_ascii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

std::string single_line(std::string_view value) {
    std::string line;
    for (char c : value)
        if (c != '\r' && c != '\n')
            line += c;
    return line;
}

// An address list folded after commas so that no header line passes 76 characters (where an
// address allows it).
std::string folded_addresses(std::string_view name, std::string_view addresses) {
    std::string text = single_line(addresses);
    std::string out = std::string(name) + ": ";
    std::size_t line_length = out.size();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t comma = text.find(',', start);
        std::size_t end = comma == std::string::npos ? text.size() : comma + 1;
        std::string_view piece = std::string_view(text).substr(start, end - start);
        if (start > 0 && line_length + piece.size() > 76 && !piece.empty() && piece.front() == ' ') {
            out += crlf;
            line_length = 0;
        }
        out += piece;
        line_length += piece.size();
        start = end;
    }
    return out;
}

// Encoded words one to a line: the value stays one header, however long, and no line passes 76
// characters.
std::string folded_words(const std::string& words) {
    std::string out;
    for (char c : words) {
        if (c == ' ' && words.starts_with("=?"))
            out += crlf;
        out += c;
    }
    return out;
}

void add_header(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    out += ": ";
    out += value;
    out += crlf;
}

std::string base64_lines(std::string_view bytes) {
    std::string encoded = base64_encode(bytes);
    std::string out;
    for (std::size_t at = 0; at < encoded.size(); at += 76) {
        out += encoded.substr(at, 76);
        out += crlf;
    }
    return out;
}

void add_text_part(std::string& out, std::string_view media_type, std::string_view body) {
    add_header(out, "Content-Type", std::string(media_type) + "; charset=utf-8");
    add_header(out, "Content-Transfer-Encoding", "quoted-printable");
    out += crlf;
    out += quoted_printable(body);
    out += crlf;
}

void add_boundary(std::string& out, std::string_view boundary, bool last = false) {
    out += "--";
    out += boundary;
    if (last)
        out += "--";
    out += crlf;
}

} // namespace

std::string encoded_header_text(std::string_view text) {
    std::string line = single_line(text);
    // A long ASCII text is encoded too, so that it can be folded between words.
    if (is_ascii(line) && line.find("=?") == std::string::npos && line.size() <= 76)
        return line;
    // 36 bytes make 48 characters and a word of 60: with "Subject: " a line stays within 76.
    constexpr std::size_t most_bytes = 36;
    std::string out;
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = std::min(line.size(), start + most_bytes);
        // Back off continuation bytes so that a character stays whole in one word.
        while (end < line.size() && end > start && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
            --end;
        if (!out.empty())
            out += ' ';
        out += "=?UTF-8?B?";
        out += base64_encode(std::string_view(line).substr(start, end - start));
        out += "?=";
        start = end;
    }
    return out;
}

std::string quoted_printable(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    std::string line; // the encoded line being built
    auto flush_soft = [&] {
        out += line;
        out += "=\r\n";
        line.clear();
    };
    auto put = [&](std::string_view piece) {
        // A line holds at most 75 characters and the "=" of a soft break.
        if (line.size() + piece.size() > 75)
            flush_soft();
        line += piece;
    };
    auto encoded = [&](unsigned char c) { return std::string{'=', hex[c >> 4], hex[c & 0xF]}; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue; // the LF that follows ends the line
        if (c == '\n') {
            out += line;
            out += crlf;
            line.clear();
            continue;
        }
        bool line_ends_next = i + 1 == text.size() || text[i + 1] == '\n' || text[i + 1] == '\r';
        if ((c == ' ' || c == '\t') && line_ends_next) {
            put(encoded(c)); // white space at a line end would be lost in transport
        } else if ((c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t') {
            put(std::string(1, static_cast<char>(c)));
        } else {
            put(encoded(c));
        }
    }
    out += line;
    return out;
}

std::string build_mime_message(const MailMessage& message) {
    std::string out;
    if (!message.to.empty())
        out += folded_addresses("To", message.to) + std::string(crlf);
    if (!message.cc.empty())
        out += folded_addresses("Cc", message.cc) + std::string(crlf);
    if (!message.bcc.empty())
        out += folded_addresses("Bcc", message.bcc) + std::string(crlf);
    if (!message.subject.empty())
        add_header(out, "Subject", folded_words(encoded_header_text(message.subject)));
    add_header(out, "MIME-Version", "1.0");
    add_header(out, "Content-Type",
               "multipart/alternative; boundary=\"" + std::string(alternative_boundary) + "\"");
    out += crlf;

    add_boundary(out, alternative_boundary);
    add_text_part(out, "text/plain", message.text);
    add_boundary(out, alternative_boundary);
    if (!message.image) {
        add_text_part(out, "text/html", message.html);
    } else {
        const InlineImage& image = *message.image;
        add_header(out, "Content-Type",
                   "multipart/related; type=\"text/html\"; boundary=\"" + std::string(related_boundary) +
                       "\"");
        out += crlf;
        add_boundary(out, related_boundary);
        add_text_part(out, "text/html", message.html);
        add_boundary(out, related_boundary);
        add_header(out, "Content-Type", single_line(image.media_type));
        add_header(out, "Content-Transfer-Encoding", "base64");
        add_header(out, "Content-ID", "<" + single_line(image.content_id) + ">");
        add_header(out, "Content-Disposition", "inline");
        out += crlf;
        out += base64_lines(image.bytes);
        add_boundary(out, related_boundary, true);
    }
    add_boundary(out, alternative_boundary, true);
    return out;
}

} // namespace brindle
