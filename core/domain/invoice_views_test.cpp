/*
 * Checks the JSON behind the invoice screen and the invoice document, using a store in a temporary
 * directory and a clock the tests can set. Before each test the fixture adds two clients, three
 * entries and one sent invoice. A test then adds invoices of its own, moves the clock or changes
 * the company profile, and compares members of the view with literal text. The same five invoice
 * lines go through both views, which sort them alike but differ in how they show dates and missing
 * values.
 */
#include "core/domain/data_url.h"
#include "core/domain/financial_year.h"
#include "core/domain/invoice_document.h"
#include "core/domain/invoice_screen.h"
#include "core/format/calendar.h"
#include "core/store/store.h"
#include "tests/support/image_headers.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>

namespace brindle {

namespace {

// Instants count milliseconds: 60 × 60 × 1000 = 3600000. Multiples of this are added to a local
// midnight to reach a time of day, so `day(2025, 3, 6) + 15 * hour` is 15:00 on 6 March.
constexpr Instant hour = 3600000;

// The expected texts are local dates, so instants are built from local midnight; fixed UTC numbers
// would tie the results to one time zone.
Instant day(int year, int month, int date) {
    return local_midnight(year, month, date);
}

// The description doubles as the id. What `quantity` counts follows the type: minutes for time,
// miles for mileage, a plain count for an expense. So 135 at 6500 pence an hour is 135 × 6500 / 60
// = 14625 pence, the £146.25 expected below.
Json line(const char* description, const char* type, int quantity, int rate, Json entry_ids,
          std::optional<Instant> date = std::nullopt) {
    Json record = Json{{"id", description}, {"type", type}};
    // Without a date the member is left out altogether, which is the case where a view has to turn
    // to the line's entries.
    if (date)
        record["date"] = instant_value(*date);
    record["description"] = description;
    record["quantity"] = quantity;
    record["unitRateInPence"] = rate;
    record["entryIds"] = std::move(entry_ids);
    return record;
}

// Lines in stored order, with dates that sort them otherwise: "undated" has neither a date nor an
// entry still carrying the invoice, "combined" takes its first entry's date (3 March), the mileage line
// and the charge share 5 March and keep their stored order.
Json lines() {
    // The amounts add up to the total both views expect: 1890 + 250 + 14625 + 2000 + 5000 = 23765
    // pence, or £237.65. A changed quantity or rate here also changes the rows and totals expected
    // in two tests.
    return Json::array({line("mileage", "mileage", 42, 45, Json::array({"m1"}), day(2025, 3, 5)),
                        line("parking", "expense", 1, 250, Json::array({"t1"}), day(2025, 3, 5)),
                        line("combined", "time", 135, 6500, Json::array({"t2", "t1"})),
                        line("undated", "expense", 2, 1000, Json::array({"gone"})),
                        line("first", "time", 60, 5000, Json::array({"t1"}), day(2025, 3, 4))});
}

class InvoiceViews : public ::testing::Test {
  protected:
    // The order of these members matters: the store is opened with the directory and the clock, so
    // both must exist first. Destruction runs in reverse, so the store goes before the directory
    // that holds its file.
    testing::TemporaryDirectory directory;
    // 09:00 on 20 March 2025 is before the default due date of 3 April, so the fixture's sent
    // invoice is not overdue.
    FixedClock clock{day(2025, 3, 20) + 9 * hour};
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);

    void SetUp() override {
        // The contacts cover the rules of `emailContacts`: Ann is complete, "No mail" has an empty
        // address and is dropped, and the last has no name or role, which come out as empty
        // strings. The empty `line2` must not leave a blank address line.
        store->add(
            "clients",
            Json{{"id", "acme"},
                 {"name", "Acme Ltd"},
                 {"contacts",
                  Json::array({Json{{"name", "Ann"}, {"email", "ann@acme.example"}, {"role", "Accounts"}},
                               Json{{"name", "No mail"}, {"email", ""}},
                               Json{{"email", "desk@acme.example"}}})},
                 {"address", Json{{"line1", "1 High St"},
                                  {"line2", ""},
                                  {"town", "Leeds"},
                                  {"postcode", "LS1 1AA"},
                                  {"country", "United Kingdom"}}}});
        // The country is the one filled part of this address. The document prints no country, so
        // its address lines come out empty.
        store->add(
            "clients",
            Json{{"id", "abroad"},
                 {"name", "Abroad"},
                 {"address", Json{{"line1", ""}, {"town", ""}, {"postcode", ""}, {"country", "France"}}}});
        // The entries carry the invoice's id, which a line without a date needs before it can
        // borrow one from them.
        store->add("timeEntries",
                   Json{{"id", "t1"}, {"date", instant_value(day(2025, 3, 4))}, {"invoiceId", "inv"}});
        store->add("timeEntries",
                   Json{{"id", "t2"}, {"date", instant_value(day(2025, 3, 3))}, {"invoiceId", "inv"}});
        store->add("mileageEntries",
                   Json{{"id", "m1"}, {"date", instant_value(day(2025, 3, 5))}, {"invoiceId", "inv"}});
        add_invoice("inv", "sent",
                    Json{{"lineItems", lines()},
                         {"sentAt", instant_value(day(2025, 3, 6) + 15 * hour)},
                         {"notes", "Thanks\nPay soon"}});
    }

