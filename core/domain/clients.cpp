/*
 * Turns client records into the forms and lists the page shows, and turns submitted forms back
 * into records. On the way out, a stored record becomes a ClientForm and then JSON; on the way in,
 * client_form_from_json() checks the shape of the body, client_form_error() checks its content,
 * and save_client() builds the record and writes it. Amounts are text in the form and whole pence
 * in the store. Deleting a client also removes its time, mileage and invoices, and is refused when
 * a closed financial year holds any of them; the preview and the deletion share that check.
 */
#include "core/domain/clients.h"

#include "core/base/failure.h"
#include "core/base/text.h"
#include "core/base/uuid.h"
#include "core/domain/amount_limits.h"
#include "core/domain/connection.h"
#include "core/domain/entry_status.h"
#include "core/domain/financial_year.h"
#include "core/domain/form_reader.h"
#include "core/format/calendar.h"
#include "core/store/store.h"

#include <algorithm>
#include <climits>

namespace brindle {

namespace {

// Shared by the functions that parse the page's JSON, so a body of the wrong shape gives one
// message wherever the fault is found. The code after a fail() call counts on it not returning.
constexpr FormReader reader("The client form could not be read.");

// Members the form may leave out; saving an existing client without them removes them.
constexpr const char* optional_members[] = {"defaultDescription", "phone", "chargeableItems", "invoiceCycle",
                                            "notes"};

// Used twice: the parser refuses other non-empty words, and client_fields() stores a cycle only
// for these four, so an empty frequency means no cycle.
bool is_frequency(std::string_view text) {
    return text == "weekly" || text == "fortnightly" || text == "monthly" || text == "quarterly";
}

// These two are anchored to a day of the week, the other two to a day of the month, which gives
// anchorDay two different ranges.
bool is_weekly(std::string_view frequency) {
    return frequency == "weekly" || frequency == "fortnightly";
}

// ---- Reading a stored client

std::string amount_text(const Json& row, const char* name) {
    // A missing amount becomes empty text and not zero, so the form shows a blank field.
    auto pence = optional_integer_member(row, name);
    return pence ? pounds_text(*pence) : std::string();
}

// The amount's member name differs by list: "rateInPence" in hourlyRates, "amountInPence" in
// chargeableItems.
std::vector<AmountRow> amount_rows(const Json& client, const char* list, const char* amount) {
    std::vector<AmountRow> rows;
    for (const Json* row : objects_in(client, list))
        rows.push_back(
            {text_member(*row, "id"), text_member(*row, "description"), amount_text(*row, amount)});
    return rows;
}

// ---- Reading the page's form state

std::vector<AmountRow> amount_rows_in(const Json& body, const char* name) {
    std::vector<AmountRow> rows;
    for (const auto& row : reader.array(body, name)) {
        // Must come before the find() below, which needs an object.
        if (!row.is_object())
            reader.fail();
        std::string amount;
        if (auto typed = row.find("amount"); typed != row.end() && typed->is_number())
            amount = typed->dump(); // a number input's value sent as a number
        else
            amount = reader.text(row, "amount");
        rows.push_back({reader.text(row, "id"), reader.text(row, "description"), amount});
    }
    return rows;
}

// ---- Building the record

std::string row_id(const std::string& id) {
    // Rows keep their id from one save to the next. An empty id, or one that is not a canonical
    // version-4 UUID, is replaced by a new one.
    return is_canonical_uuid(id) ? id : new_uuid();
}

Json amount_list(const std::vector<AmountRow>& rows, const char* amount_name) {
    Json list = Json::array();
    for (const auto& row : rows) {
        Json element = Json::object();
        element["id"] = row_id(row.id);
        element["description"] = trim(row.description);
        // The fallback is not reached through save_client(), which has already refused a form with
        // an amount that does not parse.
        element[amount_name] = parse_pounds(row.amount).value_or(0);
        list.push_back(std::move(element));
    }
    return list;
}

Json contact_list(const std::vector<ContactRow>& rows) {
    Json list = Json::array();
    for (const auto& row : rows) {
        std::string name = trim(row.name);
        std::string email = trim(row.email);
        // A row with neither name nor email is dropped, even if it has a role. One with just an
        // email is kept, with an empty name.
        if (name.empty() && email.empty())
            continue;
        Json contact = Json::object();
        contact["id"] = row_id(row.id);
        contact["name"] = name;
        set_optional_text(contact, "email", email);
        set_optional_text(contact, "role", row.role);
        list.push_back(std::move(contact));
    }
    return list;
}

// The stored cycle keeps its anchors in range whatever the page sent. Without a Google connection a
// recorded reminder is left out: the event stays in the calendar, no longer managed.
Json invoice_cycle(const InvoiceCycleForm& form, bool connected) {
    Json cycle = Json::object();
    cycle["frequency"] = form.frequency;
    // Out-of-range anchors are moved to the nearest limit and not refused: a weekly anchor of 9
    // becomes 6, a monthly anchor of 0 becomes 1.
    if (is_weekly(form.frequency))
        cycle["anchorDay"] = std::clamp(form.anchor_day, 0, 6);
    else
        cycle["anchorDay"] = std::clamp(form.anchor_day, 1, last_cycle_day_of_month);
    // A month means something for a quarterly cycle alone; for the others the form's value is not
    // stored.
    if (form.frequency == "quarterly")
        cycle["anchorMonth"] = std::clamp(form.anchor_month, 1, 12);
    // All three conditions must hold: the form carries a reminder, it names a calendar, and a
    // Google connection exists.
    if (form.calendar && !form.calendar->calendar_id.empty() && connected) {
        cycle["calendarId"] = form.calendar->calendar_id;
        cycle["calendarEventId"] = form.calendar->calendar_event_id;
        cycle["calendarName"] = form.calendar->calendar_name;
    }
    return cycle;
}

// The first line, town, postcode and country are written even when empty, so a stored address has
// these members.
Json address_record(const AddressForm& form) {
    Json address = Json::object();
    address["line1"] = trim(form.line1);
    set_optional_text(address, "line2", form.line2);
    address["town"] = trim(form.town);
    set_optional_text(address, "county", form.county);
    address["postcode"] = trim(form.postcode);
    address["country"] = trim(form.country);
    return address;
}

// The members the form writes, in the record's order.
Json client_fields(const ClientForm& form, bool connected) {
    Json fields = Json::object();
    fields["name"] = trim(form.name);
    fields["contacts"] = contact_list(form.contacts);
    set_optional_text(fields, "defaultDescription", form.default_description);
    set_optional_text(fields, "phone", form.phone);
    fields["hourlyRates"] = amount_list(form.rates, "rateInPence");
    // With no items the member is left out, and save_client() then removes any stored list. The
    // rates need no such test, since a form without a rate is refused.
    if (!form.items.empty())
        fields["chargeableItems"] = amount_list(form.items, "amountInPence");
    if (is_frequency(form.cycle.frequency))
        fields["invoiceCycle"] = invoice_cycle(form.cycle, connected);
    fields["address"] = address_record(form.address);
    set_optional_text(fields, "notes", form.notes);
    return fields;
}

// Gives "1 invoice" for 1 and "3 invoices" for 3; the caller supplies both forms because "entry"
// does not simply take an s.
std::string counted(std::int64_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

// Works inside the caller's transaction, so the names agree with whatever else the caller reads
// there.
Json client_options(Transaction& transaction) {
    Json clients = Json::array();
    for (auto& [id, name] : transaction.ordered_values("clients", "name", Order::ascending))
        clients.push_back(Json{{"id", std::move(id)}, {"name", std::move(name)}});
    return clients;
}

Json client_list_view(Store& store) {
    return store.read({"clients"}, [](Transaction& transaction) {
        Json list = Json::array();
        for (const auto& client : transaction.ordered("clients", "name", Order::ascending)) {
            Json row = Json::object();
            // Room for the four members first: a growing object copies the members it already holds.
            row.get_ref<Json::object_t&>().reserve(4);
            row["id"] = text_member(client, "id");
            row["name"] = text_member(client, "name");
            auto rates = objects_in(client, "hourlyRates");
            // One rate is shown as its amount, for instance 7500 pence as an hourly price; any
            // other number is shown as a count, such as "0 rates" or "3 rates".
            if (rates.size() == 1)
                row["rateLine"] = format_money(integer_member(*rates.front(), "rateInPence")) + "/hr";
            else
                row["rateLine"] = std::to_string(rates.size()) + " rates";
            // Set first so that the row has the member even without an address. Only the first
            // contact is considered: an email on the second is not shown if the first has none.
            row["email"] = nullptr;
            auto contacts = objects_in(client, "contacts");
            if (!contacts.empty() && !text_member(*contacts.front(), "email").empty())
                row["email"] = text_member(*contacts.front(), "email");
            list.push_back(std::move(row));
        }
        return Json{{"clients", std::move(list)}};
    });
}

// Starts with one rate because a form without any is refused. The id stays empty, which is what
// makes save_client() add a record instead of updating one.
ClientForm new_client_form() {
    ClientForm form;
    form.rates.push_back({new_uuid(), "Standard", ""});
    return form;
}

// The reverse of client_fields(): a member added to one must be added to the other, or opening and
// saving a client would lose it.
ClientForm client_form_of(const Json& client) {
    ClientForm form;
    form.id = text_member(client, "id");
    form.name = text_member(client, "name");
    form.default_description = text_member(client, "defaultDescription");
    form.phone = text_member(client, "phone");
    for (const Json* contact : objects_in(client, "contacts"))
        form.contacts.push_back({text_member(*contact, "id"), text_member(*contact, "name"),
                                 text_member(*contact, "email"), text_member(*contact, "role")});
    form.rates = amount_rows(client, "hourlyRates", "rateInPence");
    form.items = amount_rows(client, "chargeableItems", "amountInPence");
    // Without a stored cycle the form keeps the values a fresh ClientForm starts with.
    if (const Json* cycle = object_member(client, "invoiceCycle")) {
        form.cycle.frequency = text_member(*cycle, "frequency");
        form.cycle.anchor_day = static_cast<int>(integer_member(*cycle, "anchorDay", 1));
        form.cycle.anchor_month = static_cast<int>(integer_member(*cycle, "anchorMonth", 1));
        // The calendar id decides whether there is a reminder at all; its event id and name are
        // then read along with it.
        if (cycle->contains("calendarId"))
            form.cycle.calendar =
                CalendarReminder{text_member(*cycle, "calendarId"), text_member(*cycle, "calendarEventId"),
                                 text_member(*cycle, "calendarName")};
    }
    if (const Json* address = object_member(client, "address")) {
        form.address.line1 = text_member(*address, "line1");
        form.address.line2 = text_member(*address, "line2");
        form.address.town = text_member(*address, "town");
        form.address.county = text_member(*address, "county");
        form.address.postcode = text_member(*address, "postcode");
        // An absent country leaves the form's starting value in place, whereas reading it
        // regardless would overwrite that with empty text.
        if (address->contains("country"))
            form.address.country = text_member(*address, "country");
    }
    form.notes = text_member(client, "notes");
    return form;
}

std::optional<ClientForm> load_client_form(Store& store, const std::string& id) {
    auto client = store.get("clients", id);
    if (!client)
        return std::nullopt;
    return client_form_of(*client);
}

// The names here are the page's, not the store's: hourlyRates is sent as "rates" and
// chargeableItems as "items". They must match what client_form_from_json() reads.
Json client_form_json(const ClientForm& form) {
    auto amounts = [](const std::vector<AmountRow>& rows) {
        Json list = Json::array();
        for (const auto& row : rows)
            list.push_back(Json{{"id", row.id}, {"description", row.description}, {"amount", row.amount}});
        return list;
    };
    Json contacts = Json::array();
    for (const auto& contact : form.contacts)
        contacts.push_back(Json{
            {"id", contact.id}, {"name", contact.name}, {"email", contact.email}, {"role", contact.role}});
    // Sent as null when there is no reminder, which client_form_from_json() accepts as none.
    Json calendar = nullptr;
    if (form.cycle.calendar)
        calendar = Json{{"calendarId", form.cycle.calendar->calendar_id},
                        {"calendarEventId", form.cycle.calendar->calendar_event_id},
                        {"calendarName", form.cycle.calendar->calendar_name}};
    Json view = Json::object();
    view["id"] = form.id;
    view["name"] = form.name;
    view["defaultDescription"] = form.default_description;
    view["phone"] = form.phone;
    view["contacts"] = std::move(contacts);
    view["rates"] = amounts(form.rates);
    view["items"] = amounts(form.items);
    view["cycle"] = Json{{"frequency", form.cycle.frequency},
                         {"anchorDay", form.cycle.anchor_day},
                         {"anchorMonth", form.cycle.anchor_month},
                         {"calendar", std::move(calendar)}};
    view["address"] = Json{{"line1", form.address.line1},       {"line2", form.address.line2},
                           {"town", form.address.town},         {"county", form.address.county},
                           {"postcode", form.address.postcode}, {"country", form.address.country}};
    view["notes"] = form.notes;
    // Constants for the page to work with; they are not part of the client, and the parser does
    // not read them back.
    view["rules"] =
        Json{{"careOfPrefix", std::string(care_of_prefix)}, {"lastDayOfMonth", last_cycle_day_of_month}};
    return view;
}

// Checks shape only; required fields and amounts are left to client_form_error(). The id in the
// body is not read, so the caller must set form.id to update an existing client: with an empty id
// save_client() adds a new one.
ClientForm client_form_from_json(const Json& body) {
    if (!body.is_object())
        reader.fail();
    ClientForm form;
    form.name = reader.text(body, "name");
    form.default_description = reader.text(body, "defaultDescription");
    form.phone = reader.text(body, "phone");
    for (const auto& contact : reader.array(body, "contacts")) {
        if (!contact.is_object())
            reader.fail();
        form.contacts.push_back({reader.text(contact, "id"), reader.text(contact, "name"),
                                 reader.text(contact, "email"), reader.text(contact, "role")});
    }
    form.rates = amount_rows_in(body, "rates");
    form.items = amount_rows_in(body, "items");

    const Json& cycle = reader.object(body, "cycle");
    form.cycle.frequency = reader.text(cycle, "frequency");
    // Refused here because client_fields() would otherwise leave out an unknown frequency without
    // a word, and saving would then remove the stored cycle.
    if (!form.cycle.frequency.empty() && !is_frequency(form.cycle.frequency))
        reader.fail();
    // Both anchors default to 1 and are not checked against a range here; invoice_cycle() clamps
    // them when the record is built.
    form.cycle.anchor_day = reader.integer(cycle, "anchorDay", 1);
    form.cycle.anchor_month = reader.integer(cycle, "anchorMonth", 1);
    // A missing calendar and a null one both mean no reminder; anything else must be an object.
    if (auto calendar = cycle.find("calendar"); calendar != cycle.end() && !calendar->is_null()) {
        if (!calendar->is_object())
            reader.fail();
        form.cycle.calendar =
            CalendarReminder{reader.text(*calendar, "calendarId"), reader.text(*calendar, "calendarEventId"),
                             reader.text(*calendar, "calendarName")};
    }

    const Json& address = reader.object(body, "address");
    form.address.line1 = reader.text(address, "line1");
    form.address.line2 = reader.text(address, "line2");
    form.address.town = reader.text(address, "town");
    form.address.county = reader.text(address, "county");
    form.address.postcode = reader.text(address, "postcode");
    if (address.contains("country"))
        form.address.country = reader.text(address, "country");
    form.notes = reader.text(body, "notes");
    return form;
}

// Returns the first problem found, in the order name, rates, items, or nothing when the form can
// be saved. Contacts, address and cycle are not examined.
std::optional<std::string> client_form_error(const ClientForm& form) {
    if (trim(form.name).empty())
        return "Name is required";
    if (form.rates.empty())
        return "At least one rate is required";
    for (const auto& rate : form.rates) {
        if (trim(rate.description).empty())
            return "Each rate must have a description";
        auto pence = parse_pounds(rate.amount);
        // Tested before the limit, which needs a parsed value.
        if (!pence)
            return "Each rate must have a valid amount";
        // The limit itself is allowed: 1,000,000,000 pence passes, one penny more does not.
        if (!is_within_amount_limit(*pence))
            return "Each rate must be no more than " + format_money(largest_amount_in_pence);
    }
    for (const auto& item : form.items) {
        if (trim(item.description).empty())
            return "Each chargeable item must have a description";
        auto pence = parse_pounds(item.amount);
        if (!pence)
            return "Each chargeable item must have a valid amount";
        if (!is_within_amount_limit(*pence))
            return "Each chargeable item must be no more than " + format_money(largest_amount_in_pence);
    }
    return std::nullopt;
}

std::string save_client(Store& store, const ClientForm& form) {
    // Checked before the transaction opens, so a form that cannot be saved never reaches the
    // store.
    if (auto error = client_form_error(form))
        throw Failure(*error, FailureKind::invalid);
    // Read once, so a new record's createdAt and updatedAt are equal.
    Instant now = store.clock().now();
    // The connections are included because whether a calendar reminder is stored depends on them,
    // and this way they are read in the same transaction that writes the client.
    return store.write({"clients", "connections"}, [&](Transaction& transaction) {
        Json fields = client_fields(form, is_google_connected(transaction));
        if (form.id.empty()) {
            Json record = Json::object();
            record["id"] = new_uuid();
            // The form's fields hold no id, so merging them leaves the one just made.
            record.update(fields);
            record["createdAt"] = instant_value(now);
            record["updatedAt"] = instant_value(now);
            transaction.add("clients", record);
            return record["id"].get<std::string>();
        }
        // The update is given just the members to change, so one that is merely left out would
        // keep its old value. If the user clears the phone number, "phone" is missing from fields
        // and is marked here as undefined, which removes it from the record.
        for (const char* name : optional_members)
            if (!fields.contains(name))
                fields[name] = undefined_value();
        fields["updatedAt"] = instant_value(now);
        // The client may have been deleted while its form was open; saving then fails and does not
        // create it again.
        if (!transaction.update("clients", form.id, fields))
            throw Failure(std::string(no_such_client_message), FailureKind::not_found);
        return form.id;
    });
}

namespace {

// The closed years that hold the client's time or mileage, an invoice issued in them or one paid in
// them. Deleting the client would change what those years' figures were.
std::vector<std::string> closed_years_of_client(Transaction& transaction, const std::string& id) {
    FinancialYearStart start = financial_year_start(transaction);
    std::vector<std::string> held;
    for (const std::string& label : closed_year_labels(transaction)) {
        // A label that does not yield a year is passed over and blocks nothing.
        auto year = financial_year_labelled(label, start);
        if (!year)
            continue;
        // Builds the client's query for one date member. Both conditions include their bound,
        // while the end of the year is the first instant of the next, hence the minus one: an
        // entry at exactly that instant belongs to the following year.
        auto in_year = [&](const char* member) {
            Query query;
            query.where = {Condition::equals("clientId", id),
                           Condition::at_least(member, instant_value(year->from)),
                           Condition::at_most(member, instant_value(end_of_financial_year(*year) - 1))};
            return query;
        };
        // Payment is looked at apart from issue, as an invoice issued in one year and paid in the
        // next counts in both. The status must be "paid" too, so a payment date alone is not
        // enough.
        Query paid = in_year("paidAt");
        paid.where.push_back(Condition::equals("status", "paid"));
        // The first match is enough, so a year is listed once however many records it holds.
        if (transaction.count("timeEntries", in_year("date")) > 0 ||
            transaction.count("mileageEntries", in_year("date")) > 0 ||
            transaction.count("invoices", in_year("issuedAt")) > 0 || transaction.count("invoices", paid) > 0)
            held.push_back(label);
    }
    return held;
}

// Called by the preview, so that the user is refused early, and again by the deletion, because a
// year may have been closed or an entry added in between.
void check_client_deletion(Transaction& transaction, const std::string& id) {
    auto held = closed_years_of_client(transaction, id);
    if (!held.empty())
        throw Failure(closed_year_client_deletion_message(held), FailureKind::invalid);
}

} // namespace

// Gives nothing for an unknown client and throws when a closed year forbids the deletion, so a
// returned view means it was allowed at that moment. The company profile and closed years are
// opened for that check, the other stores for the client and the counts.
std::optional<Json> client_deletion_view(Store& store, const std::string& id) {
    return store.read(
        {"clients", "timeEntries", "mileageEntries", "invoices", "companyProfile", "closedYears"},
        [&id](Transaction& transaction) -> std::optional<Json> {
            auto client = transaction.get("clients", id);
            if (!client)
                return std::nullopt;
            check_client_deletion(transaction, id);
            std::int64_t time = transaction.count_where("timeEntries", "clientId", id);
            std::int64_t mileage = transaction.count_where("mileageEntries", "clientId", id);
            std::int64_t invoices = transaction.count_where("invoices", "clientId", id);
            // Kinds with no records are left out: two time entries and no invoices give just "2
            // time entries", and a client without records gives an empty list.
            Json counts = Json::array();
            if (time > 0)
                counts.push_back(counted(time, "time entry", "time entries"));
            if (mileage > 0)
                counts.push_back(counted(mileage, "mileage entry", "mileage entries"));
            if (invoices > 0)
                counts.push_back(counted(invoices, "invoice", "invoices"));
            return Json{{"name", text_member(*client, "name")},
                        {"counts", std::move(counts)},
                        {"confirmation", std::string(deletion_confirmation)}};
        });
}

void delete_client(Store& store, const std::string& id) {
    store.write({"clients", "timeEntries", "mileageEntries", "invoices", "companyProfile", "closedYears"},
                [&id](Transaction& transaction) {
                    // Both checks come before the first removal, so a refused deletion has removed
                    // nothing.
                    if (!transaction.get("clients", id))
                        throw Failure(std::string(no_such_client_message), FailureKind::not_found);
                    check_client_deletion(transaction, id);
                    // The dependent records go in the same transaction as the client, so none is
                    // left pointing at a client that no longer exists. A new kind of record with a
                    // clientId needs a line here, its store in the list above, and a count in
                    // client_deletion_view().
                    transaction.remove_where("timeEntries", "clientId", id);
                    transaction.remove_where("mileageEntries", "clientId", id);
                    transaction.remove_where("invoices", "clientId", id);
                    transaction.remove("clients", id);
                });
}

} // namespace brindle
