/*
 * Tests saving, viewing, listing and deleting expenses against a store in a temporary directory,
 * with the clock fixed at 10:00 on 15 December 2026. Helpers supply a valid form, turn a Failure
 * into its message and write records straight into the store, past the checks of save_expense().
 * The closed-year tests rest on two dates: 1 June 2025 falls in 2025/26, which they close, while
 * the form's own date falls in 2026/27, which stays open.
 */
#include "core/base/failure.h"
#include "core/domain/expense_views.h"
#include "core/domain/expenses.h"
#include "core/domain/financial_year.h"
#include "core/format/calendar.h"
#include "core/store/record_members.h"
#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <functional>
#include <gtest/gtest.h>

namespace brindle {

namespace {

constexpr Instant hour = 3600000;
constexpr const char* closed_message =
    "This financial year has been closed. Reopen it in Reports before making changes.";
// An image data URL, as save_expense() refuses a receipt that is not an image. The list tests
// search their output for "base64" to show that no receipt got into it.
const std::string receipt = "data:image/jpeg;base64,/9j/AA==";

Instant day(int year, int month, int date) {
    return local_midnight(year, month, date);
}

// An empty result means that nothing failed. Only Failure is caught, so an exception of another
// type still fails the test instead of passing for a message.
std::string failure_of(const std::function<void()>& operation) {
    try {
        operation();
        return "";
    } catch (const Failure& failure) {
        return failure.what();
    }
}

// Passes every check as it stands, so a test changes just the field it is about and knows which
// check answers.
ExpenseForm form(std::string amount = "12.50") {
    ExpenseForm form;
    form.date = "2026-12-15";
    form.amount = std::move(amount);
    form.category = "19";
    form.description = "Printer paper";
    return form;
}

class Expenses : public ::testing::Test {
  protected:
    testing::TemporaryDirectory directory;
    FixedClock clock{day(2026, 12, 15) + 10 * hour};
    // The store is opened with the clock, so it is declared after it: members are built in this
    // order and destroyed in reverse, and the store goes before the clock and the directory.
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);

