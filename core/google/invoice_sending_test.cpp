/*
 * Tests invoice e-mails at two levels. The builders of HTML, subject, header text and
 * quoted-printable text are called directly with records made in memory, while the
 * SendInvoiceEmail fixture runs whole sends from a store in a temporary directory to a fake Google
 * service. The record functions near the top feed both levels and are tied by their ids: the
 * invoices name client "acme", and their lines name entries "t2" and "m1". Since one fake serves
 * the whole process, the fixture resets it before each test; the tests then compare what the fake
 * received with what the store recorded.
 */
#include "core/base/base64.h"
#include "core/domain/data_url.h"
#include "core/domain/invoice_email.h"
#include "core/format/calendar.h"
#include "core/format/mime_message.h"
#include "core/google/invoice_sending.h"
#include "core/store/record_members.h"
#include "core/store/store.h"
#include "tests/fakes/fake_google_service.h"
#include "tests/support/temporary_directory.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace brindle {
namespace {

using testing::FakeGoogleService;

// Instants count milliseconds, so 9 * hour added to a local midnight is 32,400,000 ms later.
constexpr Instant hour = 3600000;

// Created on first use and then shared by the tests of this process, so faults and messages would
// carry over without the reset in SetUp.
FakeGoogleService& fake() {
    static FakeGoogleService service;
    return service;
}

Instant day(int year, int month, int date) {
    return local_midnight(year, month, date);
}

// Gives the text of the Failure, or empty text when the action finishes normally, so a check that
// fails to throw shows up as a mismatch. Exceptions of other types pass through and fail the test.
std::string message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
}

// A 1×1 PNG, as a data URL in the profile.
const std::string logo_png = *base64_decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");

// Builds one invoice line, with the description doubling as its id. Without a date the key is left
// out altogether, not set to null, so the line's date has to come from its billed entries.
Json line(const char* description, const char* type, int quantity, int rate, Json entry_ids,
          std::optional<Instant> date = std::nullopt) {
    Json record = Json{{"id", description}, {"type", type}};
    if (date)
        record["date"] = instant_value(*date);
    record["description"] = description;
    record["quantity"] = quantity;
    record["unitRateInPence"] = rate;
    record["entryIds"] = std::move(entry_ids);
    return record;
}

// The accents, ampersand and apostrophe exercise both UTF-8 and HTML escaping, and the signature
// has outer blanks around two lines. There is no logo here; the fixture adds one, and the HTML
// tests pass the image address themselves.
Json full_profile() {
    return Json{
        {"id", 1},
        {"name", "Zoë's Café & Co"},
        {"address", Json{{"line1", "2 Mill Lane"},
                         {"town", "York"},
                         {"postcode", "YO1 7HH"},
                         {"country", "United Kingdom"}}},
        {"email", "zoe@cafe.example"},
        {"banking",
         Json{{"bankName", "Northern Bank"}, {"sortCode", "12-34-56"}, {"accountNumber", "12345678"}}},
        {"paymentTerms", "Payment within 30 days"},
        {"signoffMessage", "Thank you for your business"},
        {"emailSignature", "  Zoë\nZoë's Café  \n"}};
}

// The name holds the five characters that HTML escapes: <, >, &, the double and the single quote.
// The address has an empty second line.
Json client_record() {
    return Json{
        {"id", "acme"},
        {"name", "Smith <& Sons> \"Ltd\" 'UK'"},
        {"address", Json{{"line1", "1 High St"},
                         {"line2", ""},
                         {"town", "Leeds"},
                         {"postcode", "LS1 1AA"},
                         {"country", "United Kingdom"}}},
        {"contacts", Json::array({Json{{"id", "c1"}, {"name", "Ann"}, {"email", "ann@acme.example"}}})}};
}

