#pragma once

#include "core/store/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace brindle {

class Store;
class Transaction;

// What the user (or the print view, or the e-mail) does to an invoice.
enum class InvoiceAction { print, mark_sent, email, mark_paid, void_invoice, remove };

// The one table of allowed moves: whether `action` may start from an invoice in `status`. Printing
// and e-mailing are allowed again later without a change of status; "void" allows nothing but
// printing, and a status this program does not know allows nothing but printing either.
bool is_invoice_action_allowed(std::string_view status, InvoiceAction action);

// The status an action leaves: nothing for a deletion or a move the table refuses, and the same status
// for a print or an e-mail that changes none.
std::optional<std::string> invoice_status_after(std::string_view status, InvoiceAction action);

// Draft -> printed, stamped with the store's clock; any other status is left as it is (printing again
// changes nothing). No closed-year guard: printing writes no figure. A missing invoice is `not_found`.
void mark_invoice_printed(Store& store, const std::string& id);

// The checks of "Confirm Sent", in order, without writing: the move, a date ("yyyy-MM-dd"), the
// closed-year guard on it, that it is not after today and not before the day of `issuedAt`. Books are
// often done days later, so the day the invoice went out is asked for rather than taken from the
// clock. Each refusal is a Failure of kind `invalid` with the text the sheet shows.
void check_invoice_sending(Store& store, const std::string& id, std::string_view sent_date);

// The checks above again, then draft or printed -> sent with `sentAt` the local midnight of the day
// and `updatedAt` now.
void mark_invoice_sent(Store& store, const std::string& id, std::string_view sent_date);

// The checks of "Confirm Paid", in order, without writing: the move, a date ("yyyy-MM-dd"), the
// closed-year guard on it, and that it is not before the day of `sentAt` (or `issuedAt` without one).
// Each refusal is a Failure of kind `invalid` with the text the sheet shows.
void check_invoice_payment(Store& store, const std::string& id, std::string_view paid_date);

// The checks above again, then sent -> paid with `paidAt` the local midnight of the day.
void mark_invoice_paid(Store& store, const std::string& id, std::string_view paid_date);

// The checks of "Void" before the confirmation: the move, then void_refusal().
void check_invoice_void(Store& store, const std::string& id);

// The alert "Void" shows instead of its confirmation, or nothing when the invoice may be voided: the
// closed-year guard on `issuedAt`, then, for a paid invoice, on `paidAt` (its payment is in the turnover
// of that year). The transaction must cover `companyProfile` and `closedYears`.
std::optional<std::string> void_refusal(Transaction& transaction, const Json& invoice);

// Printed, sent or paid -> void, and every entry its lines bill returned to unbilled, in one
// transaction. `sentAt` and `paidAt` stay.
void void_invoice(Store& store, const std::string& id);

// Deletes a draft and returns its entries to unbilled, in one transaction.
void delete_invoice(Store& store, const std::string& id);

// Removes `invoiceId` from every entry named by the invoice's lines: a "mileage" line's ids are
// mileage entries, every other line's are time entries. Entries that no longer exist are skipped. The
// transaction must cover `timeEntries` and `mileageEntries` for writing.
void return_entries_to_unbilled(Transaction& transaction, const Json& invoice);

// The refusal of a move the table does not allow, for the action's screen.
std::string refused_move_message(std::string_view status, InvoiceAction action);

inline constexpr std::string_view missing_invoice_message = "There is no such invoice.";
inline constexpr std::string_view missing_paid_date_message = "Please choose the date paid.";
inline constexpr std::string_view missing_sent_date_message = "Please choose the date sent.";
inline constexpr std::string_view future_sent_date_message = "Date sent cannot be in the future.";

} // namespace brindle
