/*
 * Supplies the new-invoice screen and turns the entries ticked on it into a draft invoice. The
 * listing, the total and the creation go through read_unbilled_work, so they agree on what can be
 * billed: the client's entries without an invoiceId. The total and the creation also share
 * ticked_of and lines_of, but only the creation refuses when a ticked id is no longer there. Each
 * store call names its tables and does its work in one transaction. Creating sets invoiceId on the
 * entries, which takes them out of later lists.
 */
#include "core/domain/invoices.h"

#include "core/base/failure.h"
#include "core/base/text.h"
#include "core/base/uuid.h"
#include "core/domain/clients.h"
#include "core/domain/entry_status.h"
#include "core/domain/financial_year.h"
#include "core/domain/form_reader.h"
#include "core/domain/invoice_amounts.h"
#include "core/domain/invoice_lines.h"
#include "core/domain/invoice_numbering.h"
#include "core/format/calendar.h"
#include "core/format/money.h"
#include "core/store/store.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <set>

namespace brindle {

namespace {

constexpr FormReader reader("The invoice form could not be read.");
constexpr const char* day_pattern = "yyyy-MM-dd";
constexpr int days_to_pay = 30;

// The client's unbilled entries of one kind in store order (by id).
std::vector<Json> unbilled_entries(Transaction& transaction, WorkKind kind, const std::string& client_id) {
    // An entry counts as unbilled while it has no invoiceId, so whatever sets or removes that
    // member decides whether the entry can be picked again.
    Query query;
    query.where = {Condition::equals("clientId", client_id), Condition::absent("invoiceId")};
    return transaction.select(table_of(kind), query);
}

// With no client given or found, `client` is empty and so are both lists. Callers test `client` to
// tell that case from a client with nothing left to bill.
struct UnbilledWork {
    std::optional<Json> client;
    std::vector<Json> time;
    std::vector<Json> mileage;
    SettingsView settings;
};

UnbilledWork read_unbilled_work(Transaction& transaction, const std::string& client_id) {
    UnbilledWork work;
    // No id means no client is chosen yet: nothing is read and the settings keep their defaults.
    if (client_id.empty())
        return work;
    work.client = transaction.get("clients", client_id);
    work.settings = settings_view(transaction.get("settings", 1));
    if (!work.client)
        return work;
    work.time = unbilled_entries(transaction, WorkKind::time, client_id);
    work.mileage = unbilled_entries(transaction, WorkKind::mileage, client_id);
    return work;
}

// The entries whose ids are ticked, in the order given; `missing` counts the ticked ids not among them.
std::vector<Json> ticked_of(const std::vector<Json>& entries, const std::vector<std::string>& ticked,
                            std::size_t& missing) {
    // The set merges ids ticked twice, and each match is erased from it, so what is left at the
    // end was not found. Ticking t1 and "gone" against t1, t2 and t3 chooses t1 and adds 1 to
    // `missing`.
    std::set<std::string> wanted(ticked.begin(), ticked.end());
    std::vector<Json> chosen;
    for (const auto& entry : entries)
        if (wanted.erase(text_member(entry, "id")) > 0)
            chosen.push_back(entry);
    // Added rather than assigned, because callers pass the same counter for time and for mileage.
    missing += wanted.size();
    return chosen;
}

// Prices the chosen entries at the rates of this read. The total and the stored invoice both come
// through here, so they follow the same arithmetic; for a total the new line ids are dropped with
// the lines.
Json lines_of(const UnbilledWork& work, const std::vector<Json>& time, const std::vector<Json>& mileage) {
    return build_invoice_lines(time, mileage, work.client, work.settings.mileage_rate_in_pence, new_uuid);
}

// ---- The rows of the selection lists

Instant date_or_earliest(const Json& entry) {
    // An entry without a date sorts ahead of the dated ones.
    return instant_member(entry, "date").value_or(std::numeric_limits<Instant>::min());
}

std::vector<const Json*> oldest_first(const std::vector<Json>& entries) {
    // The pointers lead into the caller's vector and hold only while it lives and is not resized.
    std::vector<const Json*> sorted;
    for (const auto& entry : entries)
        sorted.push_back(&entry);
    // Stable, so entries of the same date keep their store order and rows do not swap places
    // between two reads.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Json* a, const Json* b) {
        return date_or_earliest(*a) < date_or_earliest(*b);
    });
    return sorted;
}

std::string date_detail(const Json& entry) {
    auto date = instant_member(entry, "date");
    return date ? format_date(*date, "d MMM") : std::string("No date");
}