// Has one line of each type, with amounts in pence. Mileage is 42 × 45 = 1890, time is 135 minutes
// at 6500 an hour = 14625 and the expense is 250, together 16765, the £167.65 expected in the
// plain text. Only the time line lacks a date of its own.
Json invoice_record(const std::string& id, const std::string& status) {
    return Json{{"id", id},
                {"clientId", "acme"},
                {"number", "INV-042"},
                {"status", status},
                {"issuedAt", instant_value(day(2025, 3, 4))},
                {"dueAt", instant_value(day(2025, 4, 3))},
                {"notes", "Thanks <b>\nPay soon"},
                {"lineItems",
                 Json::array({line("mileage", "mileage", 42, 45, Json::array({"m1"}), day(2025, 3, 5)),
                              line("combined", "time", 135, 6500, Json::array({"t2"})),
                              line("parking & tolls", "expense", 1, 250, Json::array(), day(2025, 3, 2))})}};
}

// Reads in binary so that line ends arrive unchanged. A file that cannot be opened gives empty
// text, which makes the golden comparison fail.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The HTML of a full invoice, pinned: every row, style and escape.
TEST(InvoiceEmailHtml, MatchesTheGoldenFile) {
    // The "combined" line has no date and relies on "t2" here; "m1" repeats the date its mileage
    // line already has.
    std::map<std::string, Instant> dates{{"t2", day(2025, 3, 3)}, {"m1", day(2025, 3, 5)}};
    std::string html = invoice_email_html(invoice_record("inv", "draft"), client_record(), full_profile(),
                                          dates, "\n  Hello Ann,\nplease find <your> invoice.  \n",
                                          "cid:" + std::string(invoice_logo_content_id));
    std::string golden_path = std::string(BRINDLE_TEST_DATA) + "/invoice-email.html";
    // With the variable set, the present output becomes the golden file and the comparison below
    // then holds by itself, so the changed file needs reading by eye. The temporary stream closes
    // at the end of its statement, before the file is read back.
    if (std::getenv("BRINDLE_UPDATE_GOLDEN"))
        std::ofstream(golden_path, std::ios::binary) << html;
    EXPECT_EQ(html, read_text(golden_path));
}

