/*
 * Tests how an invoice moves between statuses, what the moves store, which dates they refuse, and
 * what voiding or deleting does to billed entries and to the next proposed number. Tests that
 * touch records plant them straight into a store in a temporary directory, run the lifecycle
 * functions on it and read the records back. A refusal arrives as a thrown Failure, which a helper
 * turns into its message, so success and refusal are both compared as plain strings. The clock
 * stands still unless a test sets it, so "today" is known exactly when dates are checked.
 */
#include "core/base/failure.h"
#include "core/domain/financial_year.h"
#include "core/domain/invoice_lifecycle.h"
#include "core/domain/invoice_numbering.h"
#include "core/domain/report_figures.h"
#include "core/format/calendar.h"
#include "core/store/record_members.h"
#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <functional>
#include <gtest/gtest.h>

namespace brindle {

namespace {

// An Instant counts milliseconds: 60 × 60 × 1000 = 3600000.
constexpr Instant hour = 3600000;

Instant day(int year, int month, int date) {
    return local_midnight(year, month, date);
}

// The message of the Failure `operation` throws, checked to be of `kind`; empty when it goes through.
std::string failure_of(const std::function<void()>& operation, FailureKind kind = FailureKind::invalid) {
    // Only a Failure is caught here; an exception of another type leaves the helper and fails the
    // test.
    try {
        operation();
        return "";
    } catch (const Failure& failure) {
        // EXPECT rather than ASSERT, so a wrong kind is reported and the message still goes back
        // to the caller for its own comparison.
        EXPECT_EQ(failure.kind(), kind) << failure.what();
        return failure.what();
    }
}

// A line item whose id and description come from its type, so two lines of one type share an id.
// Without a date the `date` member is left out altogether, not stored as null. Quantity and rate
// are fixed at 60 and 100, which makes an expense line worth 60 × 100 = 6000 pence, the turnover
// expected further down.
Json line(const char* type, Json entry_ids, std::optional<Instant> date = std::nullopt) {
    Json record = Json{{"id", std::string("line-") + type}, {"type", type}};
    if (date)
        record["date"] = instant_value(*date);
    record["description"] = type;
    record["quantity"] = 60;
    record["unitRateInPence"] = 100;
    record["entryIds"] = std::move(entry_ids);
    return record;
}

class InvoiceLifecycle : public ::testing::Test {
  protected:
    // The order of these three members matters: opening the store uses the directory and the
    // clock, and members are destroyed in reverse, so the store goes before the things it was
    // opened with.
    testing::TemporaryDirectory directory;
    // Today is 15 December 2026 at 10:00. The sending tests depend on this day for their "in the
    // future" boundary.
    FixedClock clock{day(2026, 12, 15) + 10 * hour};
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);

    // Stores the record directly, without going through the lifecycle, so a test can start from
    // any status, even one the lifecycle does not know. The defaults are issued on 1 December and
    // due on 31 December 2026, with no lines and neither `sentAt` nor `paidAt`.
    void add_invoice(const std::string& id, const std::string& status, Json extra = Json::object()) {
        Json invoice = Json{{"id", id},
                            {"clientId", "acme"},
                            {"number", "INV-" + id},
                            {"status", status},
                            {"issuedAt", instant_value(day(2026, 12, 1))},
                            {"dueAt", instant_value(day(2026, 12, 31))},
                            {"lineItems", Json::array()},
                            {"createdAt", instant_value(day(2026, 12, 1))},
                            {"updatedAt", instant_value(day(2026, 12, 1))}};
        // Members of `extra` replace defaults of the same name whole: a given `lineItems` takes
        // the place of the empty array.
        invoice.update(extra);
        store->add("invoices", invoice);
    }

    void add_entry(const char* table, const std::string& id, const std::string& invoice_id) {
        store->add(table, Json{{"id", id},
                               {"clientId", "acme"},
                               {"date", instant_value(day(2026, 12, 2))},
                               {"invoiceId", invoice_id}});
    }

