#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class Transaction;

// The number proposed after `numbers`: "INV-" and one more than the largest of the numbers written
// exactly as "INV-" and decimal digits (any length, leading zeros allowed), padded to at least three
// digits. Numbers of any other form, a lower-case prefix or a suffix among them, are ignored; gaps are
// never filled. With none, "INV-001".
std::string next_invoice_number(const std::vector<std::string>& numbers);

// The proposal over every invoice in the store, void ones included. The transaction must cover
// `invoices`.
std::string next_invoice_number(Transaction& transaction);

} // namespace brindle
