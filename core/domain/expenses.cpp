/*
 * Turns expense forms into stored records and stored records back into forms. A save goes from
 * expense_form_from_json to save_expense, where checked_fields validates everything and builds the
 * members to write; opening an expense goes the other way through form_of and form_view. Saving
 * and deleting check for closed years in the same transaction that changes the record. A failed
 * check throws out of that transaction before any change has been made.
 */
#include "core/domain/expenses.h"

#include "core/base/failure.h"
#include "core/base/text.h"
#include "core/base/uuid.h"
#include "core/domain/amount_limits.h"
#include "core/domain/expense_categories.h"
#include "core/domain/financial_year.h"
#include "core/domain/form_reader.h"
#include "core/format/calendar.h"
#include "core/store/record_members.h"
#include "core/store/store.h"

#include <charconv>
#include <cmath>

namespace brindle {

namespace {

constexpr FormReader reader("The expense form could not be read.");
constexpr const char* day_pattern = "yyyy-MM-dd";
constexpr std::string_view table = "expenses";

// Must never return: callers dereference an optional right after the check that ends here.
[[noreturn]] void refuse(std::string_view message) {
    throw Failure(std::string(message), FailureKind::invalid);
}

Json category_options() {
    Json options = Json::array();
    for (const auto& category : expense_categories)
        options.push_back(Json{{"value", std::to_string(category.box)}, {"label", category.label}});
    return options;
}

enum class Opening { new_expense, existing_expense };

// New and existing expenses share one shape; the opening decides only the title and the save
// label.
Json form_view(Opening opening, const std::string& id, const ExpenseForm& form) {
    Json view = Json::object();
    view["id"] = id;
    view["title"] = opening == Opening::new_expense ? "Add Expense" : "Edit Expense";
    view["saveLabel"] = opening == Opening::new_expense ? "Add Expense" : "Save Changes";
    Json values = Json::object();
    values["date"] = form.date;
    values["amount"] = form.amount;
    values["category"] = form.category;
    values["description"] = form.description;
    values["notes"] = form.notes;
    values["receiptDataUrl"] = form.receipt_data_url;
    view["form"] = std::move(values);
    view["categories"] = category_options();
    return view;
}

// The reverse of checked_fields. A member that is missing from the record leaves its field empty,
// so an expense without an amount or a valid date can be opened but not saved until the user fills
// it in.
ExpenseForm form_of(const Json& expense) {
    ExpenseForm form;
    // An expense without a valid date (only from imported files) opens with the date empty.
    if (auto date = instant_member(expense, "date"))
        form.date = format_date(*date, day_pattern);
    if (auto pence = optional_integer_member(expense, "amountInPence"))
        form.amount = pounds_text(*pence);
    auto box = optional_integer_member(expense, "category");
    // A stored category of 42 opens as "19", and saving that form then writes 19 over the 42.
    form.category =
        std::to_string(box && is_expense_category(static_cast<int>(*box)) ? static_cast<int>(*box)
                                                                          : default_expense_category);
    form.description = text_member(expense, "description");
    form.notes = text_member(expense, "notes");
    // The receipt has to travel to the page and back, because an update whose form has an empty
    // receipt removes the stored one.
    form.receipt_data_url = text_member(expense, "receiptDataUrl");
    return form;
}

Json existing_expense(Transaction& transaction, const std::string& id) {
    auto expense = transaction.get(table, id);
    if (!expense)
        throw Failure("There is no such expense.", FailureKind::not_found);
    return std::move(*expense);
}

// Neither the date an expense is given nor the date it has may lie in a closed year.
void guard_closed_year(Transaction& transaction, const std::optional<Json>& existing,
                       std::optional<Instant> day) {
    // Without a day only the stored date is checked; a stored expense without a valid date passes
    // its half of the guard.
    bool closed = day && is_date_in_closed_year(transaction, *day);
    if (existing) {
        auto stored = instant_member(*existing, "date");
        closed = closed || (stored && is_date_in_closed_year(transaction, *stored));
    }
    if (closed)
        refuse(closed_year_entry_message);
}

// Answers 0 for text that is not entirely a number once trimmed. 0 is not a box, so the caller's
// table check refuses it: " 12 " gives 12, "12abc" gives 0.
int whole_category(std::string_view text) {
    int box = 0;
    std::string trimmed = trim(text);
    auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), box);
    if (error != std::errc() || end != trimmed.data() + trimmed.size())
        return 0;
    return box;
}

// A receipt is kept only as an image data URL: anything else the page sends is refused rather than
// stored and shown later.
bool is_image_data_url(std::string_view text) {
    return text.starts_with("data:image/");
}