    // A missing invoice gives a null value here; tests that care whether the record exists ask the
    // store itself.
    Json invoice(const std::string& id) { return store->get("invoices", id).value_or(Json()); }
    // The entry must exist, since the result of the lookup is dereferenced unchecked.
    bool billed(const char* table, const std::string& id) {
        return is_set(*store->get(table, id), "invoiceId");
    }
};

// Each status against each action, through the store: the status it leaves, or the refusal.
TEST_F(InvoiceLifecycle, EveryMoveOfTheTable) {
    // These two are markers for the table below, not statuses an invoice can hold.
    constexpr const char* refused = "refused";
    constexpr const char* deleted = "deleted";
    struct Case {
        const char* from;
        InvoiceAction action;
        const char* to;
    };
    // Five statuses against five actions, plus one status the lifecycle does not know, which must
    // be refused. Printing a sent, paid or void invoice goes through but leaves the status alone,
    // so a reprint never moves an invoice back.
    constexpr Case cases[] = {
        {"draft", InvoiceAction::print, "printed"},       {"printed", InvoiceAction::print, "printed"},
        {"sent", InvoiceAction::print, "sent"},           {"paid", InvoiceAction::print, "paid"},
        {"void", InvoiceAction::print, "void"},           {"draft", InvoiceAction::mark_sent, "sent"},
        {"printed", InvoiceAction::mark_sent, "sent"},    {"sent", InvoiceAction::mark_sent, refused},
        {"paid", InvoiceAction::mark_sent, refused},      {"void", InvoiceAction::mark_sent, refused},
        {"draft", InvoiceAction::mark_paid, refused},     {"printed", InvoiceAction::mark_paid, refused},
        {"sent", InvoiceAction::mark_paid, "paid"},       {"paid", InvoiceAction::mark_paid, refused},
        {"void", InvoiceAction::mark_paid, refused},      {"draft", InvoiceAction::void_invoice, refused},
        {"printed", InvoiceAction::void_invoice, "void"}, {"sent", InvoiceAction::void_invoice, "void"},
        {"paid", InvoiceAction::void_invoice, "void"},    {"void", InvoiceAction::void_invoice, refused},
        {"draft", InvoiceAction::remove, deleted},        {"printed", InvoiceAction::remove, refused},
        {"sent", InvoiceAction::remove, refused},         {"paid", InvoiceAction::remove, refused},
        {"void", InvoiceAction::remove, refused},         {"archived", InvoiceAction::mark_sent, refused},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string id = "i" + std::to_string(n++);
        // A fresh invoice for each case, as a move changes the record. With `sentAt` on 2 December
        // and the issue day on 1 December, the 15 December used below passes the date checks, so a
        // refusal can come only from the status.
        add_invoice(id, c.from, Json{{"sentAt", instant_value(day(2026, 12, 2))}});
        auto run = [&] {
            switch (c.action) {
            case InvoiceAction::print:
                return mark_invoice_printed(*store, id);
            case InvoiceAction::mark_sent:
                return mark_invoice_sent(*store, id, "2026-12-15");
            case InvoiceAction::mark_paid:
                return mark_invoice_paid(*store, id, "2026-12-15");
            case InvoiceAction::void_invoice:
                return void_invoice(*store, id);
            case InvoiceAction::remove:
                return delete_invoice(*store, id);
            // No row of the table uses this action; the next test covers its rules through the
            // status functions alone.
            case InvoiceAction::email:
                return;
            }
        };
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        std::string message = failure_of(run);
        // One side is made a std::string so that the text is compared; two `const char*` would
        // compare addresses.
        if (c.to == std::string(refused)) {
            EXPECT_NE(message, "");
            // A refused move must leave the stored status as it was, and the status table must
            // give the same answer as the store.
            EXPECT_EQ(text_member(invoice(id), "status"), c.from);
            EXPECT_FALSE(is_invoice_action_allowed(c.from, c.action));
            continue;
        }
        EXPECT_EQ(message, "");
        EXPECT_TRUE(is_invoice_action_allowed(c.from, c.action));
        if (c.to == std::string(deleted)) {
            EXPECT_FALSE(store->get("invoices", id));
            // Deleting is allowed yet has no status after it, so an empty result does not by
            // itself mean a refusal. That is why the permission is checked separately.
            EXPECT_EQ(invoice_status_after(c.from, c.action), std::nullopt);
            continue;
        }
        EXPECT_EQ(text_member(invoice(id), "status"), c.to);
        EXPECT_EQ(invoice_status_after(c.from, c.action), c.to);
    }
    // An unknown id is a failure of another kind, `not_found`, where the refusals above are
    // `invalid`.
    EXPECT_EQ(failure_of([&] { mark_invoice_sent(*store, "nope", "2026-12-15"); }, FailureKind::not_found),
              "There is no such invoice.");
}

TEST_F(InvoiceLifecycle, EmailIsAllowedUntilVoidAndMovesOnlyDraftAndPrinted) {
    EXPECT_EQ(invoice_status_after("draft", InvoiceAction::email), "sent");
    EXPECT_EQ(invoice_status_after("printed", InvoiceAction::email), "sent");
    // Sending a sent or paid invoice again is allowed but does not change its status: a paid one
    // must not fall back to sent.
    EXPECT_EQ(invoice_status_after("sent", InvoiceAction::email), "sent");
    EXPECT_EQ(invoice_status_after("paid", InvoiceAction::email), "paid");
    EXPECT_FALSE(is_invoice_action_allowed("void", InvoiceAction::email));
}

TEST_F(InvoiceLifecycle, WhatEachMoveWrites) {
    // One invoice goes through printed, sent, paid and void, so later checks also show that
    // earlier dates survive the later moves.
    add_invoice("a", "printed");
    mark_invoice_sent(*store, "a", "2026-12-14");
    Json sent = invoice("a");
    EXPECT_EQ(instant_member(sent, "sentAt"), day(2026, 12, 14)); // local midnight of the day chosen
    EXPECT_EQ(instant_member(sent, "updatedAt"), clock.now());

    // Moves today to 17 December, so the next `updatedAt` check can pass only if the payment
    // writes a new time rather than keeping the one from sending.
    clock.set(clock.now() + 48 * hour);
    mark_invoice_paid(*store, "a", "2026-12-16");
    Json paid = invoice("a");
    EXPECT_EQ(text_member(paid, "status"), "paid");
    EXPECT_EQ(instant_member(paid, "paidAt"), day(2026, 12, 16)); // local midnight of the day chosen
    EXPECT_EQ(instant_member(paid, "updatedAt"), clock.now());

    // Voiding changes the status but keeps both the sent and the paid day on record.
    void_invoice(*store, "a");
    Json voided = invoice("a");
    EXPECT_EQ(text_member(voided, "status"), "void");
    EXPECT_EQ(instant_member(voided, "sentAt"), day(2026, 12, 14));
    EXPECT_EQ(instant_member(voided, "paidAt"), day(2026, 12, 16));

    // Printing updates `updatedAt` but must not set `sentAt`.
    add_invoice("b", "draft");
    mark_invoice_printed(*store, "b");
    EXPECT_EQ(instant_member(invoice("b"), "updatedAt"), clock.now());
    EXPECT_FALSE(is_set(invoice("b"), "sentAt"));
}

TEST_F(InvoiceLifecycle, PaymentChecksInOrder) {
    // The year 2024/25 ran from 6 April 2024 to 5 April 2025, so 10 January 2025 below falls
    // inside it.
    close_year(*store, "2024/25", {});
    // Sent at 14:00, while a chosen payment day stands for its midnight. Payment on 10 December
    // must still pass, so the comparison has to be by day; comparing the instants would refuse it.
    const Json sent_on_the_10th = Json{{"sentAt", instant_value(day(2026, 12, 10) + 14 * hour)}};
    // E-mailed from draft: sent without `sentAt`, so the issue day (1 December) is the reference.
    const Json emailed_from_draft = Json::object();
    struct Case {
        // A reference, so the two objects above must outlive the table.
        const Json& invoice;
        const char* date;
        const char* message;
    };
    const Case cases[] = {
        {sent_on_the_10th, "2026-12-10", ""},
        {sent_on_the_10th, "2026-12-09", "Date paid cannot be before date sent (10 Dec 2026)"},
        {emailed_from_draft, "2026-12-01", ""},
        {emailed_from_draft, "2026-11-30", "Date paid cannot be before date sent (1 Dec 2026)"},
        {sent_on_the_10th, "", "Please choose the date paid."},
        {sent_on_the_10th, "2026-02-30", "Please choose the date paid."},
        // The closed year is checked before the sent day.
        {sent_on_the_10th, "2025-01-10",
         "That date falls in a closed financial year. Reopen it in Reports first."},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string id = "p" + std::to_string(n++);
        add_invoice(id, "sent", c.invoice);
        SCOPED_TRACE(c.date);
        // The check runs first and must change nothing: the real move right after it still needs a
        // sent invoice, and has to give the same message.
        EXPECT_EQ(failure_of([&] { check_invoice_payment(*store, id, c.date); }), c.message);
        EXPECT_EQ(failure_of([&] { mark_invoice_paid(*store, id, c.date); }), c.message);
        // An empty message means the payment went through, so its first character decides which
        // status to expect.
        EXPECT_EQ(text_member(invoice(id), "status"), *c.message ? "sent" : "paid");
    }
}

TEST_F(InvoiceLifecycle, SendingChecksInOrder) {
    close_year(*store, "2024/25", {});
    struct Case {
        const char* date;
        const char* message;
    };
    // Issued 1 December 2026; today is 15 December 2026.
    constexpr Case cases[] = {
        {"2026-12-01", ""},
        {"2026-11-30", "Date sent cannot be before date issued (1 Dec 2026)"},
        {"2026-12-15", ""},
        {"2026-12-16", "Date sent cannot be in the future."},
        {"", "Please choose the date sent."},
        {"2026-13-01", "Please choose the date sent."},
        // The closed year is checked before the issue day.
        {"2025-01-10", "That date falls in a closed financial year. Reopen it in Reports first."},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string id = "s" + std::to_string(n++);
        add_invoice(id, "printed");
        SCOPED_TRACE(c.date);
        EXPECT_EQ(failure_of([&] { check_invoice_sending(*store, id, c.date); }), c.message);
        EXPECT_EQ(failure_of([&] { mark_invoice_sent(*store, id, c.date); }), c.message);
        Json stored = invoice(id);
        EXPECT_EQ(text_member(stored, "status"), *c.message ? "printed" : "sent");
        // After a refusal `sentAt` must still be missing; after a success it holds the chosen day,
        // not the time of the call.
        EXPECT_EQ(instant_member(stored, "sentAt"), *c.message ? std::nullopt : parse_day(c.date));
    }
}

// The books done late: on 10 April the invoice is marked sent on 31 March and paid on 3 April, and the
// payment lands in the tax year it was received in.
TEST_F(InvoiceLifecycle, BooksDoneLateKeepThePaymentInItsYear) {
    clock.set(day(2026, 4, 10) + 10 * hour);
    // The issue day is moved back to 28 March, because the default of 1 December 2026 would make
    // the sent day too early.
    add_invoice("late", "printed",
                Json{{"issuedAt", instant_value(day(2026, 3, 28))},
                     {"lineItems", Json::array({line("expense", Json::array())})}});
    EXPECT_EQ(failure_of([&] { mark_invoice_sent(*store, "late", "2026-03-31"); }), "");
    // This refusal leaves the invoice sent, which the successful payment below relies on.
    EXPECT_EQ(failure_of([&] { mark_invoice_paid(*store, "late", "2026-03-30"); }),
              "Date paid cannot be before date sent (31 Mar 2026)");
    EXPECT_EQ(failure_of([&] { mark_invoice_paid(*store, "late", "2026-04-03"); }), "");
    EXPECT_EQ(instant_member(invoice("late"), "paidAt"), day(2026, 4, 3));
    auto turnover = [&](int start_year) {
        // 1 June lies well inside the tax year that starts in April of `start_year`, so 2025
        // selects 2025/26.
        FinancialYear year = financial_year_of(day(start_year, 6, 1));
        return store->read(report_tables, [&](Transaction& transaction) {
            return sa103_figures(transaction, year).turnover;
        });
    };
    // 3 April 2026 comes before the new year starts on 6 April, so the 6000 pence belong to
    // 2025/26. Counting by the day of entry, 10 April, would put them in 2026/27.
    EXPECT_EQ(turnover(2025), 6000);
    EXPECT_EQ(turnover(2026), 0);
}

TEST_F(InvoiceLifecycle, VoidGuardsTheIssueDayNotThePaymentDay) {
    close_year(*store, "2025/26", {});
    // Issued on 30 March 2026, inside the closed 2025/26, but paid on 20 April, in the open
    // 2026/27. The void must be refused all the same.
    add_invoice(
        "old", "paid",
        Json{{"issuedAt", instant_value(day(2026, 3, 30))}, {"paidAt", instant_value(day(2026, 4, 20))}});
    const std::string closed =
        "This invoice is in a closed financial year. Reopen it in Reports before making changes.";
    EXPECT_EQ(failure_of([&] { check_invoice_void(*store, "old"); }), closed);
    EXPECT_EQ(failure_of([&] { void_invoice(*store, "old"); }), closed);
    EXPECT_EQ(text_member(invoice("old"), "status"), "paid");

    // 6 April 2026 is the first day of 2026/27, so closing 2025/26 does not reach this invoice.
    add_invoice("new", "paid", Json{{"issuedAt", instant_value(day(2026, 4, 6))}});
    EXPECT_EQ(failure_of([&] { check_invoice_void(*store, "new"); }), "");
}

// Void and delete return every entry their lines bill, and nothing else.
TEST_F(InvoiceLifecycle, VoidAndDeleteReturnTheEntriesOfTheirLines) {
    struct Case {
        const char* status;
        std::function<void(Store&, const std::string&)> run;
        bool keeps_invoice;
    };
    const Case cases[] = {{"sent", void_invoice, true}, {"draft", delete_invoice, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        std::string id = std::string("inv-") + c.status;
        // Entry ids start with the invoice id, so the two runs share one store without clashing.
        auto entry = [&](const char* name) { return id + "-" + name; };
        add_entry("timeEntries", entry("t1"), id);
        add_entry("timeEntries", entry("t2"), id);
        add_entry("mileageEntries", entry("m1"), id);
        // This entry carries another invoice's id and no line names it, so it must stay billed.
        add_entry("timeEntries", entry("other"), "another-invoice");
        // A mileage entry sharing a time line's id stays: a time line names time entries only.
        add_entry("mileageEntries", entry("t1"), id);
        // "gone" is named by a line but never stored: the move must pass over it without failing
        // and without creating it. The expense line names t1 as well, so one entry may be named by
        // several lines.
        Json lines = Json::array({line("time", Json::array({entry("t1"), entry("t2"), entry("gone")})),
                                  line("expense", Json::array({entry("t1")})), line("expense", Json::array()),
                                  line("mileage", Json::array({entry("m1")}))});
        add_invoice(id, c.status, Json{{"lineItems", lines}});

        c.run(*store, id);

        EXPECT_FALSE(billed("timeEntries", entry("t1")));
        EXPECT_FALSE(billed("timeEntries", entry("t2")));
        EXPECT_FALSE(billed("mileageEntries", entry("m1")));
        EXPECT_TRUE(billed("timeEntries", entry("other")));
        // This entry carries the invoice's id and still stays billed, which shows that entries are
        // released by the ids in the lines, table by table, and not by a search on `invoiceId`.
        EXPECT_TRUE(billed("mileageEntries", entry("t1")));
        EXPECT_FALSE(store->get("timeEntries", entry("gone")));
        auto kept = store->get("invoices", id);
        ASSERT_EQ(kept.has_value(), c.keeps_invoice);
        if (kept) {
            // A voided invoice keeps its lines unchanged as the record of what was billed,
            // although the entries are free again.
            EXPECT_EQ((*kept)["lineItems"], lines);
        }
    }
}

} // namespace

} // namespace brindle

namespace brindle {

// Numbers are never reserved: deleting the draft that holds the highest number proposes it again.
TEST_F(InvoiceLifecycle, DeletingTheHighestDraftProposesItsNumberAgain) {
    // The helper puts "INV-" before the id, so these are INV-010 and INV-011. The void one still
    // counts: 11 + 1 gives INV-012 at first, and once the draft is gone 10 + 1 gives INV-011.
    add_invoice("010", "void");
    add_invoice("011", "draft");
    auto proposal = [&] {
        return store->read({"invoices"},
                           [](Transaction& transaction) { return next_invoice_number(transaction); });
    };
    EXPECT_EQ(proposal(), "INV-012");
    delete_invoice(*store, "011");
    EXPECT_EQ(proposal(), "INV-011");
}

} // namespace brindle
