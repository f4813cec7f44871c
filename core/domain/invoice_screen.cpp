/*
 * Turns one stored invoice into the JSON the invoice screen shows, with dates, money and messages
 * already put into words. A single read transaction fetches the invoice, its client and the dates
 * of its billed entries; small helpers then build each part from those records and write nothing
 * back. Line items are first put in order by a function that is also open to other views, so they
 * can show the same sequence. Which actions are offered comes from the lifecycle's status rules,
 * not from rules kept here.
 */
#include "core/domain/invoice_screen.h"

#include "core/domain/connection.h"
#include "core/domain/financial_year.h"
#include "core/domain/invoice_amounts.h"
#include "core/domain/invoice_lifecycle.h"
#include "core/domain/invoice_status.h"
#include "core/format/calendar.h"
#include "core/format/money.h"
#include "core/store/record_members.h"
#include "core/store/store.h"

#include <algorithm>

namespace brindle {

namespace {

constexpr const char* long_day = "d MMMM yyyy";
constexpr const char* short_day = "d MMM yyyy";

// Overdue is tested first because an overdue invoice still has the status "sent" and would
// otherwise get the ordinary sent text. A status not listed here gives an empty text.
std::string help_text(const Json& invoice, bool overdue) {
    if (overdue)
        return "Overdue — payment not received by due date. Mark as paid or void.";
    std::string status = text_member(invoice, "status");
    if (status == "draft")
        return "Draft — print or send when ready, or delete if no longer needed.";
    if (status == "printed")
        return "Printed — mark as sent once delivered to the client, or void to cancel.";
    if (status == "sent")
        return "Sent — mark as paid when payment arrives, or void to cancel.";
    if (status == "paid")
        return "Paid — no further action needed. Void if payment needs reversing.";
    if (status == "void")
        return "Voided — entries have been returned to unbilled.";
    return "";
}

// One row for each date the invoice has, in this fixed order. A missing date drops its row, so an
// invoice not yet sent shows no "Sent" row.
Json date_rows(const Json& invoice) {
    Json rows = Json::array();
    for (auto [label, member] : {std::pair{"Issued", "issuedAt"}, std::pair{"Due", "dueAt"},
                                 std::pair{"Sent", "sentAt"}, std::pair{"Paid", "paidAt"}}) {
        if (auto date = instant_member(invoice, member))
            rows.push_back(Json{{"label", label}, {"value", format_date(*date, long_day)}});
    }
    return rows;
}

// The addresses of one recipient group, joined; empty when the group is missing or empty.
std::string addresses(const Json& element, std::string_view group) {
    auto list = element.find(group);
    if (list == element.end() || !list->is_array())
        return {};
    std::string joined;
    for (const Json& address : *list) {
        // The type test must come first, as reading a non-string as text would throw. For example,
        // ["a", "", 5, "b"] gives "a, b".
        if (!address.is_string() || address.get<std::string>().empty())
            continue;
        if (!joined.empty())
            joined += ", ";
        joined += address.get<std::string>();
    }
    return joined;
}

// Without a time the row still appears, with the word "Sent" in place of the date.
Json email_element(std::optional<Instant> sent, Json groups) {
    return Json{{"time", sent ? format_date(*sent, "d MMMM yyyy 'at' HH:mm") : "Sent"},
                {"groups", std::move(groups)}};
}

// The e-mails in stored order; an older record's single recipient stands for one when there is no log.
Json email_history(const Json& invoice) {
    Json history = Json::array();
    for (const Json* element : objects_in(invoice, "emailLog")) {
        Json groups = Json::array();
        for (auto [label, group] :
             {std::pair{"To:", "to"}, std::pair{"Cc:", "cc"}, std::pair{"Bcc:", "bcc"}}) {
            std::string joined = addresses(*element, group);
            // Empty groups are left out, but an e-mail with no addresses at all still gets its row
            // in the history.
            if (!joined.empty())
                groups.push_back(Json{{"label", label}, {"addresses", joined}});
        }
        history.push_back(email_element(instant_member(*element, "sentAt"), std::move(groups)));
    }
    // Tested on the rows built, not on the log member, so an empty log also falls back to the
    // single recipient. Once the log has an entry, `emailedTo` is ignored.
    if (history.empty() && is_set(invoice, "emailedTo")) {
        Json groups = Json::array({Json{{"label", "To:"}, {"addresses", text_member(invoice, "emailedTo")}}});
        history.push_back(email_element(instant_member(invoice, "emailedAt"), std::move(groups)));
    }
    return history;
}

// How the amount came about, chosen by line type. A mileage rate is shown as plain pence: quantity
// 12 at rate 45 reads "12 mi × 45p/mi". Types other than time and mileage, expenses among them,
// read "Flat fee" without their quantity or rate.
std::string line_detail(const Json& line) {
    std::string type = text_member(line, "type");
    std::int64_t quantity = integer_member(line, "quantity");
    std::int64_t rate = integer_member(line, "unitRateInPence");
    if (type == "time")
        return format_duration(quantity) + " × " + format_money(rate) + "/hr";
    if (type == "mileage")
        return std::to_string(quantity) + " mi × " + std::to_string(rate) + "p/mi";
    return "Flat fee";
}

Json item_rows(const Json& invoice, const std::map<std::string, Instant>& entry_dates) {
    Json rows = Json::array();
    // The order follows the fallback date even though that date is not shown, so a row with an
    // empty date can stand between dated ones.
    for (const DatedLine& dated : ordered_invoice_lines(invoice, entry_dates)) {
        // The screen shows a line's own date only; the document shows the fallback too.
        rows.push_back(Json{{"date", dated.own_date ? format_date(*dated.own_date, short_day) : ""},
                            {"description", text_member(*dated.line, "description")},
                            {"detail", line_detail(*dated.line)},
                            {"amount", format_money(line_amount(*dated.line))}});
    }
    return rows;
}

// The client's contacts that have an e-mail, in contact order: the rows of the send sheet.
Json email_contacts(const std::optional<Json>& client) {
    Json contacts = Json::array();
    // An invoice whose client is missing offers no contacts, as an empty array rather than null.
    if (!client)
        return contacts;
    for (const Json* contact : objects_in(*client, "contacts")) {
        std::string email = text_member(*contact, "email");
        if (email.empty())
            continue;
        contacts.push_back(Json{{"name", text_member(*contact, "name")},
                                {"email", email},
                                {"role", text_member(*contact, "role")}});
    }
    return contacts;
}

// The wording depends on how far the invoice has gone. Statuses other than paid and sent share the
// last text.
std::string void_confirmation(const std::string& status) {
    if (status == "paid")
        return "This invoice is marked as paid. Voiding will not reverse any payment recorded elsewhere. "
               "Continue?";
    if (status == "sent")
        return "This invoice may already have been sent to your client. Void it anyway? Entries will be "
               "returned to unbilled.";
    return "Void this invoice? Entries will be returned to unbilled.";
}

// The action bar: the moves the table allows from this status, in the bar's order.
Json action_names(const std::string& status) {
    // Prints and e-mails are not part of this bar; whether e-mailing is possible is reported
    // separately as `canEmail`. A draft gives markSent and delete, a sent invoice markPaid and
    // void, and a void one an empty array.
    Json actions = Json::array();
    for (auto [action, name] :
         {std::pair{InvoiceAction::mark_sent, "markSent"}, std::pair{InvoiceAction::mark_paid, "markPaid"},
          std::pair{InvoiceAction::remove, "delete"}, std::pair{InvoiceAction::void_invoice, "void"}}) {
        if (is_invoice_action_allowed(status, action))
            actions.push_back(name);
    }
    return actions;
}

} // namespace

std::vector<DatedLine> ordered_invoice_lines(const Json& invoice,
                                             const std::map<std::string, Instant>& entry_dates) {
    std::vector<DatedLine> lines;
    for (const Json* line : objects_in(invoice, "lineItems")) {
        // The result points into `invoice` and copies no line, so the invoice must outlive the
        // returned list and must not be changed while it is in use.
        DatedLine dated{line, instant_member(*line, "date"), std::nullopt};
        dated.shown_date = dated.own_date;
        if (!dated.shown_date) {
            auto ids = line->find("entryIds");
            // The order of these tests matters: `front` may not be called on an empty array, and
            // reading a non-string as text would throw. Only the first id is looked at, even when
            // the line bills several entries.
            if (ids != line->end() && ids->is_array() && !ids->empty() && ids->front().is_string()) {
                // An id missing from the map leaves the line undated, which sorts it to the top.
                auto found = entry_dates.find(ids->front().get<std::string>());
                if (found != entry_dates.end())
                    dated.shown_date = found->second;
            }
        }
        lines.push_back(dated);
    }
    // Undated lines first: an empty optional orders before any value.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const DatedLine& a, const DatedLine& b) { return a.shown_date < b.shown_date; });
    return lines;
}

std::map<std::string, Instant> billed_entry_dates(Transaction& transaction, const std::string& invoice_id) {
    std::map<std::string, Instant> dates;
    // Time entries are read first and `emplace` keeps what is already there, so if a time and a
    // mileage entry share an id, the time entry's date wins.
    for (std::string_view table : {"timeEntries", "mileageEntries"}) {
        for (const Json& entry : transaction.where(table, "invoiceId", invoice_id)) {
            // Entries without a valid date are left out of the map, so a lookup finds either a
            // real date or nothing.
            if (auto date = instant_member(entry, "date"))
                dates.emplace(text_member(entry, "id"), *date);
        }
    }
    return dates;
}

Json address_lines(const Json& owner, Country country) {
    Json lines = Json::array();
    const Json* address = object_member(owner, "address");
    // An owner without an address gives an empty array, so callers need no null check.
    if (!address)
        return lines;
    std::vector<const char*> members = {"line1", "line2", "town", "county", "postcode"};
    // Added at the end, so the country is the last line of the address.
    if (country == Country::include)
        members.push_back("country");
    for (const char* member : members) {
        std::string text = text_member(*address, member);
        if (!text.empty())
            lines.push_back(text);
    }
    return lines;
}

std::optional<Json> invoice_screen_view(Store& store, const std::string& id) {
    // The time is read once and used for the overdue test, the badge and `today`, so they cannot
    // disagree if the screen is built around midnight or at the due time.
    Instant now = store.clock().now();
    // The tables are named before the read starts, including those needed by the functions called
    // inside. A helper that begins to read another table needs that table added here.
    return store.read(
        {"invoices", "clients", "timeEntries", "mileageEntries", "connections", "companyProfile",
         "closedYears"},
        [&](Transaction& transaction) -> std::optional<Json> {
            auto invoice = transaction.get("invoices", id);
            if (!invoice)
                return std::nullopt;
            std::string status = text_member(*invoice, "status");
            bool overdue = is_invoice_overdue(*invoice, now);
            StatusBadge badge = invoice_badge(*invoice, now, true);

            std::optional<Json> client;
            // The client is looked up only when the invoice names one, and may still not be found.
            // In both cases the name below becomes a dash and the address stays empty.
            if (std::string client_id = text_member(*invoice, "clientId"); !client_id.empty())
                client = transaction.get("clients", client_id);
            std::string client_name = client ? text_member(*client, "name") : "";

            Json view = Json::object();
            view["id"] = id;
            view["number"] = text_member(*invoice, "number");
            view["status"] = status;
            view["badge"] = Json{{"label", badge.label}, {"status", badge.status}};
            view["help"] = help_text(*invoice, overdue);
            // A client found without a name also shows the dash, but keeps its address lines.
            view["billTo"] =
                Json{{"name", client_name.empty() ? "—" : client_name},
                     {"lines", client ? address_lines(*client, Country::include) : Json::array()}};
            view["dates"] = date_rows(*invoice);
            view["emailHistory"] = email_history(*invoice);
            view["items"] = item_rows(*invoice, billed_entry_dates(transaction, id));
            // An invoice without `lineItems` is totalled as an empty list instead of failing.
            view["total"] = format_money(invoice_total(invoice->value("lineItems", Json::array())));
            std::string notes = text_member(*invoice, "notes");
            // Null stands for "nothing to show" here and in the optional texts below, so the
            // screen need not tell an empty string from a missing one.
            view["notes"] = notes.empty() ? Json(nullptr) : Json(notes);
            view["overdue"] = overdue ? Json("Overdue — payment not received by due date") : Json(nullptr);
            view["actions"] = action_names(status);
            auto paid = instant_member(*invoice, "paidAt");
            // A paid invoice without a stored day still gets its note: "Paid ✓" instead of, say,
            // "Paid 3 Apr 2026 ✓".
            view["paidNote"] = status == "paid"
                                   ? Json("Paid " + (paid ? format_date(*paid, short_day) + " " : "") + "✓")
                                   : Json(nullptr);
            view["voidNote"] = status == "void" ? Json("This invoice has been voided") : Json(nullptr);
            view["canEmail"] = is_invoice_action_allowed(status, InvoiceAction::email);
            view["googleConnected"] = is_google_connected(transaction);
            view["emailContacts"] = email_contacts(client);
            // The confirmation texts are filled in whatever the status; `actions` decides whether
            // their buttons appear.
            view["voidConfirmation"] = void_confirmation(status);
            // `actions` looks at the status alone, so it can offer a void that is refused for
            // another reason. The reason is sent along here, so the screen can give it before the
            // user tries.
            auto refusal = void_refusal(transaction, *invoice);
            view["voidRefusal"] = refusal ? Json(*refusal) : Json(nullptr);
            view["deleteConfirmation"] = "Delete this draft? This cannot be undone.";
            // Comes from the same `now` as the rest, in the "yyyy-MM-dd" form that the mark-sent
            // and mark-paid moves take for their dates.
            view["today"] = format_date(now, "yyyy-MM-dd");
            return view;
        });
}

} // namespace brindle