// The members the form writes, in the record's order, after the checks in the screen's order.
Json checked_fields(Transaction& transaction, const std::optional<Json>& existing, const ExpenseForm& form) {
    std::string description = trim(form.description);
    if (description.empty())
        refuse("Description is required");
    auto pence = parse_expense_amount(form.amount);
    if (!pence)
        refuse(invalid_amount_message);
    // The limit itself is allowed: £10,000,000.00 passes and one penny more is refused.
    if (*pence > largest_amount_in_pence)
        refuse("The amount must be no more than " + format_money(largest_amount_in_pence));
    auto day = parse_day(form.date);
    if (!day)
        refuse("Please enter a valid date");
    int box = whole_category(form.category);
    if (!is_expense_category(box))
        refuse("Please choose a category");
    // Comes after the date has been parsed, and needs the stored record as well, so that an
    // expense cannot be moved out of a closed year.
    guard_closed_year(transaction, existing, day);
    if (!form.receipt_data_url.empty() && !is_image_data_url(form.receipt_data_url))
        refuse("The receipt is not an image.");

    Json fields = Json::object();
    fields["date"] = instant_value(*day);
    fields["amountInPence"] = *pence;
    fields["category"] = box;
    fields["description"] = description;
    // An empty receipt is left out instead of stored as empty text; save_expense reads the absence
    // as a removal.
    if (!form.receipt_data_url.empty())
        fields["receiptDataUrl"] = form.receipt_data_url;
    set_optional_text(fields, "notes", form.notes);
    return fields;
}

} // namespace

std::optional<Money> parse_expense_amount(std::string_view text) {
    std::string trimmed = trim(text);
    double pounds = 0;
    const char* first = trimmed.data();
    const char* last = trimmed.data() + trimmed.size();
    // from_chars also takes exponents, "inf" and "nan". "1e2" is therefore a valid 100 pounds,
    // while the other two need the isfinite test. Comparing end with last refuses trailing text
    // such as "12abc" or "1,50".
    auto [end, error] = std::from_chars(first, last, pounds);
    if (trimmed.empty() || error != std::errc() || end != last || !std::isfinite(pounds))
        return std::nullopt;
    // The sign is tested after rounding, so 0.004 pounds becomes 0 pence and is refused, while
    // 0.005 becomes 1 and is accepted.
    double pence = round_half_up(pounds * 100);
    // Beyond this a double no longer holds whole pence; no amount comes near it.
    if (!(pence > 0) || pence > 9e15)
        return std::nullopt;
    return static_cast<Money>(pence);
}

Json new_expense_view(Store& store) {
    ExpenseForm form;
    form.date = format_date(store.clock().now(), day_pattern);
    form.category = std::to_string(default_expense_category);
    return form_view(Opening::new_expense, "", form);
}

std::optional<Json> expense_view(Store& store, const std::string& id) {
    auto expense = store.get(table, id);
    if (!expense)
        return std::nullopt;
    return form_view(Opening::existing_expense, id, form_of(*expense));
}

// Only the shape of the body is judged here. Whether the values make sense is left to
// checked_fields at the time of saving.
ExpenseForm expense_form_from_json(const Json& body) {
    if (!body.is_object())
        reader.fail();
    ExpenseForm form;
    form.date = reader.text(body, "date");
    form.amount = reader.number_text(body, "amount");
    form.category = reader.number_text(body, "category");
    form.description = reader.text(body, "description");
    form.notes = reader.text(body, "notes");
    form.receipt_data_url = reader.text(body, "receiptDataUrl");
    return form;
}

std::string save_expense(Store& store, const std::string& id, const ExpenseForm& form) {
    // Read once, so a new expense has identical createdAt and updatedAt.
    Instant now = store.clock().now();
    return store.write({"companyProfile", "closedYears", table}, [&](Transaction& transaction) {
        std::optional<Json> existing;
        // The record is looked up before the form is checked, so an unknown id answers not_found
        // even when the form is invalid too.
        if (!id.empty())
            existing = existing_expense(transaction, id);
        Json fields = checked_fields(transaction, existing, form);

        if (!existing) {
            Json record = Json::object();
            record["id"] = new_uuid();
            // The checked fields hold neither an id nor timestamps, so merging them cannot
            // overwrite the new id.
            record.update(fields);
            record["createdAt"] = instant_value(now);
            record["updatedAt"] = instant_value(now);
            transaction.add(table, record);
            return record["id"].get<std::string>();
        }
        // An update keeps stored members it is not given, so leaving out an emptied field would
        // preserve its old value. The undefined value makes the store drop the member.
        for (const char* name : {"receiptDataUrl", "notes"})
            if (!fields.contains(name))
                fields[name] = undefined_value();
        fields["updatedAt"] = instant_value(now);
        transaction.update(table, id, fields);
        return id;
    });
}

void delete_expense(Store& store, const std::string& id, std::string_view date, ExpenseDeletion mode) {
    // Both modes run this same body, so a check gives the answer the real deletion would give at
    // that moment.
    auto run = [&](Transaction& transaction) {
        Json existing = existing_expense(transaction, id);
        // A date text that cannot be parsed is no error here: the guard then rests on the stored
        // date alone.
        guard_closed_year(transaction, existing, parse_day(date));
        if (mode == ExpenseDeletion::remove)
            transaction.remove(table, id);
    };
    // A check changes nothing, so a read transaction is enough for it.
    if (mode == ExpenseDeletion::check_only)
        return store.read({"companyProfile", "closedYears", table}, run);
    store.write({"companyProfile", "closedYears", table}, run);
}

} // namespace brindle
