#pragma once

#include "core/base/clock.h"
#include "core/domain/invoice_cycle.h"
#include "core/format/money.h"
#include "core/store/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class Store;
class Transaction;

// The client form holds what the user typed; the amounts are pounds as texts.
struct ContactRow {
    std::string id;
    std::string name;
    std::string email;
    std::string role;
};

// A rate (per hour) or a chargeable item (per item).
struct AmountRow {
    std::string id;
    std::string description;
    std::string amount;
};

struct CalendarReminder {
    std::string calendar_id;
    std::string calendar_event_id;
    std::string calendar_name;
};

struct InvoiceCycleForm {
    std::string frequency; // "" (none), "weekly", "fortnightly", "monthly" or "quarterly"
    int anchor_day = 1;    // weekday 0 Monday .. 6 Sunday, or day of month 1..28
    int anchor_month = 1;  // 1..12, quarterly only
    std::optional<CalendarReminder> calendar;
};

struct AddressForm {
    std::string line1;
    std::string line2;
    std::string town;
    std::string county;
    std::string postcode;
    std::string country = "United Kingdom";
};

struct ClientForm {
    std::string id; // empty for a new client
    std::string name;
    std::string default_description;
    std::string phone;
    std::vector<ContactRow> contacts;
    std::vector<AmountRow> rates;
    std::vector<AmountRow> items;
    InvoiceCycleForm cycle;
    AddressForm address;
    std::string notes;
};

// Every client in `name` index order (UTF-16 code units) with its rate line ("£65.00/hr" for one
// rate, else "{n} rates") and its first contact's e-mail.
Json client_list_view(Store& store);

// Every client's id and name in `name` index order, as filters and pickers offer them:
// [{"id": …, "name": …}]. Read from the index alone.
Json client_options(Transaction& transaction);

// A new client: one rate "Standard" without an amount, no contacts or items, no cycle.
ClientForm new_client_form();
// The form filled from a stored client: absent texts empty, an absent country "United Kingdom",
// amounts as pounds with two decimals.
ClientForm client_form_of(const Json& client);
std::optional<ClientForm> load_client_form(Store& store, const std::string& id);

// The form as the page holds it, with the rules the page applies while the user types:
// "rules": {"careOfPrefix", "lastDayOfMonth"}.
Json client_form_json(const ClientForm& form);
// Reads the form state sent by the page. Absent members take the values of a new form (the country
// "United Kingdom", the others empty); a member of the wrong kind or an unknown frequency fails with
// a message.
ClientForm client_form_from_json(const Json& body);

// The first failing check of the form, in the order the screen reports them, or nothing.
std::optional<std::string> client_form_error(const ClientForm& form);

// Checks the form (a Failure of kind `invalid` with the first message, writing nothing), builds the
// record and adds the client (form.id empty) or updates it, stamped with the store's clock. Fields
// that became empty are removed on update; members the form does not know are kept. Answers the
// client's id; a client to update that does not exist is a Failure of kind `not_found`.
std::string save_client(Store& store, const ClientForm& form);

// What the deletion dialog lists for the client, or nothing when there is no such client:
// {"name": …, "counts": ["3 time entries", "1 mileage entry", …], "confirmation": "DELETE"} (counts
// above 0 only). A client with records in a closed year cannot be deleted: that is a Failure of kind
// `invalid` naming the years, before the dialog opens.
std::optional<Json> client_deletion_view(Store& store, const std::string& id);

// A client's line item when it has no default of its own is this followed by its name.
inline constexpr std::string_view care_of_prefix = "Care of ";
// Invoice cycles fall on a day of month every month has.
inline constexpr int last_cycle_day_of_month = 28;

// Deletion asks for exactly this text, case and blanks included.
inline constexpr std::string_view deletion_confirmation = "DELETE";
inline constexpr std::string_view deletion_confirmation_message = "Type DELETE to confirm";

// Deletes the client's time entries, mileage entries and invoices, then the client, in one
// transaction: all of them or none. No such client is a Failure of kind `not_found`; a client with
// time or mileage dated in a closed year, or an invoice issued or paid in one, is refused (`invalid`)
// with a message naming the years.
void delete_client(Store& store, const std::string& id);

inline constexpr std::string_view no_such_client_message = "There is no such client.";

} // namespace brindle