    // Goes round save_expense(), which lets a test store what the form would refuse, such as
    // category 42, and choose the id that the lists sort by.
    void add(const std::string& id, Instant date, Money pence, int category, bool with_receipt = false) {
        Json expense = {{"id", id},
                        {"date", instant_value(date)},
                        {"amountInPence", pence},
                        {"category", category},
                        {"description", "Expense " + id}};
        if (with_receipt)
            expense["receiptDataUrl"] = receipt;
        store->add("expenses", expense);
    }
};

TEST(ExpenseAmount, ParsesPoundsToPenceHalfUp) {
    struct Case {
        const char* text;
        std::optional<Money> pence;
    };
    // The limits of rounding: 12.345 pounds is 1234.5 pence and gives 1235, 0.005 is half a penny
    // and gives 1, but 0.004 rounds to 0 and so counts as no amount. 1e400 is too large for a
    // double.
    const Case cases[] = {
        {"12.345", 1235}, {"1.005", 100}, {"12.5", 1250}, {" 7 ", 700}, {"0.005", 1}, {"1e2", 10000},
        {"0", {}},        {"0.004", {}},  {"", {}},       {"  ", {}},   {"abc", {}},  {"-5", {}},
        {"12abc", {}},    {"inf", {}},    {"nan", {}},    {"1,50", {}}, {"£5", {}},   {"1e400", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_expense_amount(c.text), c.pence) << '"' << c.text << '"';
}

TEST_F(Expenses, ChecksComeInTheScreensOrder) {
    close_year(*store, "2025/26", {});
    struct Case {
        const char* description;
        const char* amount;
        const char* date;
        const char* category;
        const char* message;
    };
    // The first row breaks the description, the amount and the closed-year rule at once, and the
    // description must answer. The next two break the amount and the year. The fourth is one penny
    // over the limit, and the last is valid apart from its closed year.
    const Case cases[] = {
        {"  ", "abc", "2025-06-01", "19", "Description is required"},
        {"Paper", "", "2025-06-01", "19", "Please enter a valid amount"},
        {"Paper", "0.004", "2025-06-01", "19", "Please enter a valid amount"},
        {"Paper", "10000000.01", "2026-06-01", "19", "The amount must be no more than £10,000,000.00"},
        {"Paper", "5", "", "19", "Please enter a valid date"},
        {"Paper", "5", "2026-06-01", "25", "Please choose a category"},
        {"Paper", "5", "2025-06-01", "19", closed_message},
    };
    for (const auto& c : cases) {
        ExpenseForm f = form(c.amount);
        f.description = c.description;
        f.date = c.date;
        f.category = c.category;
        EXPECT_EQ(failure_of([&] { save_expense(*store, "", f); }), c.message) << c.description << c.amount;
    }
    // None of the refused forms may leave a record behind.
    EXPECT_EQ(store->read({"expenses"}, [](Transaction& t) { return t.count("expenses"); }), 0);
}

TEST_F(Expenses, AddsThenUpdatesRemovingEmptiedFields) {
    ExpenseForm f = form("12.345");
    f.category = "";
    f.category = "12";
    f.description = "  Train fare  ";
    f.notes = " Return ";
    f.receipt_data_url = receipt;
    std::string id = save_expense(*store, "", f);
    Json saved = *store->get("expenses", id);
    EXPECT_EQ(saved["amountInPence"], 1235);
    EXPECT_EQ(saved["category"], 12);
    EXPECT_EQ(saved["description"], "Train fare");
    EXPECT_EQ(saved["notes"], "Return");
    EXPECT_EQ(saved["receiptDataUrl"], receipt);
    EXPECT_EQ(instant_member(saved, "date"), day(2026, 12, 15));
    EXPECT_EQ(instant_member(saved, "createdAt"), clock.now());

    // Plants a member the form knows nothing of, to show that an update merges into the record and
    // does not replace it.
    store->update("expenses", id, Json{{"importedFrom", "sheet"}});
    // Moves the clock on so that createdAt and updatedAt must differ; without this the checks
    // below could not tell a kept creation time from a rewritten one.
    clock.set(clock.now() + hour);
    f.notes = "  ";
    f.receipt_data_url = "";
    // Notes of blanks alone count as empty after trimming, so the member goes away instead of
    // being stored as "".
    EXPECT_EQ(save_expense(*store, id, f), id);
    Json updated = *store->get("expenses", id);
    EXPECT_FALSE(updated.contains("notes"));
    EXPECT_FALSE(updated.contains("receiptDataUrl"));
    EXPECT_EQ(updated["importedFrom"], "sheet");
    EXPECT_EQ(instant_member(updated, "createdAt"), clock.now() - hour);
    EXPECT_EQ(instant_member(updated, "updatedAt"), clock.now());

    f.receipt_data_url = "javascript:alert(1)";
    EXPECT_EQ(failure_of([&] { save_expense(*store, id, f); }), "The receipt is not an image.");
    // The form itself is valid here, so the failure can only come from the unknown id.
    EXPECT_EQ(failure_of([&] { save_expense(*store, "missing", form()); }), "There is no such expense.");
}

TEST_F(Expenses, NewFormDefaultsAndStoredFormRoundTrips) {
    Json fresh = new_expense_view(*store);
    EXPECT_EQ(fresh["form"]["date"], "2026-12-15");
    EXPECT_EQ(fresh["form"]["category"], "19");
    EXPECT_EQ(fresh["form"]["amount"], "");
    EXPECT_EQ(fresh["categories"].size(), 9u);

    // Saved without touching the category, a new expense is filed under box 19.
    ExpenseForm f = form();
    f.category = fresh["form"]["category"].get<std::string>();
    std::string id = save_expense(*store, "", f);
    Json view = *expense_view(*store, id);
    EXPECT_EQ(view["title"], "Edit Expense");
    EXPECT_EQ(view["form"]["amount"], "12.50");
    EXPECT_EQ(view["form"]["category"], "19");
    EXPECT_EQ(view["form"]["date"], "2026-12-15");

    // Box 42 is not in the table; the form must still open with a category its select can show.
    add("odd", day(2026, 1, 2), 100, 42);
    EXPECT_EQ((*expense_view(*store, "odd"))["form"]["category"], "19");
    EXPECT_FALSE(expense_view(*store, "missing"));
}

TEST_F(Expenses, ClosedYearGuardsTheNewAndTheStoredDate) {
    // Stored directly and before the year is closed, as save_expense() would refuse this date
    // afterwards.
    add("old", day(2025, 6, 1), 500, 14);
    close_year(*store, "2025/26", {});
    ExpenseForm f = form();
    // Moving an expense out of a closed year is refused as well as moving one into it.
    EXPECT_EQ(failure_of([&] { save_expense(*store, "old", f); }), closed_message);
    for (auto mode : {ExpenseDeletion::check_only, ExpenseDeletion::remove}) {
        // The date passed in is in an open year, so the refusal comes from the stored date. Both
        // modes must give it, since the check is there to foretell the deletion.
        EXPECT_EQ(failure_of([&] { delete_expense(*store, "old", "2026-12-15", mode); }), closed_message);
    }
    std::string id = save_expense(*store, "", f);
    // The reverse case: the stored date is open and the date from the form is closed.
    EXPECT_EQ(failure_of([&] { delete_expense(*store, id, "2025-06-01", ExpenseDeletion::remove); }),
              closed_message);
    // A check that succeeds must leave the expense in place.
    delete_expense(*store, id, "2026-12-15", ExpenseDeletion::check_only);
    EXPECT_TRUE(store->get("expenses", id));
    delete_expense(*store, id, "2026-12-15", ExpenseDeletion::remove);
    EXPECT_FALSE(store->get("expenses", id));
}

TEST_F(Expenses, HomeListsTheFiftyMostRecentGroupedByDay) {
    EXPECT_EQ(expenses_home_view(*store, clock.now())["groups"].size(), 0u);
    // 51 expenses, one a day back from today; on today two of them, the larger id first.
    for (int i = 0; i < 50; ++i)
        add("e" + std::to_string(100 + i), day(2026, 12, 15 - i), 100 + i, 12, i % 2 == 0);
    // Added last, yet listed after e100, which has the same date and the larger id. Box 30 is not
    // in the table, which gives the unfiled label checked below.
    add("e099", day(2026, 12, 15), 7, 30);
    Json view = expenses_home_view(*store, clock.now());
    Json groups = view["groups"];
    // The 50 rows kept are e099 and e100 to e148. Those two share today, so 49 days remain.
    ASSERT_EQ(groups.size(), 49u);
    EXPECT_EQ(groups[0]["label"], "Today");
    EXPECT_EQ(groups[0]["rows"][0]["id"], "e100");
    EXPECT_EQ(groups[0]["rows"][1]["id"], "e099");
    EXPECT_EQ(groups[0]["rows"][1]["detail"], "Other (not in any box)");
    EXPECT_EQ(groups[1]["label"], "Yesterday");
    EXPECT_EQ(groups[2]["label"], "Sun · 13 Dec 2026");
    EXPECT_EQ(groups[1]["rows"][0]["detail"], "Car, van and travel expenses");
    EXPECT_EQ(groups[1]["rows"][0]["amount"], "£1.01");
    // The oldest (e149, 149p) is the 51st and left out: 100 + … + 148 + 7 pence.
    EXPECT_EQ(view["recentTotal"], format_money(7 + (100 + 148) * 49 / 2));
    // Every second expense was stored with a receipt, so these searches would find one that
    // slipped through.
    EXPECT_EQ(view.dump().find("receiptDataUrl"), std::string::npos);
    EXPECT_EQ(view.dump().find("base64"), std::string::npos);
}

TEST_F(Expenses, HistoryFiltersCountsTotalsAndPages) {
    // Fifty steps of 24 hours lead back to 26 October, the day after the clocks go back in London,
    // so each date stays on a local midnight. The first three are in box 12, the other 48 in box
    // 14.
    for (int i = 0; i < 51; ++i)
        add("e" + std::to_string(100 + i), day(2026, 12, 15) - i * 24 * hour, 100, i < 3 ? 12 : 14, true);
    // An hour before the end of 10 December, to test that a To date takes in its whole day. Its
    // single penny shows in a total whether it was counted.
    add("late", day(2026, 12, 10) + 23 * hour, 1, 18);

    Json all = expense_history_view(*store, {});
    // The count and the total cover all 52 matches, 51 × 100 + 1 = 5101 pence, although only 50
    // rows are returned.
    EXPECT_EQ(all["countLine"], "52 expenses");
    EXPECT_EQ(all["total"], "£51.01");
    EXPECT_EQ(all["rows"].size(), 50u);
    EXPECT_EQ(all["showMore"], "Show more (2 remaining)");
    EXPECT_EQ(all["activeFilterCount"], 0);
    EXPECT_EQ(all["rows"][0]["detail"], "15 Dec 2026 · Car, van and travel expenses");
    EXPECT_EQ(all.dump().find("base64"), std::string::npos);

    ExpenseHistoryFilters more;
    more.limit = 100;
    EXPECT_EQ(expense_history_view(*store, more)["rows"].size(), 52u);
    EXPECT_TRUE(expense_history_view(*store, more)["showMore"].is_null());

    // A To date keeps the whole of its day, a From date starts at its midnight.
    struct Case {
        ExpenseHistoryFilters filters;
        const char* count_line;
        const char* total;
        int active;
    };
    // On 10 December there are the 100 pence of that day and the late penny. Up to 9 December
    // there are the 45 expenses from i = 6 to i = 50. From 14 December in box 12 there are two, as
    // the third is dated the 13th. Each filled filter adds one to the active count.
    const Case cases[] = {
        {{"2026-12-10", "2026-12-10", ""}, "2 expenses", "£1.01", 2},
        {{"", "2026-12-09", ""}, "45 expenses", "£45.00", 1},
        {{"2026-12-14", "", "12"}, "2 expenses", "£2.00", 2},
        {{"", "", "18"}, "1 expense", "£0.01", 1},
        {{"2027-01-01", "", ""}, "0 expenses", "£0.00", 1},
    };
    for (const auto& c : cases) {
        Json view = expense_history_view(*store, c.filters);
        EXPECT_EQ(view["countLine"], c.count_line) << c.filters.from << c.filters.to << c.filters.category;
        EXPECT_EQ(view["total"], c.total) << c.filters.from << c.filters.to << c.filters.category;
        EXPECT_EQ(view["activeFilterCount"], c.active);
    }
    EXPECT_EQ(failure_of([&] {
                  expense_history_view(*store, {"15/12/2026", "", ""});
              }),
              "The From date must be a date written as yyyy-MM-dd.");
}

} // namespace

} // namespace brindle
