#pragma once

#include "core/store/value.h"

#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class Store;

// The new-invoice form as typed: dates are "yyyy-MM-dd" (the due date may be empty), the ticked
// entries are ids of the client's unbilled time and mileage entries.
struct InvoiceForm {
    std::string client_id;
    std::string number;
    std::string issued;
    std::string due;
    std::string notes;
    std::vector<std::string> time_entry_ids;
    std::vector<std::string> mileage_entry_ids;
};

// What the new-invoice screen starts from: the clients by name, the proposed number (computed now,
// once), issued today and due in 30 days. `client_id` is preselected when such a client exists.
Json new_invoice_view(Store& store, const std::string& client_id);

// The client's unbilled time and mileage entries, each list oldest first, with the rows the screen
// shows, and a `selectionKey` that changes whenever any of those entries is added, changed, billed or
// deleted: the screen ticks every entry again when it changes.
Json unbilled_work_view(Store& store, const std::string& client_id);

// The total of the lines an invoice of the ticked entries would have, charges included, in money
// format. Ids that are no longer the client's unbilled entries count for nothing.
Json invoice_selection_total(Store& store, const InvoiceForm& form);

// Reads the form state sent by the page; absent members are empty. A member of the wrong kind fails
// with a message.
InvoiceForm invoice_form_from_json(const Json& body);

// Checks the form in the screen's order (the closed-year guard on the issued date, a valid issued and
// due date, the client, the number, at least one entry) and, in one transaction, adds the draft
// invoice and gives every ticked entry its id, changing nothing else of them (not even `updatedAt`).
// When a ticked entry was billed, deleted or moved to another client meanwhile, nothing is written
// and it fails with entries_changed_message. Answers the new invoice's id; every refusal is a Failure
// of kind `invalid`.
std::string create_invoice(Store& store, const InvoiceForm& form);

inline constexpr std::string_view entries_changed_message =
    "Some entries changed while you were choosing. Check the list and try again.";

} // namespace brindle
