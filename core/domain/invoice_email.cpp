/*
 * Turns one invoice, its client and the company profile into an e-mail: a subject, an HTML body
 * and a plain-text body. The HTML is built by string concatenation from the inside out, with row
 * helpers returning complete table rows that are stacked into a card, which then sits in a
 * full-width outer table between the optional message and signature. The text body walks the same
 * records in nearly the same order but shares only the line ordering, amounts, quantity text and
 * trimming, so a change to what one body shows usually has to be made in both. Nothing is stored
 * between calls; the result depends on the arguments alone. Record text is escaped where it enters
 * the HTML and left as it is in the subject and the text body.
 */
#include "core/domain/invoice_email.h"

#include "core/domain/invoice_amounts.h"
#include "core/domain/invoice_screen.h"
#include "core/format/calendar.h"
#include "core/format/money.h"
#include "core/store/record_members.h"

namespace brindle {

namespace {

// Both attribute strings begin with a space because they are appended directly after "<table" or
// after another attribute. Styles are repeated inline on the elements, since many mail programs
// drop style sheets.
constexpr const char* table_attributes = R"( cellpadding="0" cellspacing="0")";
constexpr const char* full_width = R"( width="100%" cellpadding="0" cellspacing="0")";
// Ends without a semicolon because caption() puts it last, after the margin declaration.
constexpr const char* caption_style =
    "font-size:11px;font-weight:600;text-transform:uppercase;letter-spacing:0.06em;color:#94a3b8";
constexpr const char* header_cell_left =
    "padding:0 12px 10px 12px;font-size:12px;font-weight:600;color:#475569;text-align:left";
constexpr const char* header_cell_right =
    "padding:0 12px 10px;font-size:12px;font-weight:600;color:#475569;text-align:right";
// Ends with a semicolon, unlike the header cell styles, because each item column appends its own
// colour and alignment to it.
constexpr const char* item_cell = "padding:10px 12px;border-bottom:1px solid #f1f5f9;font-size:14px;";

// Cuts blanks from both ends and keeps those inside, so line breaks within a message survive. For
// " hi \n" the first kept index is 1 and the last is 2, giving substr(1, 2), "hi".
std::string trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    std::size_t first = text.find_first_not_of(blanks);
    // Text that is empty or all blanks ends here; going on would pass npos to substr, which
    // throws. Callers rely on the empty result to leave out the whole block.
    if (first == std::string_view::npos)
        return {};
    std::size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

// Writes both arguments as they are. Record text must already have gone through html_escape(), and
// the style must hold no double quote, which would end the attribute.
std::string paragraph(std::string_view style, std::string_view escaped_content) {
    return "<p style=\"" + std::string(style) + "\">" + std::string(escaped_content) + "</p>";
}

// The text is not escaped here, which suits the fixed headings passed to it; text from a record
// would have to be escaped first.
std::string caption(std::string_view text, std::string_view margin) {
    return paragraph("margin:" + std::string(margin) + ";" + caption_style, text);
}

// A centred outer row holding a 600-wide table of one cell: the message and the signature.
std::string outer_note(std::string_view cell_padding, std::string_view style, std::string_view text) {
    // Unlike paragraph(), this escapes the text itself, so callers hand over raw text. Escaping it
    // beforehand too would make the reader see the character references instead of the characters.
    return "<tr><td align=\"center\" style=\"" + std::string(cell_padding) + "\"><table width=\"600\"" +
           table_attributes + "><tr><td style=\"" + std::string(style) + "\">" + html_escape(text) +
           "</td></tr></table></td></tr>";
}

// Words the quantity by line type: a mileage line with quantity 12 and rate 45 gives "12 mi ×
// 45p/mi", the rate staying in pence, while a time line passes its rate through format_money().
// items_row() inserts the result without escaping, so the branches must not include free text from
// the record.
std::string quantity_and_rate(const Json& line) {
    std::string type = text_member(line, "type");
    std::int64_t quantity = integer_member(line, "quantity");
    std::int64_t rate = integer_member(line, "unitRateInPence");
    if (type == "time")
        return format_duration(quantity) + " × " + format_money(rate) + "/hr";
    if (type == "mileage")
        return std::to_string(quantity) + " mi × " + std::to_string(rate) + "p/mi";
    // Any other type, including none, gets this dash. invoice_email_text() compares against
    // exactly this string to drop the detail from its row, so the two must change together.
    return "—";
}

// The left half shows the logo if there is a source, otherwise the company name, and never both.
// With neither, an empty cell of the same width is still written so that the invoice number and
// dates keep to the right half.
std::string header_row(const Json& invoice, const Json& profile, std::string_view logo_source) {
    std::string name = text_member(profile, "name");
    std::string left;
    if (!logo_source.empty())
        left = R"(<td style="width:50%;vertical-align:top;padding-right:24px"><img src=")" +
               html_escape(logo_source) +
               R"(" alt="" style="display:block;width:50%;height:auto;max-width:160px"></td>)";
    else if (!name.empty())
        left = R"(<td style="width:50%;vertical-align:top;padding-right:24px">)" +
               paragraph("margin:0;font-size:20px;font-weight:700;color:#1e293b", html_escape(name)) +
               "</td>";
    else
        left = R"(<td style="width:50%"></td>)";

