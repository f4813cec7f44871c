/*
 * Turns stored time and mileage records into the entry form a page shows, and turns the submitted
 * form back into records. Opening runs in a read transaction: the record becomes an EntryForm, and
 * form_view() wraps it with the settings, the billed notice and the client choices. Saving runs in
 * one write transaction and in a fixed order: look up the stored entry, guard_change(),
 * check_form(), entry_fields(), then add or update. Deleting shares the lookup and the guard.
 * Inside a transaction the code reads just the tables named when it was opened, so a helper that
 * needs another table needs it added to its callers' lists.
 */
#include "core/domain/entries.h"

#include "core/base/failure.h"
#include "core/base/text.h"
#include "core/base/uuid.h"
#include "core/domain/clients.h"
#include "core/domain/amount_limits.h"
#include "core/domain/financial_year.h"
#include "core/domain/form_reader.h"
#include "core/format/calendar.h"
#include "core/format/money.h"
#include "core/store/store.h"

#include <algorithm>

namespace brindle {

namespace {

constexpr FormReader reader("The entry form could not be read.");
// The page sends a displayed date back unchanged, so this pattern has to stay one that parse_day()
// accepts; otherwise an entry that was merely opened could not be saved.
constexpr const char* day_pattern = "yyyy-MM-dd";

// ---- Reading stored records

bool is_billed(const Json& entry) {
    // The member being present is not enough: an invoiceId that is null, empty or undefined leaves
    // the entry unbilled and open to changes.
    return is_set(entry, "invoiceId");
}

// Whether the entry's stored date, when it has one, is in a closed year: a closed year's entries can
// be neither moved out of it nor deleted, whatever date the request carries.
bool is_stored_date_closed(Transaction& transaction, const Json& entry) {
    // An entry whose date is absent or invalid yields nothing here and counts as not closed, which
    // lets an undated entry be opened, given a date and saved.
    auto date = instant_member(entry, "date");
    return date && is_date_in_closed_year(transaction, *date);
}

// Used twice: as the starting description of a new mileage entry and as the mileageDescription
// member of every form view. A rate of 52 gives "Mileage at 52p per mile".
std::string mileage_description(const SettingsView& settings) {
    return "Mileage at " + std::to_string(settings.mileage_rate_in_pence) + "p per mile";
}

// A default description of blanks counts as none, so a client named Acme without one gives "Care
// of Acme". The default is returned untrimmed; check_form() trims whatever is finally submitted.
std::string new_entry_description(const Json& client) {
    std::string description = text_member(client, "defaultDescription");
    if (!trim(description).empty())
        return description;
    return std::string(care_of_prefix) + text_member(client, "name");
}

// Every client by name, with what the form offers for it.
Json client_choices(Transaction& transaction) {
    // The order is that of the stored text, in which capitals come before small letters: Acme,
    // Nil, beta.
    Json clients = Json::array();
    for (const auto& client : transaction.ordered("clients", "name", Order::ascending)) {
        // The label is for display, the id is what comes back as rateId. A rate of 6500 pence
        // called Standard is labelled "Standard — £65.00/hr".
        Json rates = Json::array();
        for (const Json* rate : objects_in(client, "hourlyRates"))
            rates.push_back(Json{{"id", text_member(*rate, "id")},
                                 {"label", text_member(*rate, "description") + " — " +
                                               format_money(integer_member(*rate, "rateInPence")) + "/hr"}});
        // These ids are the ones the form returns in its ticked list and charges() looks up again
        // when saving.
        Json items = Json::array();
        for (const Json* item : objects_in(client, "chargeableItems"))
            items.push_back(Json{{"id", text_member(*item, "id")},
                                 {"description", text_member(*item, "description")},
                                 {"amount", format_money(integer_member(*item, "amountInPence"))}});
        Json choice = Json::object();
        choice["id"] = text_member(client, "id");
        choice["name"] = text_member(client, "name");
        choice["newEntryDescription"] = new_entry_description(client);
        choice["rates"] = std::move(rates);
        choice["items"] = std::move(items);
        clients.push_back(std::move(choice));
    }
    return clients;
}

// The first of the client's rates with the entry's amount, else the client's first rate.
std::string rate_id_of(const Json& entry, const std::optional<Json>& client) {
    // The client is absent when the entry names none or names one that has since been deleted; the
    // form then opens with no rate chosen.
    if (!client)
        return {};
    auto rates = objects_in(*client, "hourlyRates");
    if (rates.empty())
        return {};
    // The record holds the amount and not the rate's id, so the id has to be found by comparing
    // pence. With rates of 6500 and 9000, a stored 9000 selects the second, while a stored 7000
    // matches neither and falls through to the first. Saving that form then stores 6500.
    if (auto pence = optional_integer_member(entry, "rateInPence")) {
        for (const Json* rate : rates)
            if (optional_integer_member(*rate, "rateInPence") == pence)
                return text_member(*rate, "id");
    }
    return text_member(*rates.front(), "id");
}

// Fills the form with texts, as if the user had typed them. A mileage entry returns early, so its
// hours, minutes, rate and ticks stay empty.
EntryForm form_of(WorkKind kind, const Json& entry, const std::optional<Json>& client) {
    EntryForm form;
    // An entry without a valid date (only from imported files) opens with the date empty.
    if (auto date = instant_member(entry, "date"))
        form.date = format_date(*date, day_pattern);
    form.client_id = text_member(entry, "clientId");
    form.description = text_member(entry, "description");
    form.notes = text_member(entry, "notes");
    if (kind == WorkKind::mileage) {
        form.miles = std::to_string(integer_member(entry, "miles"));
        return form;
    }
    // Splits the total so that check_form() can rebuild it: 135 minutes become "2" and "15", and 2
    // * 60 + 15 is 135 again.
    std::int64_t minutes = integer_member(entry, "minutes");
    form.hours = std::to_string(minutes / 60);
    form.minutes = std::to_string(minutes % 60);
    form.rate_id = rate_id_of(entry, client);
    // Ids are taken from the entry's own copies, so one may name an item the client no longer has.
    // It does no harm in the form, because charges() drops it on saving.
    for (const Json* expense : objects_in(entry, "expenses"))
        form.ticked.push_back(text_member(*expense, "itemId"));
    return form;
}

// The keys must match those entry_form_from_json() reads, since the page sends this object back as
// its form state.
Json form_json(const EntryForm& form) {
    Json view = Json::object();
    view["date"] = form.date;
    view["clientId"] = form.client_id;
    view["rateId"] = form.rate_id;
    view["description"] = form.description;
    view["hours"] = form.hours;
    view["minutes"] = form.minutes;
    view["miles"] = form.miles;
    view["ticked"] = form.ticked;
    view["notes"] = form.notes;
    return view;
}

// Answers JSON null for an unbilled entry. The caller's transaction must include the invoices
// table, which is read when the detailed status is switched on.
Json billed_notice(Transaction& transaction, const Json& entry, const SettingsView& settings) {
    if (!is_billed(entry))
        return nullptr;
    std::string invoice_id = text_member(entry, "invoiceId");
    std::string notice(billed_entry_message);
    if (settings.detailed_entry_status) {
        auto invoice = transaction.get("invoices", invoice_id);
        // A missing invoice and one without a status both leave the general message in place, so
        // the notice never shows an empty status.
        std::string status = invoice ? text_member(*invoice, "status") : "";
        if (!status.empty())
            notice = "This entry is on a " + status + " invoice and cannot be edited.";
    }
    return Json{{"notice", notice}, {"invoiceId", invoice_id}};
}

enum class Opening { new_entry, existing_entry };

// The billed notice and the clients are taken by value so that they can be moved into the view
// without copying the whole client list.
Json form_view(WorkKind kind, Opening opening, const std::string& id, const EntryForm& form,
               const SettingsView& settings, Json billed, Json clients) {
    bool time = kind == WorkKind::time;
    Json view = Json::object();
    view["kind"] = kind_name(kind);
    view["id"] = id;
    if (opening == Opening::new_entry) {
        view["title"] = time ? "Log Time" : "Log Mileage";
        view["saveLabel"] = view["title"];
    } else {
        view["title"] = time ? "Edit Time Entry" : "Edit Mileage Entry";
        view["saveLabel"] = "Save Changes";
    }
    view["form"] = form_json(form);
    view["mileageDescription"] = mileage_description(settings);
    view["billed"] = std::move(billed);
    view["clients"] = std::move(clients);
    return view;
}

// ---- Checking

[[noreturn]] void refuse(std::string_view message) {
    // Because this function is marked as not returning, the checks below can dereference a date or
    // a client straight after the line that refuses a missing one.
    throw Failure(std::string(message), FailureKind::invalid);
}

// Runs before the guards, so an unknown id fails as not_found whatever date came with the request.
Json existing_entry(Transaction& transaction, std::string_view table, const std::string& id) {
    auto entry = transaction.get(table, id);
    if (!entry)
        throw Failure("There is no such entry.", FailureKind::not_found);
    return std::move(*entry);
}

// The guards every change of an entry passes first: neither the date it is given nor the date it has
// may be in a closed year, and an entry on an invoice stays as it is.
void guard_change(Transaction& transaction, const std::optional<Json>& existing, std::string_view date) {
    // A date that cannot be parsed passes this guard. On saving, check_form() refuses it next; on
    // deleting, the stored date alone then decides. The closed year is tested before the invoice,
    // so an entry caught by both gets the closed-year message.
    auto day = parse_day(date);
    if ((day && is_date_in_closed_year(transaction, *day)) ||
        (existing && is_stored_date_closed(transaction, *existing)))
        refuse(closed_year_entry_message);
    if (existing && is_billed(*existing))
        refuse(billed_entry_message);
}

// What the checks of a form establish, for building the record.
struct CheckedEntry {
    Instant day = 0;
    // The record as read in the current transaction; the rate and the charges are taken from it.
    Json client;
    std::string description;
    std::int64_t amount = 0; // minutes or miles
};

// The checks after the guards, in the screen's order; the first that fails is refused.
CheckedEntry check_form(Transaction& transaction, WorkKind kind, const EntryForm& form) {
    CheckedEntry checked;
    auto day = parse_day(form.date);
    if (!day)
        refuse("Please enter a valid date");
    checked.day = *day;
    // An empty id skips the lookup, and a client that no longer exists leads to the same message
    // as none chosen.
    std::optional<Json> client;
    if (!form.client_id.empty())
        client = transaction.get("clients", form.client_id);
    if (!client)
        refuse("Please select a client");
    checked.client = std::move(*client);
    checked.description = trim(form.description);
    if (checked.description.empty())
        refuse("Description is required");
    if (kind == WorkKind::time) {
        // Limits apply to the total and not to the two fields, so "1" and "75" make 135 minutes,
        // and "-1" and "90" make 30. Fractions are cut off per field: "1.9" hours count as 60
        // minutes.
        checked.amount = parse_whole_number(form.hours) * 60 + parse_whole_number(form.minutes);
        if (checked.amount <= 0)
            refuse("Please enter a duration");
        // The bound itself is allowed: 10,000 hours are 600,000 minutes, so "9999" and "60" pass
        // while "10000" and "1" are refused.
        if (checked.amount > largest_entry_hours * 60)
            refuse(duration_limit_message);
    } else {
        checked.amount = parse_whole_number(form.miles);
        if (checked.amount <= 0)
            refuse("Please enter miles");
        if (checked.amount > largest_entry_miles)
            refuse(miles_limit_message);
    }
    return checked;
}

// ---- Building the record

// The chosen client's rate with id `rate_id`, else its first rate; nothing when it has none.
const Json* chosen_rate(const Json& client, const std::string& rate_id) {
    // The pointer returned points into the client, which must outlive it. An id from another
    // client is not an error: with r-wkd left over from Acme, a client whose first rate is b-day
    // gets b-day.
    auto rates = objects_in(client, "hourlyRates");
    if (rates.empty())
        return nullptr;
    for (const Json* rate : rates)
        if (text_member(*rate, "id") == rate_id)
            return rate;
    return rates.front();
}

// Copies of the client's current items whose ids are ticked, in the client's order.
Json charges(const Json& client, const std::vector<std::string>& ticked) {
    // Walks the client's items rather than the ticked ids, so foreign ids vanish and an id ticked
    // twice is charged once. Ticking i-train, b-print and i-park for Acme stores Parking, then
    // Train.
    Json expenses = Json::array();
    for (const Json* item : objects_in(client, "chargeableItems")) {
        std::string id = text_member(*item, "id");
        if (std::find(ticked.begin(), ticked.end(), id) == ticked.end())
            continue;
        // Description and amount are copied along with the id, so a later price change at the
        // client leaves the entry alone until it is saved again.
        expenses.push_back(Json{{"itemId", id},
                                {"description", text_member(*item, "description")},
                                {"amountInPence", integer_member(*item, "amountInPence")}});
    }
    return expenses;
}

// Members an update removes when the form leaves them empty.
const std::vector<const char*>& optional_members(WorkKind kind) {
    // Must list each member that entry_fields() may leave out for the kind. One missing from the
    // list would keep its old value after the user had emptied it.
    static const std::vector<const char*> time = {"rateInPence", "expenses", "notes"};
    static const std::vector<const char*> mileage = {"notes"};
    return kind == WorkKind::time ? time : mileage;
}

// The members the form writes, in the record's order. The rate and the charges are copied from the
// client as it is now.
Json entry_fields(WorkKind kind, const CheckedEntry& checked, const EntryForm& form) {
    Json fields = Json::object();
    fields["clientId"] = form.client_id;
    fields["date"] = instant_value(checked.day);
    if (kind == WorkKind::time) {
        fields["minutes"] = checked.amount;
        fields["description"] = checked.description;
        // Without any rates the member is left out rather than stored as zero; an update then
        // removes the old amount.
        if (const Json* rate = chosen_rate(checked.client, form.rate_id))
            fields["rateInPence"] = integer_member(*rate, "rateInPence");
        Json expenses = charges(checked.client, form.ticked);
        if (!expenses.empty())
            fields["expenses"] = std::move(expenses);
    } else {
        fields["miles"] = checked.amount;
        fields["description"] = checked.description;
    }
    // Blank notes are left out, and others are stored trimmed.
    set_optional_text(fields, "notes", form.notes);
    return fields;
}

} // namespace

std::optional<WorkKind> work_kind_named(std::string_view name) {
    if (name == "time")
        return WorkKind::time;
    if (name == "mileage")
        return WorkKind::mileage;
    return std::nullopt;
}

Json new_entry_view(Store& store, WorkKind kind, std::string_view date) {
    EntryForm form;
    // A valid date is passed on as it was given; anything else is replaced by the store clock's
    // day.
    form.date = parse_day(date) ? std::string(date) : format_date(store.clock().now(), day_pattern);
    return store.read({"clients", "settings"}, [&](Transaction& transaction) {
        // Settings are a single record with id 1. Before it exists settings_view() supplies
        // defaults, such as 45p per mile.
        SettingsView settings = settings_view(transaction.get("settings", 1));
        if (kind == WorkKind::mileage)
            form.description = mileage_description(settings);
        return form_view(kind, Opening::new_entry, "", form, settings, nullptr, client_choices(transaction));
    });
}

std::optional<Json> entry_view(Store& store, WorkKind kind, const std::string& id) {
    // All four tables are read in one transaction, so the entry, its invoice and the clients
    // offered belong to the same state of the store.
    return store.read({"clients", "settings", "invoices", table_of(kind)},
                      [&](Transaction& transaction) -> std::optional<Json> {
                          auto entry = transaction.get(table_of(kind), id);
                          if (!entry)
                              return std::nullopt;
                          std::string client_id = text_member(*entry, "clientId");
                          std::optional<Json> client;
                          if (!client_id.empty())
                              client = transaction.get("clients", client_id);
                          SettingsView settings = settings_view(transaction.get("settings", 1));
                          return form_view(kind, Opening::existing_entry, id, form_of(kind, *entry, client),
                                           settings, billed_notice(transaction, *entry, settings),
                                           client_choices(transaction));
                      });
}

EntryForm entry_form_from_json(const Json& body) {
    if (!body.is_object())
        reader.fail();
    EntryForm form;
    form.date = reader.text(body, "date");
    form.client_id = reader.text(body, "clientId");
    form.rate_id = reader.text(body, "rateId");
    form.description = reader.text(body, "description");
    // Number inputs may arrive as JSON numbers as well as strings, so 1.5 becomes "1.5". Nothing
    // is rounded or refused until the form is saved.
    form.hours = reader.number_text(body, "hours");
    form.minutes = reader.number_text(body, "minutes");
    form.miles = reader.number_text(body, "miles");
    // An absent list and a null one both mean nothing ticked; any other value that is not an array
    // of strings fails.
    if (auto ticked = body.find("ticked"); ticked != body.end() && !ticked->is_null()) {
        if (!ticked->is_array())
            reader.fail();
        for (const auto& id : *ticked) {
            if (!id.is_string())
                reader.fail();
            form.ticked.push_back(id.get<std::string>());
        }
    }
    form.notes = reader.text(body, "notes");
    return form;
}

std::string save_entry(Store& store, WorkKind kind, const std::string& id, const EntryForm& form) {
    std::string_view table = table_of(kind);
    // Read once, so a new record gets identical createdAt and updatedAt.
    Instant now = store.clock().now();
    // companyProfile and closedYears are listed for the closed-year guard, which works out the
    // financial year of a date.
    return store.write({"clients", "companyProfile", "closedYears", table}, [&](Transaction& transaction) {
        std::optional<Json> existing;
        if (!id.empty())
            existing = existing_entry(transaction, table, id);
        // Has to precede check_form(): a form with a closed date and no client is answered with
        // the closed-year message.
        guard_change(transaction, existing, form.date);
        Json fields = entry_fields(kind, check_form(transaction, kind, form), form);

        if (!existing) {
            Json record = Json::object();
            record["id"] = new_uuid();
            record.update(fields);
            record["createdAt"] = instant_value(now);
            record["updatedAt"] = instant_value(now);
            transaction.add(table, record);
            return record["id"].get<std::string>();
        }
        // An update merges into the stored record, so leaving a member out would keep its old
        // value. Marking it undefined makes the store remove it.
        for (const char* name : optional_members(kind))
            if (!fields.contains(name))
                fields[name] = undefined_value();
        fields["updatedAt"] = instant_value(now);
        transaction.update(table, id, fields);
        return id;
    });
}

void delete_entry(Store& store, WorkKind kind, const std::string& id, std::string_view date, Deletion mode) {
    std::string_view table = table_of(kind);
    // Both modes run the same lookup and guard, so a check gives the very refusal that the
    // deletion would give at that moment.
    auto run = [&](Transaction& transaction) {
        guard_change(transaction, existing_entry(transaction, table, id), date);
        if (mode == Deletion::remove)
            transaction.remove(table, id);
    };
    // Checking changes nothing, so a read transaction is enough.
    if (mode == Deletion::check_only)
        return store.read({"companyProfile", "closedYears", table}, run);
    store.write({"companyProfile", "closedYears", table}, run);
}

} // namespace brindle
