#pragma once

#include "core/format/money.h"
#include "core/store/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace brindle {

class Store;

// The expense form holds what the user typed: the date as "yyyy-MM-dd", the amount as pounds, the
// category as its box number. The receipt is the data URL the receipt pipeline made, or empty.
struct ExpenseForm {
    std::string date;
    std::string amount;
    std::string category;
    std::string description;
    std::string notes;
    std::string receipt_data_url;
};

// The pence of an amount field: the whole text a decimal number of pounds, times 100 in double
// precision, rounded half up (1.005 gives 100, as the product is just under 100.5). Nothing for a
// text that is not a number or an amount of zero or less.
std::optional<Money> parse_expense_amount(std::string_view text);

// The form for a new expense: today, no amount, box 19.
Json new_expense_view(Store& store);

// The form filled from a stored expense; nothing when there is no such expense. A category outside
// the table opens as box 19, the one it is shown under ("Other").
std::optional<Json> expense_view(Store& store, const std::string& id);

// Reads the form state sent by the page; absent members are empty. A member of the wrong kind fails
// with a message.
ExpenseForm expense_form_from_json(const Json& body);

// Checks the form in the screen's order (description, amount, date, category, then the closed-year
// guard on the new date and on the stored one) and adds the expense (`id` empty) or updates it,
// stamped with the store's clock; answers its id. An update keeps createdAt and unknown members and
// removes the receipt and notes when the form leaves them empty. The first failing check is a Failure
// of kind `invalid`; a missing expense, `not_found`.
std::string save_expense(Store& store, const std::string& id, const ExpenseForm& form);

enum class ExpenseDeletion { check_only, remove };

// Deletes the expense unless the form's `date` or the stored date is in a closed year. With
// ExpenseDeletion::check_only it only checks whether the deletion would go through.
void delete_expense(Store& store, const std::string& id, std::string_view date, ExpenseDeletion mode);

inline constexpr std::string_view invalid_amount_message = "Please enter a valid amount";

} // namespace brindle
