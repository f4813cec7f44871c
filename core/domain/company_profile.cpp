/*
 * Turns the stored company profile, row 1 of its table, into the flat form a page edits, and turns
 * that form back into the record. Reading fills gaps with defaults; saving drops optional values
 * that are empty or equal to the default start, so the two directions mirror each other. A save
 * validates the form and logo first, then checks the closed years and writes in one transaction.
 * Logos are checked when stored and their dimensions again before drawing.
 */
#include "core/domain/company_profile.h"

#include "core/base/failure.h"
#include "core/base/text.h"
#include "core/domain/data_url.h"
#include "core/domain/financial_year.h"
#include "core/domain/form_reader.h"
#include "core/store/record_members.h"
#include "core/store/store.h"

namespace brindle {

namespace {

constexpr FormReader reader("The company profile could not be read.");
constexpr std::string_view default_country = "United Kingdom";
constexpr std::string_view default_signoff = "Thank you for your business.";
constexpr int default_year_start_month = 4;
constexpr int default_year_start_day = 6;

// Takes a pointer because a nested object such as the address may be absent; a null object and an
// unset member both give the fallback.
std::string text_or(const Json* object, std::string_view name, std::string_view fallback = {}) {
    if (object == nullptr || !is_set(*object, name))
        return std::string(fallback);
    return text_member(*object, name);
}

// Sets `name` to the trimmed text, or to "remove" when it is empty.
void set_or_remove(Json& record, const std::string& name, std::string_view text) {
    // The undefined marker stands for removal in a set of changes. It must not reach a new record,
    // so the insert in save_company_profile filters it out.
    auto value = optional_text(text);
    record[name] = value ? Json(*value) : undefined_value();
}

} // namespace

Json company_profile_view(Store& store) {
    auto stored = store.get("companyProfile", 1);
    // A named object, because profile is a reference that has to stay valid until the view is
    // built, whether or not a row was found.
    const Json empty = Json::object();
    const Json& profile = stored ? *stored : empty;
    const Json* address = object_member(profile, "address");
    const Json* banking = object_member(profile, "banking");
    const Json* year_start = object_member(profile, "financialYearStart");

    Json form = Json::object();
    form["name"] = text_or(&profile, "name");
    form["email"] = text_or(&profile, "email");
    form["line1"] = text_or(address, "line1");
    form["line2"] = text_or(address, "line2");
    form["town"] = text_or(address, "town");
    form["county"] = text_or(address, "county");
    form["postcode"] = text_or(address, "postcode");
    form["country"] = text_or(address, "country", default_country);
    form["paymentTerms"] = text_or(&profile, "paymentTerms");
    // An emptied sign-off is removed on save, so the next view shows the default text again.
    form["signoffMessage"] = text_or(&profile, "signoffMessage", default_signoff);
    form["emailSignature"] = text_or(&profile, "emailSignature");
    form["bankName"] = text_or(banking, "bankName");
    form["sortCode"] = text_or(banking, "sortCode");
    form["accountNumber"] = text_or(banking, "accountNumber");
    // Month and day fall back separately: a stored start holding only month 1 reads as 6 January.
    form["fyMonth"] = year_start ? integer_member(*year_start, "month", default_year_start_month)
                                 : default_year_start_month;
    form["fyDay"] =
        year_start ? integer_member(*year_start, "day", default_year_start_day) : default_year_start_day;

    Json view = Json::object();
    view["form"] = std::move(form);
    // The logo sits beside the form here, but save_company_profile expects it as a member of the
    // form.
    view["logoDataUrl"] = text_member(profile, "logoDataUrl");
    view["logoLimit"] = Json{{"bytes", largest_logo_bytes}, {"message", std::string(logo_too_large_message)}};
    return view;
}

std::string checked_logo(std::string_view data_url) {
    auto logo = read_base64_data_url(data_url);
    if (!logo)
        throw Failure(std::string(logo_not_image_message), FailureKind::invalid);
    // The limit applies to the decoded bytes, not to the longer Base64 text: 1,048,576 bytes still
    // pass, though they take about 1.4 million characters.
    if (logo->bytes.size() > largest_logo_bytes)
        throw Failure(std::string(logo_too_large_message), FailureKind::invalid);
    // Type and dimensions come from the bytes, whatever the URL claims. Both are needed: a known
    // type without a readable size is refused as not being an image.
    auto type = sniff_image_type(logo->bytes);
    auto size = image_size(logo->bytes);
    if (!type || !size)
        throw Failure(std::string(logo_not_image_message), FailureKind::invalid);
    // Exactly 100,000,000 pixels pass, such as 10,000 × 10,000. Frames count together, so eleven
    // frames of 4,000 × 2,500 make 110,000,000 and are refused.
    if (size->pixels() > largest_logo_pixels)
        throw Failure(std::string(logo_too_many_pixels_message), FailureKind::invalid);
    // The URL is rebuilt with the detected type, so a PNG sent under a JPEG label is stored as a
    // PNG.
    return base64_data_url(*type, logo->bytes);
}

// Repeats the pixel check because save_company_profile accepts an unchanged stored logo without
// checking it. The stored URL is returned as it is, with its own label.
std::optional<std::string> drawable_logo(const Json& profile) {
    std::string url = text_member(profile, "logoDataUrl");
    auto logo = read_base64_data_url(url);
    if (!logo)
        return std::nullopt;
    auto size = image_size(logo->bytes);
    if (!size || size->pixels() > largest_logo_pixels)
        return std::nullopt;
    return url;
}

void save_company_profile(Store& store, const Json& body) {
    const Json& form = reader.require_object(body);
    int month = reader.integer(form, "fyMonth", default_year_start_month);
    int day = reader.integer(form, "fyDay", default_year_start_day);
    if (month < 1 || month > 12)
        throw Failure("Choose the month the financial year starts in.", FailureKind::invalid);
    // Day 28 is the last that every month has, February included.
    if (day < 1 || day > 28)
        throw Failure("Choose a start day from 1 to 28.", FailureKind::invalid);
    std::string logo = reader.text(form, "logoDataUrl");

    Json changes = Json::object();
    // The id is part of the changes so that a row added for the first time carries its key.
    changes["id"] = 1;
    changes["name"] = trim(reader.text(form, "name"));
    set_or_remove(changes, "email", reader.text(form, "email"));

    Json address = Json::object();
    address["line1"] = trim(reader.text(form, "line1"));
    set_optional_text(address, "line2", reader.text(form, "line2"));
    address["town"] = trim(reader.text(form, "town"));
    set_optional_text(address, "county", reader.text(form, "county"));
    address["postcode"] = trim(reader.text(form, "postcode"));
    address["country"] = trim(reader.text(form, "country"));
    changes["address"] = std::move(address);

    set_or_remove(changes, "paymentTerms", reader.text(form, "paymentTerms"));
    set_or_remove(changes, "signoffMessage", reader.text(form, "signoffMessage"));
    set_or_remove(changes, "emailSignature", reader.text(form, "emailSignature"));

    std::string bank_name = trim(reader.text(form, "bankName"));
    std::string sort_code = trim(reader.text(form, "sortCode"));
    std::string account_number = trim(reader.text(form, "accountNumber"));
    // The bank details are kept as a group: one filled field stores all three, the others as empty
    // texts, and only three empty fields remove the group.
    if (bank_name.empty() && sort_code.empty() && account_number.empty())
        changes["banking"] = undefined_value();
    else
        changes["banking"] =
            Json{{"bankName", bank_name}, {"sortCode", sort_code}, {"accountNumber", account_number}};

    // The default start is stored as no value at all, which company_profile_view reads back as 6
    // April.
    if (month == default_year_start_month && day == default_year_start_day)
        changes["financialYearStart"] = undefined_value();
    else
        changes["financialYearStart"] = Json{{"month", month}, {"day", day}};

    // The stored logo may come back unchanged, even when an import brought a larger one; any other
    // logo is checked before the write.
    if (logo.empty())
        changes["logoDataUrl"] = undefined_value();
    else if (auto stored = store.get("companyProfile", 1);
             stored && text_member(*stored, "logoDataUrl") == logo)
        changes["logoDataUrl"] = logo;
    else
        changes["logoDataUrl"] = checked_logo(logo);
    changes["updatedAt"] = instant_value(store.clock().now());

    // Both tables belong to one transaction, so the closed years that are checked are those in
    // force when the profile is written. The check applies only when the start differs: with
    // 2023/24 closed, a new name saves but a move to 1 January fails before anything is written.
    store.write({"companyProfile", "closedYears"}, [&](Transaction& transaction) {
        // A closed year is known by its label alone: a new start would move its days under it.
        if (financial_year_start(transaction) != FinancialYearStart{month, day})
            if (auto closed = closed_year_labels(transaction); !closed.empty())
                throw Failure(closed_year_start_change_message(closed), FailureKind::invalid);
        if (transaction.update("companyProfile", 1, changes))
            return;
        // Reached when there was no row to update. With nothing stored there is nothing to remove,
        // so only members with a value are copied.
        Json record = Json::object();
        for (const auto& member : changes.items())
            if (!is_undefined(member.value()))
                record[member.key()] = member.value();
        transaction.add("companyProfile", record);
    });
}

} // namespace brindle