// The optional rows and the header's left cell, by what the invoice and profile have.
TEST(InvoiceEmailHtml, OptionalRowsFollowTheRecords) {
    struct Case {
        const char* name;
        Json profile;
        std::string message;
        std::string logo;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // A note of only blanks and line breaks must count as none: the row with "padding-bottom:24px"
    // is absent in the first case and present in the last, whose note is "Hi".
    const Case cases[] = {
        {"bare profile",
         Json{{"id", 1}},
         "   \n ",
         "",
         {R"(<td style="width:50%"></td>)", "Bill To", "Total"},
         {"Payment Details", "Contact Details", "padding-bottom:24px", "padding-top:24px", "Sign-off", "<img",
          "font-style:italic;color:#94a3b8\">"}},
        {"name only",
         Json{{"id", 1}, {"name", "Solo"}},
         "",
         "",
         {R"(font-size:20px;font-weight:700;color:#1e293b">Solo</p>)", "Contact Details"},
         {"Payment Details", "<img"}},
        {"logo wins over the name",
         Json{{"id", 1}, {"name", "Solo"}},
         "Hi",
         "cid:x",
         {R"(<img src="cid:x" alt="")", "padding-bottom:24px", ">Hi</td>"},
         {"font-size:20px;font-weight:700"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json invoice = invoice_record("inv", "draft");
        // The notes are removed for each case, so the word "Notes" must not turn up in any of
        // them.
        invoice.erase("notes");
        std::string html = invoice_email_html(invoice, client_record(), c.profile, {}, c.message, c.logo);
        for (const std::string& text : c.present)
            EXPECT_NE(html.find(text), std::string::npos) << text;
        for (const std::string& text : c.absent)
            EXPECT_EQ(html.find(text), std::string::npos) << text;
        EXPECT_EQ(html.find("Notes"), std::string::npos);
    }
}

TEST(InvoiceEmailSubject, NamesTheCompanyOnlyWhenItHasOne) {
    Json invoice = invoice_record("inv", "draft");
    EXPECT_EQ(invoice_email_subject(invoice, full_profile()), "Invoice INV-042 from Zoë's Café & Co");
    // An empty name is treated like a missing one, which also drops the word "from".
    EXPECT_EQ(invoice_email_subject(invoice, Json{{"id", 1}, {"name", ""}}), "Invoice INV-042");
}

TEST(MimeMessage, HeaderTextAndQuotedPrintable) {
    struct Case {
        std::string input;
        std::string header;
    };
    // Plain ASCII passes unchanged. Line breaks are taken out, so a subject cannot start a header
    // of its own, and text beyond ASCII becomes a base64 encoded word.
    const Case headers[] = {
        {"Invoice INV-1 from Acme", "Invoice INV-1 from Acme"},
        {"Line\r\nBcc: evil@x", "LineBcc: evil@x"},
        {"£5 café", "=?UTF-8?B?wqM1IGNhZsOp?="},
    };
    for (const Case& c : headers)
        EXPECT_EQ(encoded_header_text(c.input), c.header);
    // A long subject splits into words of at most 60 characters, each holding whole characters.
    std::string long_subject;
    // Makes 80 characters of two bytes each, 160 bytes in all. At most 48 of a word's 60
    // characters are base64, which hold 36 bytes, so at least five words are needed.
    for (int i = 0; i < 40; ++i)
        long_subject += "é£";
    std::string encoded = encoded_header_text(long_subject);
    std::string decoded;
    std::istringstream words(encoded);
    for (std::string word; words >> word;) {
        EXPECT_LE(word.size(), 60u);
        ASSERT_EQ(word.rfind("=?UTF-8?B?", 0), 0u);
        // Strips the 10 characters of "=?UTF-8?B?" in front and the two of "?=" behind, hence size
        // minus 12.
        auto bytes = base64_decode(word.substr(10, word.size() - 12));
        ASSERT_TRUE(bytes);
        // UTF-8 continuation bytes have the top bits 10. A word that began with one would have cut
        // a character in two.
        EXPECT_NE(static_cast<unsigned char>(bytes->front()) & 0xC0, 0x80u);
        decoded += *bytes;
    }
    EXPECT_EQ(decoded, long_subject);

    // In a message, each word of a long subject has a line of its own.
    MailMessage message{.to = "a@x.example", .subject = long_subject, .text = "t", .html = "h"};
    std::string built = build_mime_message(message);
    // The first blank line ends the message's own headers; the lines after it belong to the parts.
    std::string head = built.substr(0, built.find("\r\n\r\n"));
    EXPECT_NE(head.find("Subject: =?UTF-8?B?"), std::string::npos);
    // getline cuts at LF and leaves the CR on the line, so 76 characters measure 77.
    std::istringstream header_lines(head);
    for (std::string each; std::getline(header_lines, each);)
        EXPECT_LE(each.size(), 77u) << each;

    // An equals sign becomes =3D and the two bytes of £ become =C2=A3. A blank at the end of a
    // line must be written =20, and both LF and CR LF come out as CR LF.
    EXPECT_EQ(quoted_printable("a=b £\nend \nx\r\ny"), "a=3Db =C2=A3\r\nend=20\r\nx\r\ny");
    std::string long_line(2000, 'x');
    std::string wrapped = quoted_printable(long_line);
    std::istringstream lines(wrapped);
    for (std::string each; std::getline(lines, each);)
        EXPECT_LE(each.size(), 77u); // 76 and the CR
}

// Gives each test a fresh store and a connected account. The order of the members matters: the
// store is opened with the directory and the clock, so both are declared before it and, as members
// are destroyed in reverse, outlive it.
class SendInvoiceEmail : public ::testing::Test {
  protected:
    testing::TemporaryDirectory directory;
    FixedClock clock{day(2025, 3, 20) + 9 * hour};
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);
    CurlTransport transport;
    GoogleConfig config = fake().config();
    std::string token;

    void SetUp() override {
        fake().reset();
        token = fake().grant_access_token();
        Json profile = full_profile();
        // Stored as a data URL, the form that sending has to turn into an inline part.
        profile["logoDataUrl"] = base64_data_url("image/png", logo_png);
        store->add("companyProfile", profile);
        store->add("clients", client_record());
        // Supplies 3 March as the date of the undated "combined" line, but only for invoice "inv",
        // which it names.
        store->add("timeEntries",
                   Json{{"id", "t2"}, {"date", instant_value(day(2025, 3, 3))}, {"invoiceId", "inv"}});
        // The invoices differ only in id and status, so a different outcome can come only from the
        // status.
        for (auto [id, status] : {std::pair{"inv", "draft"}, std::pair{"printed", "printed"},
                                  std::pair{"paid", "paid"}, std::pair{"void", "void"}})
            store->add("invoices", invoice_record(id, status));
    }

    // Sends with the fixture's token unless the test passes another one.
    void send(const InvoiceEmailRequest& request, std::optional<std::string> access = {}) {
        std::string used = access.value_or(token);
        send_invoice_email(
            *store, transport, config, [used] { return std::optional<std::string>(used); }, request);
    }
    void remove(const char* table, Key key) {
        store->write({table}, [&](Transaction& transaction) { transaction.remove(table, key); });
    }
    // Returns a copy, so a record kept in a variable still shows the earlier state after a later
    // send. The invoice must exist, as the result is dereferenced unchecked.
    Json invoice(const std::string& id) { return *store->get("invoices", id); }
    // The messages the fake accepted, oldest first; refused sends do not appear.
    Json sent() { return fake().control("gmail/messages"); }
};

TEST_F(SendInvoiceEmail, RecordsEachSendAndMovesOnlyDraftAndPrinted) {
    clock.set(day(2025, 3, 20) + 9 * hour);
    send({"inv", {"ann@acme.example"}, {"cc@x.example"}, {}, ""});
    Json first = invoice("inv");
    EXPECT_EQ(first["status"], "sent");
    EXPECT_EQ(instant_member(first, "updatedAt"), day(2025, 3, 20) + 9 * hour);
    // The time of sending lives in the log entry, not on the invoice itself, since an invoice can
    // be sent more than once.
    EXPECT_FALSE(is_set(first, "sentAt"));
    ASSERT_EQ(first["emailLog"].size(), 1u);
    EXPECT_EQ(first["emailLog"][0]["to"], Json::array({"ann@acme.example"}));
    EXPECT_EQ(first["emailLog"][0]["cc"], Json::array({"cc@x.example"}));
    EXPECT_FALSE(first["emailLog"][0].contains("bcc"));
    EXPECT_EQ(instant_member(first["emailLog"][0], "sentAt"), day(2025, 3, 20) + 9 * hour);

    // A later time for the second send, which must append an entry and leave the first one exactly
    // as it was.
    clock.set(day(2025, 3, 21) + 10 * hour);
    send({"inv", {"ann@acme.example"}, {}, {}, ""});
    Json second = invoice("inv");
    EXPECT_EQ(second["status"], "sent");
    ASSERT_EQ(second["emailLog"].size(), 2u);
    EXPECT_EQ(second["emailLog"][0], first["emailLog"][0]);
    EXPECT_FALSE(second["emailLog"][1].contains("cc"));

    struct Case {
        const char* id;
        const char* status_after;
    };
    for (const Case& c : {Case{"printed", "sent"}, Case{"paid", "paid"}}) {
        send({c.id, {"ann@acme.example"}, {}, {}, ""});
        EXPECT_EQ(invoice(c.id)["status"], c.status_after) << c.id;
        EXPECT_EQ(invoice(c.id)["emailLog"].size(), 1u) << c.id;
    }
    // Two sends of "inv" and one each of "printed" and "paid".
    EXPECT_EQ(sent().size(), 4u);
}

// Each check in its order, every one leaving the invoice unchanged and Gmail unasked.
TEST_F(SendInvoiceEmail, ChecksInOrder) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        InvoiceEmailRequest request;
        bool connected;
        const char* message;
    };
    // The order of the cases matters, because what one prepares stays in place for the next. The
    // first request breaks three rules at once, having no token, no recipient and no such invoice,
    // and must report the token; the second does the same for the recipients.
    std::vector<Case> cases = {
        {"no token",
         [] {},
         {"missing", {}, {}, {}, ""},
         false,
         "Not connected to Google. Please connect your account in Settings → Connections."},
        {"no recipients", [] {}, {"missing", {}, {}, {}, ""}, true, "No recipient email addresses provided."},
        {"no invoice", [] {}, {"missing", {"a@x.example"}, {}, {}, ""}, true, "Invoice not found."},
        {"no client",
         [this] { remove("clients", "acme"); },
         {"inv", {"a@x.example"}, {}, {}, ""},
         true,
         "Client not found."},
        {"no profile",
         [this] {
             // Puts back the client removed by the case before; otherwise the client check would
             // fail first and the profile check would not be reached.
             store->add("clients", client_record());
             remove("companyProfile", 1);
         },
         {"inv", {"a@x.example"}, {}, {}, ""},
         true,
         "Company profile not found."},
    };
    Json before = invoice("inv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        std::string message = message_of([&] {
            send_invoice_email(
                *store, transport, config,
                [&c, this] { return c.connected ? std::optional(token) : std::nullopt; }, c.request);
        });
        EXPECT_EQ(message, c.message);
    }
    EXPECT_EQ(invoice("inv"), before);
    EXPECT_EQ(sent().size(), 0u);
    // Stricter than the line above: no request was recorded at all, not just no accepted message.
    EXPECT_EQ(fake().requests().size(), 0u);
}