    std::string right = R"(<td style="width:50%;vertical-align:top;text-align:right">)";
    right +=
        paragraph("margin:0;font-size:28px;font-weight:800;color:#1e293b;letter-spacing:-0.02em", "INVOICE");
    right += paragraph("margin:4px 0 0;font-size:15px;font-weight:600;color:#64748b",
                       html_escape(text_member(invoice, "number")));
    // The "Issued" paragraph is written even without an `issuedAt`, with nothing after the colon,
    // whereas the "Due" paragraph appears only when there is a due date.
    auto issued = instant_member(invoice, "issuedAt");
    right += paragraph("margin:12px 0 0;font-size:13px;color:#64748b",
                       "Issued: " + (issued ? format_date(*issued, "d MMMM yyyy") : std::string()));
    if (auto due = instant_member(invoice, "dueAt"))
        right += paragraph("margin:4px 0 0;font-size:13px;color:#64748b",
                           "Due: " + format_date(*due, "d MMMM yyyy"));
    right += "</td>";

    return R"(<tr><td style="padding:32px 40px 24px;border-bottom:1px solid #f1f5f9"><table)" +
           std::string(full_width) + "><tr>" + left + right + "</tr></table></td></tr>";
}

// The name paragraph is written even when empty; address paragraphs follow only for the lines
// address_lines() yields. Each is escaped separately, after being taken out of its Json value.
std::string bill_to_row(const Json& client) {
    std::string cell = caption("Bill To", "0 0 6px");
    cell += paragraph("margin:0;font-size:14px;font-weight:600;color:#1e293b",
                      html_escape(text_member(client, "name")));
    for (const Json& line : address_lines(client, Country::leave_out))
        cell +=
            paragraph("margin:2px 0 0;font-size:13px;color:#64748b", html_escape(line.get<std::string>()));
    return R"(<tr><td style="padding:24px 40px;border-bottom:1px solid #f1f5f9">)" + cell + "</td></tr>";
}

// Builds four columns, and the rows below the items depend on that count: the total's label spans
// 3 and leaves one for the figure, and the payment terms span all 4. Adding or removing a column
// means changing both spans as well as the header and item cells.
std::string items_row(const Json& invoice, const Json& profile,
                      const std::map<std::string, Instant>& entry_dates) {
    std::string table = "<table" + std::string(full_width) + ">";
    table += R"(<tr style="border-bottom:2px solid #1e293b">)";
    table += "<th style=\"" + std::string(header_cell_left) + "\">Date</th>";
    table += "<th style=\"" + std::string(header_cell_left) + "\">Description</th>";
    table += "<th style=\"" + std::string(header_cell_right) + "\">Qty / Rate</th>";
    table += "<th style=\"" + std::string(header_cell_right) + "\">Amount</th></tr>";
    // The order comes from ordered_invoice_lines(), which the text body also calls with the same
    // arguments, so both bodies list the items alike.
    for (const DatedLine& dated : ordered_invoice_lines(invoice, entry_dates)) {
        const Json& line = *dated.line;
        table += "<tr>";
        // A line without a date to show still gets its cell, left empty, because omitting the cell
        // would shift the other three columns to the left.
        table += "<td style=\"" + std::string(item_cell) + "color:#94a3b8;white-space:nowrap\">" +
                 (dated.shown_date ? format_date(*dated.shown_date, "d MMM yyyy") : std::string()) + "</td>";
        table += "<td style=\"" + std::string(item_cell) + "color:#475569\">" +
                 html_escape(text_member(line, "description")) + "</td>";
        table += "<td style=\"" + std::string(item_cell) +
                 "color:#64748b;text-align:right;white-space:nowrap\">" + quantity_and_rate(line) + "</td>";
        table += "<td style=\"" + std::string(item_cell) +
                 "font-weight:500;color:#1e293b;text-align:right;white-space:nowrap\">" +
                 format_money(line_amount(line)) + "</td>";
        table += "</tr>";
    }
    table +=
        R"(<tr><td colspan="3" style="padding:16px 12px 0;text-align:right;font-size:15px;font-weight:600;color:#475569">Total</td>)";
    // The total is worked out from the line items rather than read from a member of the invoice.
    // An invoice without `lineItems` falls back to an empty array.
    table +=
        R"(<td style="padding:16px 12px 0;text-align:right;font-size:18px;font-weight:800;color:#1e293b">)" +
        format_money(invoice_total(invoice.value("lineItems", Json::array()))) + "</td></tr>";
    if (std::string terms = text_member(profile, "paymentTerms"); !terms.empty())
        table +=
            R"(<tr><td colspan="4" style="padding:8px 12px 0;text-align:right;font-size:12px;font-style:italic;color:#94a3b8">)" +
            html_escape(terms) + "</td></tr>";
    table += "</table>";
    return R"(<tr><td style="padding:24px 40px">)" + table + "</td></tr>";
}

