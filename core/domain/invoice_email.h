#pragma once

#include "core/base/clock.h"
#include "core/store/value.h"

#include <map>
#include <string>
#include <string_view>

namespace brindle {

// The inline logo's Content-ID, which the HTML names as "cid:" + this.
inline constexpr std::string_view invoice_logo_content_id = "logo@brindle.invoice";

// The HTML body of an invoice e-mail: nested tables with inline styles, 600 pixels wide, lines in the
// invoice screen's order with each line's own date or its first entry's ("d MMM yyyy"). Every text
// from the records or the message is escaped; `logo_source` (the image's src, empty for no logo) is
// written escaped as well.
std::string invoice_email_html(const Json& invoice, const Json& client, const Json& profile,
                               const std::map<std::string, Instant>& entry_dates, std::string_view message,
                               std::string_view logo_source);

// The same invoice as plain text, for mail programs and filters that read the text alternative: the
// message, the number and dates, "Bill To", one line per item, the total and terms, the payment and
// contact details, notes, sign-off and signature.
std::string invoice_email_text(const Json& invoice, const Json& client, const Json& profile,
                               const std::map<std::string, Instant>& entry_dates, std::string_view message);

// "Invoice " + number, then " from " + the company name when it has one.
std::string invoice_email_subject(const Json& invoice, const Json& profile);

// `text` with &, <, >, " and ' written as character references.
std::string html_escape(std::string_view text);

} // namespace brindle