TEST_F(SendInvoiceEmail, GmailRefusalsAndOfflineLeaveTheInvoiceUnchanged) {
    Json before = invoice("inv");
    struct Case {
        const char* name;
        Json failure;
        std::string access;
        std::string message;
    };
    // The answer's own message must win over the status text, or the first case would read
    // "Service Unavailable". The second plants no fault and is refused for its token alone.
    const Case cases[] = {
        {"service error",
         Json{{"path", "/gmail/v1/users/me/messages/send"}, {"mode", "error"}, {"status", 503}}, "",
         "Gmail send failed: The service is currently unavailable."},
        {"stale token", Json(nullptr), "ya29.not-a-token",
         "Gmail send failed: Request had invalid authentication credentials."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.failure.is_null())
            fake().fail(c.failure);
        std::string used = c.access.empty() ? token : c.access;
        // Starts with empty text, so a send that throws nothing fails the comparison of messages
        // below.
        Failure failure("");
        try {
            send({"inv", {"ann@acme.example"}, {}, {}, ""}, used);
        } catch (const Failure& thrown) {
            failure = thrown;
        }
        EXPECT_EQ(failure.what(), c.message);
        EXPECT_EQ(failure.kind(), FailureKind::refused_by_service);
        EXPECT_EQ(invoice("inv"), before);
    }

    // A token without the Gmail scope.
    std::string narrow = fake().control(
        "grant", Json{{"scope", "https://www.googleapis.com/auth/drive.appdata"}})["access_token"];
    EXPECT_EQ(message_of([&] {
                  send({"inv", {"a@x.example"}, {}, {}, ""}, narrow);
              }),
              "Gmail send failed: Request had insufficient authentication scopes.");

    // With nobody answering, the failure comes from the transport and keeps the kind offline,
    // where an answer from Gmail would give refused_by_service.
    config.api_base = testing::unreachable_base_url();
    Failure offline("");
    try {
        send({"inv", {"ann@acme.example"}, {}, {}, ""});
    } catch (const Failure& thrown) {
        offline = thrown;
    }
    EXPECT_EQ(offline.kind(), FailureKind::offline);
    EXPECT_EQ(invoice("inv"), before);
    EXPECT_EQ(sent().size(), 0u);
}

