/*
 * Moves invoices through their statuses and refuses the moves that do not fit. A constant table
 * says which action may start from which status, and the date and closed-year rules come on top of
 * it. The check functions run these rules in a read transaction so that a screen can show a
 * refusal early; the functions that mark or void run the same helpers again inside their write
 * transaction, before the first update, so a refusal leaves the invoice as it was. Refusals travel
 * as Failure exceptions thrown out of the transaction callback. Voiding and deleting also release
 * the billed entries in the same transaction.
 */
#include "core/domain/invoice_lifecycle.h"

#include "core/base/failure.h"
#include "core/domain/financial_year.h"
#include "core/format/calendar.h"
#include "core/store/record_members.h"
#include "core/store/store.h"

#include <array>

namespace brindle {

namespace {

// Stands for "keep the status" in the table. It must equal no real status, and it must differ from
// the empty string, which marks a removal.
constexpr std::string_view unchanged = "=";

// Three slots are enough for the longest list of starting statuses, that of voiding. Shorter lists
// leave the remaining slots as empty views; an action needing more can have a second row, as
// e-mailing does.
struct Move {
    InvoiceAction action;
    std::array<std::string_view, 3> from; // empty slots unused
    std::string_view to;                  // `unchanged`: the status stays; empty: the invoice goes
};

// Every move an invoice can make. Nothing leaves "void"; printing any other status changes nothing.
constexpr std::array<Move, 7> moves = {{
    {InvoiceAction::print, {"draft"}, "printed"},
    {InvoiceAction::mark_sent, {"draft", "printed"}, "sent"},
    {InvoiceAction::email, {"draft", "printed"}, "sent"},
    {InvoiceAction::email, {"sent", "paid"}, unchanged},
    {InvoiceAction::mark_paid, {"sent"}, "paid"},
    {InvoiceAction::void_invoice, {"printed", "sent", "paid"}, "void"},
    {InvoiceAction::remove, {"draft"}, ""},
}};

// Goes on past a row whose action fits but whose statuses do not, because an action can have
// several rows: e-mailing a "paid" invoice fails on the first e-mail row and matches the second.
// The pointer leads into the constant table, so it stays valid.
const Move* move_from(std::string_view status, InvoiceAction action) {
    for (const Move& move : moves) {
        if (move.action != action)
            continue;
        // Without the test for empty slots, an invoice with an empty status would match any row
        // that has unused ones and could, for instance, be deleted like a draft.
        for (std::string_view from : move.from)
            if (!from.empty() && from == status)
                return &move;
    }
    return nullptr;
}

[[noreturn]] void refuse(std::string_view message) {
    throw Failure(std::string(message), FailureKind::invalid);
}

Json existing_invoice(Transaction& transaction, const std::string& id) {
    auto invoice = transaction.get("invoices", id);
    if (!invoice)
        throw Failure(std::string(missing_invoice_message), FailureKind::not_found);
    return std::move(*invoice);
}

// A missing invoice is reported as `not_found` before its status is looked at; a move the table
// refuses is `invalid`. The returned copy lets callers go on checking without a second read.
Json checked_invoice(Transaction& transaction, const std::string& id, InvoiceAction action) {
    Json invoice = existing_invoice(transaction, id);
    std::string status = text_member(invoice, "status");
    if (!is_invoice_action_allowed(status, action))
        refuse(refused_move_message(status, action));
    return invoice;
}

// Returns the parsed day for the caller to store. `now` is passed in so that the comparison with
// today and the `updatedAt` written later use the same moment.
Instant checked_sending(Transaction& transaction, const std::string& id, std::string_view sent_date,
                        Instant now) {
    Json invoice = checked_invoice(transaction, id, InvoiceAction::mark_sent);
    auto sent = parse_day(sent_date);
    if (!sent)
        refuse(missing_sent_date_message);
    if (is_date_in_closed_year(transaction, *sent))
        refuse(closed_year_payment_message);
    // Both sides are starts of days, so today is accepted and tomorrow is the first day refused.
    if (*sent > start_of_local_day(now))
        refuse(future_sent_date_message);
    auto issued = instant_member(invoice, "issuedAt");
    // The issue time is cut back to its midnight first. An invoice issued at 15:30 and sent the
    // same day would otherwise be refused, as the sent date stands for 00:00.
    if (issued && *sent < start_of_local_day(*issued))
        refuse("Date sent cannot be before date issued (" + format_date(*issued, "d MMM yyyy") + ")");
    return *sent;
}

Instant checked_payment(Transaction& transaction, const std::string& id, std::string_view paid_date) {
    Json invoice = checked_invoice(transaction, id, InvoiceAction::mark_paid);
    auto paid = parse_day(paid_date);
    if (!paid)
        refuse(missing_paid_date_message);
    if (is_date_in_closed_year(transaction, *paid))
        refuse(closed_year_payment_message);
    // An invoice e-mailed from draft is sent without a `sentAt`: its issue day stands in.
    std::optional<Instant> reference = instant_member(invoice, "sentAt");
    if (!reference)
        reference = instant_member(invoice, "issuedAt");
    // Compared by day for the same reason as the sent date, so payment on the reference day itself
    // is accepted. With neither `sentAt` nor `issuedAt` there is no lower limit.
    if (reference && *paid < start_of_local_day(*reference))
        refuse("Date paid cannot be before date sent (" + format_date(*reference, "d MMM yyyy") + ")");
    return *paid;
}

void check_void(Transaction& transaction, const Json& invoice) {
    if (auto refusal = void_refusal(transaction, invoice))
        refuse(*refusal);
}

// Each phrase completes "cannot be ..." in refused_move_message(). The switch has no default,
// which lets compilers warn when a new action lacks a phrase.
std::string_view action_phrase(InvoiceAction action) {
    switch (action) {
    case InvoiceAction::print:
        return "printed";
    case InvoiceAction::mark_sent:
        return "marked as sent";
    case InvoiceAction::email:
        return "e-mailed";
    case InvoiceAction::mark_paid:
        return "marked as paid";
    case InvoiceAction::void_invoice:
        return "voided";
    case InvoiceAction::remove:
        return "deleted";
    }
    return "changed";
}

} // namespace

// Printing passes before the table is consulted, so it is allowed even from "void" or an unknown
// status. The table's print row serves only to say that a draft becomes "printed".
bool is_invoice_action_allowed(std::string_view status, InvoiceAction action) {
    // A document can always be printed again; only a draft changes by it.
    return action == InvoiceAction::print || move_from(status, action) != nullptr;
}

// Printing a "sent" invoice is allowed but has no row, so the status comes back as "sent";
// e-mailing a "draft" gives "sent". A refusal and a deletion both return nothing, so a caller that
// must tell them apart has to ask is_invoice_action_allowed().
std::optional<std::string> invoice_status_after(std::string_view status, InvoiceAction action) {
    if (!is_invoice_action_allowed(status, action))
        return std::nullopt;
    const Move* move = move_from(status, action);
    if (!move || move->to == unchanged)
        return std::string(status);
    if (move->to.empty())
        return std::nullopt;
    return std::string(move->to);
}

std::string refused_move_message(std::string_view status, InvoiceAction action) {
    std::string shown = status.empty() ? "without a status" : std::string(status);
    return "This invoice is " + shown + " and cannot be " + std::string(action_phrase(action)) + ".";
}

void mark_invoice_printed(Store& store, const std::string& id) {
    Instant now = store.clock().now();
    store.write({"invoices"}, [&](Transaction& transaction) {
        Json invoice = existing_invoice(transaction, id);
        // The status is read inside the write transaction, so the decision and the update concern
        // the same state. Returning here also leaves `updatedAt` alone when a later status is
        // printed again.
        if (text_member(invoice, "status") != "draft")
            return;
        transaction.update("invoices", id, Json{{"status", "printed"}, {"updatedAt", instant_value(now)}});
    });
}

void check_invoice_sending(Store& store, const std::string& id, std::string_view sent_date) {
    Instant now = store.clock().now();
    store.read({"invoices", "companyProfile", "closedYears"},
               [&](Transaction& transaction) { checked_sending(transaction, id, sent_date, now); });
}

void mark_invoice_sent(Store& store, const std::string& id, std::string_view sent_date) {
    Instant now = store.clock().now();
    store.write({"invoices", "companyProfile", "closedYears"}, [&](Transaction& transaction) {
        // Checked again even if check_invoice_sending() has just passed, since the invoice or the
        // closed years may have changed while the confirmation was open.
        Instant sent = checked_sending(transaction, id, sent_date, now);
        transaction.update(
            "invoices", id,
            Json{{"status", "sent"}, {"sentAt", instant_value(sent)}, {"updatedAt", instant_value(now)}});
    });
}

void check_invoice_payment(Store& store, const std::string& id, std::string_view paid_date) {
    store.read({"invoices", "companyProfile", "closedYears"},
               [&](Transaction& transaction) { checked_payment(transaction, id, paid_date); });
}

void mark_invoice_paid(Store& store, const std::string& id, std::string_view paid_date) {
    Instant now = store.clock().now();
    store.write({"invoices", "companyProfile", "closedYears"}, [&](Transaction& transaction) {
        Instant paid = checked_payment(transaction, id, paid_date);
        transaction.update(
            "invoices", id,
            Json{{"status", "paid"}, {"paidAt", instant_value(paid)}, {"updatedAt", instant_value(now)}});
    });
}

// The issue date is tested first, so its message wins when both dates lie in closed years.
// `paidAt` counts only while the status is "paid"; on its own it does not block voiding.
std::optional<std::string> void_refusal(Transaction& transaction, const Json& invoice) {
    auto issued = instant_member(invoice, "issuedAt");
    if (issued && is_date_in_closed_year(transaction, *issued))
        return std::string(closed_year_void_message);
    auto paid = instant_member(invoice, "paidAt");
    if (!paid || text_member(invoice, "status") != "paid")
        return std::nullopt;
    if (auto closed = closed_year_of(transaction, *paid))
        return closed_year_paid_void_message(*closed);
    return std::nullopt;
}

void check_invoice_void(Store& store, const std::string& id) {
    store.read({"invoices", "companyProfile", "closedYears"}, [&](Transaction& transaction) {
        check_void(transaction, checked_invoice(transaction, id, InvoiceAction::void_invoice));
    });
}

void void_invoice(Store& store, const std::string& id) {
    Instant now = store.clock().now();
    store.write(
        {"invoices", "timeEntries", "mileageEntries", "companyProfile", "closedYears"},
        [&](Transaction& transaction) {
            Json invoice = checked_invoice(transaction, id, InvoiceAction::void_invoice);
            check_void(transaction, invoice);
            // `invoice` is a copy read before this update, so its lines are still at hand for
            // releasing the entries afterwards.
            transaction.update("invoices", id, Json{{"status", "void"}, {"updatedAt", instant_value(now)}});
            return_entries_to_unbilled(transaction, invoice);
        });
}

void delete_invoice(Store& store, const std::string& id) {
    store.write({"invoices", "timeEntries", "mileageEntries"}, [&](Transaction& transaction) {
        Json invoice = checked_invoice(transaction, id, InvoiceAction::remove);
        return_entries_to_unbilled(transaction, invoice);
        transaction.remove("invoices", id);
    });
}

void return_entries_to_unbilled(Transaction& transaction, const Json& invoice) {
    // An undefined value tells update() to drop the member, so the entry ends up without an
    // `invoiceId` instead of holding a null one.
    const Json unbilled = Json{{"invoiceId", undefined_value()}};
    for (const Json* line : objects_in(invoice, "lineItems")) {
        std::string_view table = text_member(*line, "type") == "mileage" ? "mileageEntries" : "timeEntries";
        auto ids = line->find("entryIds");
        // A line that names no entries has nothing to release and is passed over.
        if (ids == line->end() || !ids->is_array())
            continue;
        for (const Json& entry_id : *ids) {
            // update() skips an entry that no longer exists.
            if (entry_id.is_string())
                transaction.update(table, entry_id.get<std::string>(), unbilled);
        }
    }
}

} // namespace brindle