// The row depends on bank details or a company name. With neither it is an empty string, which the
// caller appends without effect, and an address or e-mail in the profile does not bring it back.
// invoice_email_text() repeats this condition for its contact block.
std::string payment_row(const Json& profile) {
    const Json* banking = object_member(profile, "banking");
    std::string name = text_member(profile, "name");
    if (!banking && name.empty())
        return {};
    // The left cell is written even without bank details, so the contact block stays in the right
    // half.
    std::string left = R"(<td style="width:50%;vertical-align:top;padding-right:24px">)";
    if (banking) {
        left += caption("Payment Details", "0 0 8px");
        left += paragraph("margin:0;font-size:13px;color:#475569;line-height:1.8",
                          "Bank: " + html_escape(text_member(*banking, "bankName")) +
                              "<br>Sort code: " + html_escape(text_member(*banking, "sortCode")) +
                              "<br>Account: " + html_escape(text_member(*banking, "accountNumber")));
    }
    left += "</td>";
    std::string right = R"(<td style="width:50%;vertical-align:top;text-align:right">)";
    right += caption("Contact Details", "0 0 8px");
    if (!name.empty())
        right += paragraph("margin:0 0 2px;font-size:15px;font-weight:700;color:#1e293b", html_escape(name));
    for (const Json& line : address_lines(profile, Country::leave_out))
        right += paragraph("margin:0;font-size:13px;color:#475569", html_escape(line.get<std::string>()));
    if (std::string email = text_member(profile, "email"); !email.empty())
        right +=
            paragraph("margin:4px 0 0;font-size:13px;font-style:italic;color:#475569", html_escape(email));
    right += "</td>";
    return R"(<tr><td style="padding:24px 40px;border-top:1px solid #f1f5f9"><table)" +
           std::string(full_width) + "><tr>" + left + right + "</tr></table></td></tr>";
}

} // namespace

// Handles the text in one pass, so the ampersands it writes are not escaped again. Both kinds of
// quote are covered because the result is also used inside attributes, as with the logo's src. The
// bytes of multi-byte UTF-8 characters match none of the cases and pass through unchanged.
std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Number and name go in unescaped, since a subject is plain text and would show character
// references literally. Number "0042" and name "North Studio" give "Invoice 0042 from North
// Studio"; without a name the subject ends after the number.
std::string invoice_email_subject(const Json& invoice, const Json& profile) {
    std::string subject = "Invoice " + text_member(invoice, "number");
    if (std::string name = text_member(profile, "name"); !name.empty())
        subject += " from " + name;
    return subject;
}

