#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brindle {

// An image carried inside the message and shown by the HTML part through "cid:" + `content_id`.
struct InlineImage {
    std::string content_id; // without the angle brackets
    std::string media_type; // "image/png"
    std::string bytes;
};

// What an HTML e-mail with a plain-text alternative holds. The address texts are already joined
// ("a@x.uk, b@x.uk"); an empty one leaves its header out.
struct MailMessage {
    std::string to;
    std::string cc;
    std::string bcc;
    std::string subject;
    std::string text;
    std::string html;
    std::optional<InlineImage> image;
};

// The message as RFC 5322/2045 text with CR LF line ends: the headers (values made single lines;
// non-ASCII or long subjects as RFC 2047 encoded words folded between words; long address lists
// folded after a comma), then
// multipart/alternative of the text and the HTML, the HTML inside multipart/related with the image
// when there is one. Text parts are quoted-printable and the image base64, so no line of the message
// reaches 998 octets whatever the parts hold.
std::string build_mime_message(const MailMessage& message);

// `text` as one or more RFC 2047 "B" encoded words (UTF-8) separated by spaces, each at most 60
// characters and never splitting a character; ASCII text of up to 76 characters without "=?" comes
// back as it is.
std::string encoded_header_text(std::string_view text);

// `text` in quoted-printable (RFC 2045 section 6.7) with CR LF hard line breaks for its LF or CR LF
// line ends and soft breaks keeping every line within 76 characters.
std::string quoted_printable(std::string_view text);

} // namespace brindle