Json work_row(WorkKind kind, const Json& entry, const UnbilledWork& work) {
    std::string detail = date_detail(entry) + " · ";
    if (kind == WorkKind::time) {
        detail += format_duration(integer_member(entry, "minutes"));
        std::size_t charges = objects_in(entry, "expenses").size();
        if (charges > 0)
            detail += " · +" + std::to_string(charges) + (charges == 1 ? " charge" : " charges");
    } else {
        detail += std::to_string(integer_member(entry, "miles")) + " mi";
    }
    Json row = Json::object();
    row["id"] = text_member(entry, "id");
    row["description"] = text_member(entry, "description");
    row["detail"] = detail;
    // The value leaves the charges out; they show only as a count in the detail. 90 minutes at
    // 4500 with one charge of 1500 read "£67.50" and "+1 charge", while the total of ticked
    // entries does include the 1500.
    row["value"] =
        format_money(work_item_value(kind, entry, work.client, work.settings.mileage_rate_in_pence));
    return row;
}

Json work_rows(WorkKind kind, const std::vector<Json>& entries, const UnbilledWork& work) {
    Json rows = Json::array();
    for (const Json* entry : oldest_first(entries))
        rows.push_back(work_row(kind, *entry, work));
    return rows;
}

// FNV-1a over the stored form of every listed entry: any change to one of them changes the key.
std::string selection_key(const std::string& client_id, const UnbilledWork& work) {
    // The settings stay out of the hash: a new mileage rate changes the values in the rows but not
    // the key. Entries are hashed in store order, so unchanged work gives the same key at each
    // read.
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](std::string_view text) {
        for (unsigned char c : text) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
        hash ^= 0xff; // a separator no UTF-8 text contains
        hash *= 1099511628211ull;
    };
    mix(client_id);
    for (const auto* list : {&work.time, &work.mileage}) {
        // Names the list ahead of its entries, so the hash also depends on which list an entry
        // stands in.
        mix(list == &work.time ? "time" : "mileage");
        for (const auto& entry : *list)
            mix(entry.dump());
    }
    // Room for 16 hexadecimal digits and the terminating zero; the format pads with zeros, so the
    // key has a fixed length.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// ---- Creating

[[noreturn]] void refuse(std::string_view message) {
    // create_invoice calls this from inside its transaction, ahead of its first write.
    throw Failure(std::string(message), FailureKind::invalid);
}

std::vector<std::string> id_list(const Json& body, const char* name) {
    std::vector<std::string> ids;
    const Json& list = reader.array(body, name);
    for (const auto& id : list) {
        // One id that is not a string fails the whole form; skipping it would silently leave a
        // ticked entry off the invoice.
        if (!id.is_string())
            reader.fail();
        ids.push_back(id.get<std::string>());
    }
    return ids;
}

} // namespace

Json new_invoice_view(Store& store, const std::string& client_id) {
    // The clock is read once, so the issued and due dates start from the same day even around
    // midnight.
    Instant now = store.clock().now();
    LocalTime today = local_time(now);
    return store.read({"clients", "invoices"}, [&](Transaction& transaction) {
        Json view = Json::object();
        view["clients"] = client_options(transaction);
        // An id that names no client becomes "", the same as no preselection.
        view["clientId"] = !client_id.empty() && transaction.get("clients", client_id) ? client_id : "";
        view["number"] = next_invoice_number(transaction);
        view["issued"] = format_date(now, day_pattern);
        // Counts calendar days, not 30 times 24 hours, so a clock change in between does not shift
        // the date. The day may run past the month's end: 15 December asks for day 45, which comes
        // out as 14 January.
        view["due"] =
            format_date(local_midnight(today.year, today.month, today.day + days_to_pay), day_pattern);
        return view;
    });
}

Json unbilled_work_view(Store& store, const std::string& client_id) {
    return store.read({"clients", "settings", "timeEntries", "mileageEntries"},
                      [&](Transaction& transaction) {
                          UnbilledWork work = read_unbilled_work(transaction, client_id);
                          Json view = Json::object();
                          // Answers "" for an unknown client, though the key below is still made
                          // from the id as asked.
                          view["clientId"] = work.client ? client_id : "";
                          view["selectionKey"] = selection_key(client_id, work);
                          view["time"] = work_rows(WorkKind::time, work.time, work);
                          view["mileage"] = work_rows(WorkKind::mileage, work.mileage, work);
                          // Null both when there is something to list and when no client is
                          // chosen: the message needs an existing client with both lists empty.
                          view["empty"] = work.client && work.time.empty() && work.mileage.empty()
                                              ? Json("No unbilled entries for this client")
                                              : Json(nullptr);
                          return view;
                      });
}

