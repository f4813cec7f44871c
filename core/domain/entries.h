#pragma once

#include "core/domain/entry_status.h"
#include "core/store/value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class Store;

// "time" or "mileage"; nothing for any other name.
std::optional<WorkKind> work_kind_named(std::string_view name);

// The entry form holds what the user typed; numbers are texts, the date is "yyyy-MM-dd".
struct EntryForm {
    std::string date;
    std::string client_id;
    std::string rate_id;
    std::string description;
    std::string hours;
    std::string minutes;
    std::string miles;
    std::vector<std::string> ticked; // ids of the client's chargeable items
    std::string notes;
};

// The form for a new entry with the clients to choose from. `date` is the initial "yyyy-MM-dd"; an
// empty or impossible one gives today. A new mileage entry is described by the current mileage rate.
Json new_entry_view(Store& store, WorkKind kind, std::string_view date);

// The form filled from a stored entry, with the billed notice when it is on an invoice; nothing when
// there is no such entry. The rate shown is the first of the client's rates with the entry's amount,
// else the client's first rate.
std::optional<Json> entry_view(Store& store, WorkKind kind, const std::string& id);

// Reads the form state sent by the page; absent members are empty. A member of the wrong kind fails
// with a message.
EntryForm entry_form_from_json(const Json& body);

// Checks the form in the screen's order (the closed-year guard on the new date and on the stored one,
// the billed lock, the date, the client, the description, the duration or miles, each within its
// bound) and adds the entry (`id` empty) or updates it, stamped with the store's clock, all in one
// transaction; answers its id. The rate and the charges are copied from the client as it is now. An
// update keeps createdAt, invoiceId and unknown members and removes the optional fields that became
// empty. The first failing check is a Failure of kind `invalid`; a missing entry, `not_found`.
std::string save_entry(Store& store, WorkKind kind, const std::string& id, const EntryForm& form);

enum class Deletion { check_only, remove };

// Deletes the entry unless the form's `date` or the stored date is in a closed year or the entry is on
// an invoice, failing as save_entry() does. With Deletion::check_only it only checks whether the
// deletion would go through.
void delete_entry(Store& store, WorkKind kind, const std::string& id, std::string_view date, Deletion mode);

inline constexpr std::string_view billed_entry_message = "This entry has been billed and cannot be edited.";
inline constexpr std::string_view duration_limit_message = "The duration must be 10,000 hours or less";
inline constexpr std::string_view miles_limit_message = "Miles must be 100,000 or less";

} // namespace brindle