    // `extra` is merged over the defaults, so a test names just the members it cares about. To
    // take away a default such as `dueAt` it must pass `undefined_value()`; leaving the member out
    // keeps 3 April.
    void add_invoice(const std::string& id, const std::string& status, Json extra = Json::object()) {
        Json invoice = Json{{"id", id},
                            {"clientId", "acme"},
                            {"number", "INV-007"},
                            {"status", status},
                            {"issuedAt", instant_value(day(2025, 3, 4))},
                            {"dueAt", instant_value(day(2025, 4, 3))},
                            {"lineItems", Json::array()}};
        invoice.update(extra);
        store->add("invoices", invoice);
    }

    // `value()` throws on an empty result, so an invoice that is not found stops the test here.
    Json screen(const std::string& id) { return invoice_screen_view(*store, id).value(); }
};

TEST_F(InvoiceViews, ScreenShowsEverySection) {
    Json view = screen("inv");
    EXPECT_EQ(view["number"], "INV-007");
    EXPECT_EQ(view["badge"], (Json{{"label", "sent"}, {"status", "sent"}}));
    EXPECT_EQ(view["help"], "Sent — mark as paid when payment arrives, or void to cancel.");
    EXPECT_EQ(view["billTo"],
              (Json{{"name", "Acme Ltd"},
                    {"lines", Json::array({"1 High St", "Leeds", "LS1 1AA", "United Kingdom"})}}));
    EXPECT_EQ(view["dates"], Json::parse(R"([{"label":"Issued","value":"4 March 2025"},
        {"label":"Due","value":"3 April 2025"},{"label":"Sent","value":"6 March 2025"}])"));
    EXPECT_EQ(view["emailHistory"], Json::array());
    // The screen prints a line's own date and no other: "combined" is placed by the 3 March
    // borrowed from its entry, yet its date stays blank. The document shows the borrowed date.
    EXPECT_EQ(view["items"], Json::parse(R"([
        {"date":"","description":"undated","detail":"Flat fee","amount":"£20.00"},
        {"date":"","description":"combined","detail":"2h 15m × £65.00/hr","amount":"£146.25"},
        {"date":"4 Mar 2025","description":"first","detail":"1h × £50.00/hr","amount":"£50.00"},
        {"date":"5 Mar 2025","description":"mileage","detail":"42 mi × 45p/mi","amount":"£18.90"},
        {"date":"5 Mar 2025","description":"parking","detail":"Flat fee","amount":"£2.50"}])"));
    EXPECT_EQ(view["total"], "£237.65");
    EXPECT_EQ(view["notes"], "Thanks\nPay soon");
    EXPECT_EQ(view["overdue"], nullptr);
    EXPECT_EQ(view["actions"], Json::array({"markPaid", "void"}));
    EXPECT_EQ(view["voidConfirmation"],
              "This invoice may already have been sent to your client. Void it anyway? "
              "Entries will be returned to unbilled.");
    EXPECT_EQ(view["voidRefusal"], nullptr);
    EXPECT_EQ(view["today"], "2025-03-20");
    EXPECT_EQ(view["emailContacts"], Json::parse(R"([
        {"name":"Ann","email":"ann@acme.example","role":"Accounts"},
        {"name":"","email":"desk@acme.example","role":""}])"));
    // An unknown id gives an empty result, not an exception.
    EXPECT_FALSE(invoice_screen_view(*store, "missing"));
}

TEST_F(InvoiceViews, EmailHistoryIncludingTheOlderSingleRecipient) {
    // The second log entry has no `sentAt` and an empty `cc`: its time falls back to the word
    // "Sent", and the empty list makes no group. `emailedTo` is set too, to show that the log wins
    // when both are there.
    add_invoice(
        "logged", "sent",
        Json{{"emailLog", Json::array({Json{{"sentAt", instant_value(day(2025, 3, 6) + 9 * hour + 5 * 60000)},
                                            {"to", Json::array({"a@x.uk", "b@x.uk"})},
                                            {"bcc", Json::array({"me@x.uk"})}},
                                       Json{{"to", Json::array({"a@x.uk"})}, {"cc", Json::array()}}})},
             {"emailedTo", "ignored@x.uk"}});
    EXPECT_EQ(screen("logged")["emailHistory"], Json::parse(R"([
        {"time":"6 March 2025 at 09:05","groups":[{"label":"To:","addresses":"a@x.uk, b@x.uk"},
                                                 {"label":"Bcc:","addresses":"me@x.uk"}]},
        {"time":"Sent","groups":[{"label":"To:","addresses":"a@x.uk"}]}])"));

    // With no `emailLog`, the single address and its time become one history row of the same
    // shape.
    add_invoice("legacy", "sent",
                Json{{"emailedTo", "old@x.uk"}, {"emailedAt", instant_value(day(2024, 11, 2) + 18 * hour)}});
    EXPECT_EQ(screen("legacy")["emailHistory"], Json::parse(R"([
        {"time":"2 November 2024 at 18:00","groups":[{"label":"To:","addresses":"old@x.uk"}]}])"));
    // E-mailed from draft: sent, but no "Sent" row without `sentAt`.
    EXPECT_EQ(screen("legacy")["dates"].size(), 2u);
}

// Overdue from the first moment of the due day, for sent invoices with a due date only.
TEST_F(InvoiceViews, OverdueStateAndActionsPerStatus) {
    const Instant due = day(2025, 3, 20);
    struct Case {
        const char* status;
        Instant now;
        bool has_due;
        const char* badge;
        const char* actions;
        const char* help;
    };
    // The `sent` cases fix the boundary: overdue at midnight of 20 March, not yet one millisecond
    // earlier, and not at all without a due date, even 400 days on. The other statuses are past
    // the due date too and must keep their own badge.
    const Case cases[] = {
        {"sent", due, true, "overdue", R"(["markPaid","void"])",
         "Overdue — payment not received by due date. Mark as paid or void."},
        {"sent", due - 1, true, "sent", R"(["markPaid","void"])",
         "Sent — mark as paid when payment arrives, or void to cancel."},
        {"sent", due + 400 * 24 * hour, false, "sent", R"(["markPaid","void"])",
         "Sent — mark as paid when payment arrives, or void to cancel."},
        {"draft", due + 1, true, "draft", R"(["markSent","delete"])",
         "Draft — print or send when ready, or delete if no longer needed."},
        {"printed", due + 1, true, "printed", R"(["markSent","void"])",
         "Printed — mark as sent once delivered to the client, or void to cancel."},
        {"paid", due + 1, true, "paid", R"(["void"])",
         "Paid — no further action needed. Void if payment needs reversing."},
        {"void", due + 1, true, "void", "[]", "Voided — entries have been returned to unbilled."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + std::to_string(n));
        // Several cases share the status `sent`, so the ids are numbered, `o0` to `o6`, rather
        // than named after it.
        std::string id = "o" + std::to_string(n++);
        // Each case gets a `paidAt`, which shows that `paidNote` depends on the status and not on
        // the date being present.
        Json extra = Json{{"paidAt", instant_value(day(2025, 3, 9))}};
        // The default due date has to be taken away for the case without one: 400 days after 20
        // March 2025 is well past 3 April 2025, so that invoice would turn overdue.
        if (c.has_due)
            extra["dueAt"] = instant_value(due);
        else
            extra["dueAt"] = undefined_value();
        add_invoice(id, c.status, extra);
        // `invoice_screen_view` takes no time and goes by the store's clock, so the clock is set
        // before the view is read.
        clock.set(c.now);
        Json view = screen(id);
        EXPECT_EQ(view["badge"]["status"], c.badge);
        EXPECT_EQ(view["help"], c.help);
        EXPECT_EQ(view["actions"], Json::parse(c.actions));
        bool overdue = std::string(c.badge) == "overdue";
        EXPECT_EQ(view["overdue"],
                  overdue ? Json("Overdue — payment not received by due date") : Json(nullptr));
        EXPECT_EQ(view["canEmail"], std::string(c.status) != "void");
        EXPECT_EQ(view["paidNote"],
                  std::string(c.status) == "paid" ? Json("Paid 9 Mar 2025 ✓") : Json(nullptr));
    }
}

TEST_F(InvoiceViews, VoidTextsAndTheClosedYearAlert) {
    add_invoice("paid", "paid");
    add_invoice("printed", "printed");
    EXPECT_EQ(
        screen("paid")["voidConfirmation"],
        "This invoice is marked as paid. Voiding will not reverse any payment recorded elsewhere. Continue?");
    EXPECT_EQ(screen("printed")["voidConfirmation"],
              "Void this invoice? Entries will be returned to unbilled.");
    // The invoices were issued on 4 March 2025, inside 2024/25, so closing that year is what
    // brings the refusal.
    close_year(*store, "2024/25", {});
    EXPECT_EQ(screen("paid")["voidRefusal"],
              "This invoice is in a closed financial year. Reopen it in Reports before making changes.");
}

TEST_F(InvoiceViews, DocumentShowsFallbackDatesAndPerTypeColumns) {
    store->put(
        "companyProfile",
        Json{{"id", 1},
             {"name", "Brindle Works"},
             {"email", "hi@brindle.test"},
             {"address", Json{{"line1", "2 Mill Lane"},
                              {"town", "York"},
                              {"postcode", "YO1 1AA"},
                              {"country", "United Kingdom"}}},
             {"paymentTerms", "Within 30 days"},
             {"banking", Json{{"bankName", "Bank"}, {"sortCode", "12-34-56"}, {"accountNumber", "1234"}}},
             {"signoffMessage", "Thank you for your business."}});
    // `view` is read before the logo updates and keeps that state, so the later checks on it still
    // describe the profile as it was first put.
    Json view = invoice_document_view(*store, "inv").value();
    EXPECT_EQ(view["issued"], "Issued: 4 March 2025");
    EXPECT_EQ(view["due"], "Due: 3 April 2025");
    EXPECT_EQ(view["logo"], nullptr);
    // A logo over the pixel limit (an import may bring one) is left out; any other is drawn.
    std::string huge = base64_data_url("image/png", testing::png_header(20000, 20000));
    store->update("companyProfile", 1, Json{{"logoDataUrl", huge}});
    EXPECT_EQ(invoice_document_view(*store, "inv").value()["logo"], nullptr);
    std::string small = base64_data_url("image/png", testing::png_header(200, 100));
    store->update("companyProfile", 1, Json{{"logoDataUrl", small}});
    EXPECT_EQ(invoice_document_view(*store, "inv").value()["logo"], small);
    EXPECT_EQ(view["billTo"], Json::parse(R"({"name":"Acme Ltd","lines":["1 High St","Leeds","LS1 1AA"]})"));
    // Unlike the screen, the document leaves the year off, shows the date borrowed from an entry,
    // and puts a dash for a missing date and for an expense's quantity and rate.
    EXPECT_EQ(view["items"], Json::parse(R"([
        {"date":"—","description":"undated","quantity":"—","rate":"—","amount":"£20.00"},
        {"date":"3 Mar","description":"combined","quantity":"2h 15m","rate":"£65.00/hr","amount":"£146.25"},
        {"date":"4 Mar","description":"first","quantity":"1h","rate":"£50.00/hr","amount":"£50.00"},
        {"date":"5 Mar","description":"mileage","quantity":"42 mi","rate":"45p/mi","amount":"£18.90"},
        {"date":"5 Mar","description":"parking","quantity":"—","rate":"—","amount":"£2.50"}])"));
    EXPECT_EQ(view["total"], "£237.65");
    EXPECT_EQ(view["paymentTerms"], "Within 30 days");
    EXPECT_EQ(view["payment"],
              Json::parse(R"({"banking":{"bankName":"Bank","sortCode":"12-34-56","accountNumber":"1234"},
        "name":"Brindle Works","lines":["2 Mill Lane","York","YO1 1AA"],"email":"hi@brindle.test"})"));
    EXPECT_EQ(view["notes"], "Thanks\nPay soon");
    EXPECT_EQ(view["signoff"], "Thank you for your business.");
}

TEST_F(InvoiceViews, DocumentLeavesOutWhatTheProfileAndClientLack) {
    // With an empty name and address and no banking or e-mail, the payment block is null as a
    // whole, not an object of blanks.
    store->put("companyProfile", Json{{"id", 1}, {"name", ""}, {"address", Json::object()}});
    add_invoice("abroad", "draft", Json{{"clientId", "abroad"}, {"dueAt", undefined_value()}});
    Json view = invoice_document_view(*store, "abroad").value();
    EXPECT_EQ(view["billTo"], Json::parse(R"({"name":"Abroad","lines":[]})"));
    EXPECT_EQ(view["payment"], nullptr);
    EXPECT_EQ(view["due"], nullptr);
    EXPECT_EQ(view["signoff"], nullptr);

    // The views treat a missing client differently: the document gives no result, while the screen
    // still opens with a dash for the name.
    add_invoice("orphan", "draft", Json{{"clientId", "gone"}});
    EXPECT_FALSE(invoice_document_view(*store, "orphan"));
    EXPECT_EQ(screen("orphan")["billTo"]["name"], "—");
}

} // namespace

} // namespace brindle
