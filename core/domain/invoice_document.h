#pragma once

#include "core/store/value.h"

#include <optional>
#include <string>

namespace brindle {

class Store;

// What the printable invoice shows, from the invoice, its client and the company profile as they are
// now: the head (logo, number, issue and due dates), "Bill To" without the country, the items with
// each line's date (its own or its first entry's, "—" without one), quantity, rate and amount, the
// total and payment terms, the payment and contact block, the notes and the sign-off. Nothing when the
// invoice or its client does not exist.
std::optional<Json> invoice_document_view(Store& store, const std::string& id);

} // namespace brindle