std::string invoice_email_html(const Json& invoice, const Json& client, const Json& profile,
                               const std::map<std::string, Instant>& entry_dates, std::string_view message,
                               std::string_view logo_source) {
    // The style needs the R"x( delimiter: its shadow colour contains a closing parenthesis
    // followed by a double quote, which would end an ordinary R"( literal early.
    std::string card =
        "<table width=\"600\"" + std::string(table_attributes) +
        R"x( style="background:#ffffff;border-radius:12px;overflow:hidden;box-shadow:0 1px 3px rgba(0,0,0,0.08)">)x";
    card += header_row(invoice, profile, logo_source);
    card += bill_to_row(client);
    card += items_row(invoice, profile, entry_dates);
    card += payment_row(profile);
    // Notes and sign-off are tested for emptiness without trimming, unlike the message and
    // signature, so notes made only of blanks still produce their block. The pre-wrap style keeps
    // the line breaks typed in the notes, which HTML would otherwise collapse to spaces.
    if (std::string notes = text_member(invoice, "notes"); !notes.empty())
        card += R"(<tr><td style="padding:0 40px 24px;border-top:1px solid #f1f5f9">)" +
                caption("Notes", "0 0 6px") +
                paragraph("margin:0;font-size:13px;color:#475569;white-space:pre-wrap", html_escape(notes)) +
                "</td></tr>";
    if (std::string signoff = text_member(profile, "signoffMessage"); !signoff.empty())
        card += R"(<tr><td style="padding:0 40px 32px;text-align:center">)" +
                paragraph("margin:0;font-size:13px;font-style:italic;color:#94a3b8", html_escape(signoff)) +
                "</td></tr>";
    card += "</table>";

    std::string html = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width\">\n</head>\n"
                       "<body style=\"margin:0;padding:0;background:#f8fafc;font-family:-apple-system,"
                       "BlinkMacSystemFont,'Segoe UI',sans-serif\">\n";
    html += "<table" + std::string(full_width) + " style=\"background:#f8fafc;padding:32px 16px\">\n";
    // The message and the signature are rows of the outer table, above and below the card, so they
    // appear on the page background and not as part of the invoice itself.
    if (std::string note = trimmed(message); !note.empty())
        html += outer_note("padding-bottom:24px",
                           "font-size:14px;color:#334155;line-height:1.7;white-space:pre-wrap", note) +
                "\n";
    html += "<tr><td align=\"center\">" + card + "</td></tr>\n";
    if (std::string signature = trimmed(text_member(profile, "emailSignature")); !signature.empty())
        html += outer_note("padding-top:24px",
                           "font-size:13px;color:#64748b;line-height:1.7;white-space:pre-wrap", signature) +
                "\n";
    html += "</table>\n</body>\n</html>\n";
    return html;
}

// Appends line by line to one string, each line ending in a newline. An empty line is written
// before each optional block, inside that block's condition, so an absent block leaves no double
// gap.
std::string invoice_email_text(const Json& invoice, const Json& client, const Json& profile,
                               const std::map<std::string, Instant>& entry_dates, std::string_view message) {
    std::string text;
    auto line = [&text](std::string_view content) {
        text += content;
        text += '\n';
    };
    if (std::string note = trimmed(message); !note.empty()) {
        line(note);
        line("");
    }
    // Text from the records is written raw from here on; escaping it would put character
    // references in front of the reader.
    line("INVOICE " + text_member(invoice, "number"));
    if (auto issued = instant_member(invoice, "issuedAt"))
        line("Issued: " + format_date(*issued, "d MMMM yyyy"));
    if (auto due = instant_member(invoice, "dueAt"))
        line("Due: " + format_date(*due, "d MMMM yyyy"));
    line("");
    line("Bill To");
    line(text_member(client, "name"));
    for (const Json& address : address_lines(client, Country::leave_out))
        line(address.get<std::string>());
    line("");
    // Parts of a row are joined by two spaces, and a missing part takes its separator with it:
    // without a date the row starts at the description, and without a quantity detail the amount
    // follows the description directly.
    for (const DatedLine& dated : ordered_invoice_lines(invoice, entry_dates)) {
        std::string row;
        if (dated.shown_date)
            row = format_date(*dated.shown_date, "d MMM yyyy") + "  ";
        row += text_member(*dated.line, "description");
        if (std::string detail = quantity_and_rate(*dated.line); detail != "—")
            row += "  " + detail;
        row += "  " + format_money(line_amount(*dated.line));
        line(row);
    }
    line("");
    line("Total: " + format_money(invoice_total(invoice.value("lineItems", Json::array()))));
    if (std::string terms = text_member(profile, "paymentTerms"); !terms.empty())
        line(terms);
    if (const Json* banking = object_member(profile, "banking")) {
        line("");
        line("Payment Details");
        line("Bank: " + text_member(*banking, "bankName"));
        line("Sort code: " + text_member(*banking, "sortCode"));
        line("Account: " + text_member(*banking, "accountNumber"));
    }
    std::string name = text_member(profile, "name");
    // The same condition as in payment_row(): bank details alone are enough to bring up the
    // contact heading, even when the company has no name to print under it.
    if (object_member(profile, "banking") || !name.empty()) {
        line("");
        line("Contact Details");
        if (!name.empty())
            line(name);
        for (const Json& address : address_lines(profile, Country::leave_out))
            line(address.get<std::string>());
        if (std::string email = text_member(profile, "email"); !email.empty())
            line(email);
    }
    if (std::string notes = text_member(invoice, "notes"); !notes.empty()) {
        line("");
        line("Notes");
        line(notes);
    }
    if (std::string signoff = text_member(profile, "signoffMessage"); !signoff.empty()) {
        line("");
        line(signoff);
    }
    // Trimmed as in the HTML body, so a signature of blanks adds neither the separating empty line
    // nor a line of its own.
    if (std::string signature = trimmed(text_member(profile, "emailSignature")); !signature.empty()) {
        line("");
        line(signature);
    }
    return text;
}

} // namespace brindle