// What Gmail received, read by Python's email package in the fake.
TEST_F(SendInvoiceEmail, TheMessageParsesAsSent) {
    send({"inv",
          {"ann@acme.example", "bob@acme.example"},
          {"cc@x.example"},
          {"me@x.example"},
          "Hello Ann,\nthe invoice for March."});
    Json message = sent().at(0);
    std::string raw = message["raw"];
    // These three characters belong to ordinary base64; the URL-safe form replaces the first two
    // and here goes without padding.
    EXPECT_EQ(raw.find_first_of("+/="), std::string::npos);
    EXPECT_EQ(message["defects"], Json::array());
    // The mail standard allows at most 998 characters in a line, not counting its CR LF.
    EXPECT_LT(message["longestLine"].get<int>(), 998);
    EXPECT_EQ(message["to"], "ann@acme.example, bob@acme.example");
    EXPECT_EQ(message["cc"], "cc@x.example");
    EXPECT_EQ(message["bcc"], "me@x.example");
    EXPECT_EQ(message["subject"], "Invoice INV-042 from Zoë's Café & Co");
    // Plain text comes first because mail programs prefer the last alternative they can show. The
    // logo sits beside the HTML in the related part, where its content id can be found.
    EXPECT_EQ(message["structure"], Json::parse(R"({"type":"multipart/alternative","parts":[
        {"type":"text/plain","charset":"utf-8","encoding":"quoted-printable"},
        {"type":"multipart/related","parts":[
            {"type":"text/html","charset":"utf-8","encoding":"quoted-printable"},
            {"type":"image/png","charset":null,"encoding":"base64","contentId":"<logo@brindle.invoice>"}]}]})"));
    // Text parts travel with CR LF line ends; compare them with LF.
    auto lf_lines = [](std::string text) {
        std::erase(text, '\r');
        return text;
    };
    std::string html = lf_lines(message["html"]);
    EXPECT_NE(html.find(R"(<img src="cid:logo@brindle.invoice")"), std::string::npos);
    // Escaped in the HTML, while the plain text further down must carry the same name as it was
    // typed.
    EXPECT_NE(html.find("Smith &lt;&amp; Sons&gt; &quot;Ltd&quot; &#39;UK&#39;"), std::string::npos);
    EXPECT_NE(html.find("Hello Ann,\nthe invoice for March."), std::string::npos);
    Json logo = message["inline"]["logo@brindle.invoice"];
    EXPECT_EQ(logo["type"], "image/png");
    EXPECT_EQ(logo["disposition"], "inline");
    EXPECT_EQ(base64_decode(logo["base64"].get<std::string>()), logo_png);
    std::string text = lf_lines(message["text"]);
    // The quantity of a time line is in minutes: 135 is 2h 15m, and 2.25 × £65.00 is £146.25.
    for (const char* expected :
         {"Hello Ann,\nthe invoice for March.", "INVOICE INV-042", "Issued: 4 March 2025",
          "Smith <& Sons> \"Ltd\" 'UK'", "3 Mar 2025  combined  2h 15m × £65.00/hr  £146.25",
          "Total: £167.65", "Sort code: 12-34-56", "Thanks <b>\nPay soon"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;

    // BCC only: no To header at all.
    send({"printed", {}, {}, {"me@x.example"}, ""});
    Json bcc_only = sent().at(1);
    EXPECT_EQ(bcc_only["to"], "");
    // Searches the decoded message itself, as the fake reports empty text for "to" and that alone
    // would not rule out an empty header.
    EXPECT_EQ(std::string(*base64_decode(bcc_only["raw"].get<std::string>(), Base64Form::url)).find("To:"),
              std::string::npos);
    // Unlike cc and bcc, `to` is logged even when empty.
    EXPECT_EQ(invoice("printed")["emailLog"][0]["to"], Json::array());
}

} // namespace
} // namespace brindle
