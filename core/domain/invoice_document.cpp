/*
 * Turns a stored invoice into a JSON view whose dates, quantities and money are already formatted
 * as text. The invoice, its client, the company profile and the dates of the billed entries are
 * read in a single store transaction, so they belong to the same state of the data. Each line
 * becomes a row of text, and the profile supplies the logo, terms, payment block and sign-off.
 * Optional parts without content are null.
 */
#include "core/domain/invoice_document.h"

#include "core/domain/company_profile.h"
#include "core/domain/invoice_amounts.h"
#include "core/domain/invoice_screen.h"
#include "core/format/calendar.h"
#include "core/format/money.h"
#include "core/store/record_members.h"
#include "core/store/store.h"

namespace brindle {

namespace {

constexpr const char* long_day = "d MMMM yyyy";

// Used for the optional texts, so a reader of the view has only null to test for. Number, status
// and names in billTo do not pass through here and stay strings even when empty.
Json text_or_null(const std::string& text) {
    return text.empty() ? Json(nullptr) : Json(text);
}

Json item_row(const DatedLine& dated) {
    const Json& line = *dated.line;
    std::string type = text_member(line, "type");
    std::int64_t quantity = integer_member(line, "quantity");
    std::int64_t rate = integer_member(line, "unitRateInPence");
    // The dashes remain for a line that is neither time nor mileage. Its amount is still quantity
    // × rate, so the row shows a value without its factors.
    std::string shown_quantity = "—";
    std::string shown_rate = "—";
    // The quantity of a time line is in minutes and its rate is per hour: 90 at 6000 pence is
    // worth 90 ÷ 60 × 6000 = 9000 pence.
    if (type == "time") {
        shown_quantity = format_duration(quantity);
        shown_rate = format_money(rate) + "/hr";
    } else if (type == "mileage") {
        // Mileage rates are shown as whole pence, not as money: 12 miles at 45 read "12 mi" and
        // "45p/mi", and are worth 540 pence.
        shown_quantity = std::to_string(quantity) + " mi";
        shown_rate = std::to_string(rate) + "p/mi";
    }
    return Json{{"date", dated.shown_date ? format_date(*dated.shown_date, "d MMM") : "—"},
                {"description", text_member(line, "description")},
                {"quantity", shown_quantity},
                {"rate", shown_rate},
                {"amount", format_money(line_amount(line))}};
}

// The payment and contact block: only when the profile has banking or a name.
Json payment_block(const Json& profile) {
    const Json* banking = object_member(profile, "banking");
    std::string name = text_member(profile, "name");
    // An email or address alone is not enough to produce the block; the caller then gets JSON
    // null.
    if (!banking && name.empty())
        return nullptr;
    Json block = Json::object();
    // With a name but no banking details the key is still present, holding null, so the block
    // keeps the same members in both cases.
    block["banking"] = banking ? Json{{"bankName", text_member(*banking, "bankName")},
                                      {"sortCode", text_member(*banking, "sortCode")},
                                      {"accountNumber", text_member(*banking, "accountNumber")}}
                               : Json(nullptr);
    block["name"] = text_or_null(name);
    block["lines"] = address_lines(profile, Country::leave_out);
    block["email"] = text_or_null(text_member(profile, "email"));
    return block;
}

} // namespace

// Answers nothing when the invoice does not exist, when it names no client, or when that client is
// gone. A missing profile does not prevent a view.
std::optional<Json> invoice_document_view(Store& store, const std::string& id) {
    // The transaction must cover every collection used inside it. The two entry collections are
    // listed for billed_entry_dates, which is handed the same transaction.
    return store.read(
        {"invoices", "clients", "companyProfile", "timeEntries", "mileageEntries"},
        [&](Transaction& transaction) -> std::optional<Json> {
            auto invoice = transaction.get("invoices", id);
            if (!invoice)
                return std::nullopt;
            std::string client_id = text_member(*invoice, "clientId");
            auto client = client_id.empty() ? std::nullopt : transaction.get("clients", client_id);
            if (!client)
                return std::nullopt;
            // No profile row reads as an empty profile.
            Json profile = transaction.get("companyProfile", 1).value_or(Json::object());

            Json items = Json::array();
            for (const DatedLine& dated :
                 ordered_invoice_lines(*invoice, billed_entry_dates(transaction, id)))
                items.push_back(item_row(dated));

            Json view = Json::object();
            view["id"] = id;
            view["number"] = text_member(*invoice, "number");
            view["status"] = text_member(*invoice, "status");
            auto logo = drawable_logo(profile);
            view["logo"] = logo ? Json(*logo) : Json(nullptr);
            auto issued = instant_member(*invoice, "issuedAt");
            // A missing issue date still gives a line, "Issued: —", whereas a missing due date
            // below makes the whole member null.
            view["issued"] = "Issued: " + (issued ? format_date(*issued, long_day) : std::string("—"));
            auto due = instant_member(*invoice, "dueAt");
            view["due"] = due ? Json("Due: " + format_date(*due, long_day)) : Json(nullptr);
            view["billTo"] = Json{{"name", text_member(*client, "name")},
                                  {"lines", address_lines(*client, Country::leave_out)}};
            view["items"] = std::move(items);
            // Summed from the stored lines in pence, not from the formatted rows. An invoice
            // without `lineItems` falls back to an empty array and totals zero.
            view["total"] = format_money(invoice_total(invoice->value("lineItems", Json::array())));
            view["paymentTerms"] = text_or_null(text_member(profile, "paymentTerms"));
            view["payment"] = payment_block(profile);
            view["notes"] = text_or_null(text_member(*invoice, "notes"));
            view["signoff"] = text_or_null(text_member(profile, "signoffMessage"));
            return view;
        });
}

} // namespace brindle