Json invoice_selection_total(Store& store, const InvoiceForm& form) {
    return store.read({"clients", "settings", "timeEntries", "mileageEntries"},
                      [&](Transaction& transaction) {
                          UnbilledWork work = read_unbilled_work(transaction, form.client_id);
                          // Only ticked_of needs this counter here: the total passes over ids that
                          // are gone, and create_invoice is where they are refused.
                          std::size_t missing = 0;
                          Json lines = lines_of(work, ticked_of(work.time, form.time_entry_ids, missing),
                                                ticked_of(work.mileage, form.mileage_entry_ids, missing));
                          return Json{{"total", format_money(invoice_total(lines))}};
                      });
}

InvoiceForm invoice_form_from_json(const Json& body) {
    // Only the shape of the body is checked here. Dates stay text and the client or number may be
    // empty, since create_invoice has a message of its own for each.
    reader.require_object(body);
    InvoiceForm form;
    form.client_id = reader.text(body, "clientId");
    form.number = reader.text(body, "number");
    form.issued = reader.text(body, "issued");
    form.due = reader.text(body, "due");
    form.notes = reader.text(body, "notes");
    form.time_entry_ids = id_list(body, "timeEntryIds");
    form.mileage_entry_ids = id_list(body, "mileageEntryIds");
    return form;
}

std::string create_invoice(Store& store, const InvoiceForm& form) {
    Instant now = store.clock().now();
    return store.write(
        {"clients", "settings", "companyProfile", "closedYears", "invoices", "timeEntries", "mileageEntries"},
        [&](Transaction& transaction) {
            // The closed-year guard needs a parsed date, so an unreadable one skips it and is
            // refused just after.
            auto issued = parse_day(form.issued);
            if (issued && is_date_in_closed_year(transaction, *issued))
                refuse(closed_year_invoice_message);
            if (!issued)
                refuse("Please enter a valid date");
            std::optional<Instant> due;
            // A blank due date is allowed and stores none; any other text must be a valid day.
            if (!trim(form.due).empty()) {
                due = parse_day(form.due);
                if (!due)
                    refuse("Please enter a valid due date");
            }
            // Read inside the write transaction, so the checks, the prices and the writes rest on
            // the same state of the entries.
            UnbilledWork work = read_unbilled_work(transaction, form.client_id);
            if (!work.client)
                refuse("Please select a client");
            // The trimmed text is both what is checked and what is stored.
            std::string number = trim(form.number);
            if (number.empty())
                refuse("Invoice number is required");
            if (form.time_entry_ids.empty() && form.mileage_entry_ids.empty())
                refuse("Select at least one entry");

            // Another window or device may have billed, deleted or moved a ticked entry
            // since the lists were shown: billing it again would put it on two invoices.
            std::size_t missing = 0;
            std::vector<Json> time = ticked_of(work.time, form.time_entry_ids, missing);
            std::vector<Json> mileage = ticked_of(work.mileage, form.mileage_entry_ids, missing);
            if (missing > 0)
                refuse(entries_changed_message);

            Json invoice = Json::object();
            invoice["id"] = new_uuid();
            invoice["clientId"] = form.client_id;
            invoice["number"] = number;
            invoice["status"] = "draft";
            invoice["issuedAt"] = instant_value(*issued);
            if (due)
                invoice["dueAt"] = instant_value(*due);
            // The lines hold the rates found now, so a later change of rates leaves this invoice's
            // total alone.
            invoice["lineItems"] = lines_of(work, time, mileage);
            set_optional_text(invoice, "notes", form.notes);
            invoice["createdAt"] = instant_value(now);
            invoice["updatedAt"] = instant_value(now);
            // The invoice and the entry updates after it stand or fall together: when a later put
            // fails, the invoice is not kept either.
            transaction.add("invoices", invoice);

            // Each entry as read in this transaction with its invoiceId set: nothing else of it
            // changes, and it is not read a second time.
            const std::string id = invoice["id"].get<std::string>();
            for (auto& entry : time) {
                entry["invoiceId"] = id;
                transaction.put("timeEntries", entry);
            }
            for (auto& entry : mileage) {
                entry["invoiceId"] = id;
                transaction.put("mileageEntries", entry);
            }
            return id;
        });
}

} // namespace brindle
