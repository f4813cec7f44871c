/*
 * Checks that closed financial years are protected: voiding an invoice, deleting a client or
 * moving the year's start fails with an exact message and leaves the stored tables as they were.
 * The fixture opens a store in a temporary directory under a fixed clock, closes two years, then
 * seeds records dated inside and outside them. The tests pass operations through failure_of, which
 * turns a refusal into its text for comparison. The last test covers a closed year's formatted
 * figures and its reopening.
 */
#include "core/base/failure.h"
#include "core/domain/clients.h"
#include "core/domain/company_profile.h"
#include "core/domain/financial_year.h"
#include "core/domain/invoice_lifecycle.h"
#include "core/domain/report_views.h"
#include "core/format/calendar.h"
#include "core/store/seeding.h"
#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <functional>
#include <gtest/gtest.h>

namespace brindle {

namespace {

// Instants count milliseconds, so adding 10 * 3600000 to a day gives ten in the morning.
Instant day(int year, int month, int date) {
    return local_midnight(year, month, date);
}

// 2023/24 and 2025/26 are closed, 2024/25 and the running 2026/27 open (6 April start).
class ClosedYearRefusals : public ::testing::Test {
  protected:
    // Members are destroyed in reverse order: the store goes before the clock it was opened with
    // and the directory holding its file.
    testing::TemporaryDirectory directory;
    FixedClock clock{day(2026, 12, 1) + 10 * 3600000};
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);

    // The years are closed before the records go in. Adding through the store directly still works
    // for dates in a closed year, so the refusals tested below come from the domain functions.
    void SetUp() override {
        ensure_company_profile(*store);
        close_year(*store, "2023/24", {});
        close_year(*store, "2025/26", {});
        for (const char* id : {"old", "payer", "both", "fresh"})
            store->add("clients", Json{{"id", id}, {"name", id}});
        store->add("timeEntries", entry("t-old", "old", day(2023, 5, 1)));
        // With this mileage in 2023/24 and the invoice issued in 2025/26 below, the refusal for
        // "both" has to name two years.
        store->add("mileageEntries", entry("m-both", "both", day(2023, 6, 1)));
        store->add("timeEntries", entry("t-fresh", "fresh", day(2024, 5, 1)));
        // Issued in the open 2024/25, paid in the closed 2025/26: in that year's turnover.
        store->add("invoices", invoice("late-pay", "payer", "paid", day(2025, 3, 20), day(2025, 4, 10)));
        // 20 March 2025 falls before 6 April, so in the open 2024/25. With no payment date the
        // invoice touches no closed year and can be voided, unlike "late-pay".
        store->add("invoices", invoice("open-sent", "payer", "sent", day(2025, 3, 20)));
        store->add("invoices", invoice("issued-closed", "both", "sent", day(2025, 6, 1)));
    }

    // One record shape serves both tables, so it carries minutes and miles alike.
    static Json entry(const char* id, const char* client, Instant date) {
        return Json{
            {"id", id}, {"clientId", client}, {"date", instant_value(date)}, {"minutes", 60}, {"miles", 5}};
    }

    static Json invoice(const char* id, const char* client, const char* status, Instant issued,
                        std::optional<Instant> paid = std::nullopt) {
        Json record = Json{{"id", id},
                           {"clientId", client},
                           {"number", id},
                           {"status", status},
                           {"issuedAt", instant_value(issued)},
                           {"lineItems", Json::array()}};
        if (paid)
            record["paidAt"] = instant_value(*paid);
        return record;
    }

    // Starts from the profile as the view gives it, so that only the year start differs. The view
    // keeps the logo outside its form, hence the member added here; empty means no logo.
    Json profile_form(int month, int day) {
        Json form = company_profile_view(*store)["form"];
        form["fyMonth"] = month;
        form["fyDay"] = day;
        form["logoDataUrl"] = "";
        return form;
    }

    // Gathers the rows of the tables under test into one value, so a single comparison shows a
    // change in any of them.
    Json everything() {
        Json tables = Json::object();
        for (const char* table :
             {"clients", "timeEntries", "mileageEntries", "invoices", "companyProfile", "closedYears"})
            tables[table] = store->read({table}, [&](Transaction& t) { return Json(t.all(table)); });
        return tables;
    }
};

// An empty result means the operation went through. A Failure of another kind marks the test as
// failed but still gives its message; other exceptions pass on to the test framework.
std::string failure_of(const std::function<void()>& operation) {
    try {
        operation();
        return "";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::invalid) << failure.what();
        return failure.what();
    }
}

// The cases share one store and run in order, so each takes its own copy of the tables just before
// it runs. The lambdas are only called in the loop, and the copy taken afterwards must equal the
// first.
TEST_F(ClosedYearRefusals, EachChangeToAClosedYearIsRefusedAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<void()> run;
        std::string message;
    };
    const Case cases[] = {
        {"void an invoice paid in a closed year", [&] { void_invoice(*store, "late-pay"); },
         "This invoice was paid in 2025/26, a closed financial year. Reopen it in Reports before making "
         "changes."},
        {"its check before the confirmation", [&] { check_invoice_void(*store, "late-pay"); },
         "This invoice was paid in 2025/26, a closed financial year. Reopen it in Reports before making "
         "changes."},
        {"delete a client with time in a closed year", [&] { delete_client(*store, "old"); },
         "This client has records in the closed financial year 2023/24. Reopen it in Reports before deleting "
         "the client."},
        {"delete a client paid in a closed year", [&] { delete_client(*store, "payer"); },
         "This client has records in the closed financial year 2025/26. Reopen it in Reports before deleting "
         "the client."},
        {"delete a client with mileage and an invoice in two closed years",
         [&] { delete_client(*store, "both"); },
         "This client has records in the closed financial years 2023/24 and 2025/26. Reopen them in Reports "
         "before deleting the client."},
        {"the deletion dialog refuses first", [&] { client_deletion_view(*store, "both"); },
         "This client has records in the closed financial years 2023/24 and 2025/26. Reopen them in Reports "
         "before deleting the client."},
        {"change the year start", [&] { save_company_profile(*store, profile_form(1, 1)); },
         "The financial year start cannot change while 2023/24 and 2025/26 are closed. Reopen them in "
         "Reports "
         "first."},
    };
    for (const Case& c : cases) {
        // The cases fail on the same source lines, so the trace names the one that was running.
        SCOPED_TRACE(c.what);
        Json before = everything();
        EXPECT_EQ(failure_of(c.run), c.message);
        EXPECT_EQ(everything(), before);
    }
}

TEST_F(ClosedYearRefusals, ChangesOutsideClosedYearsGoThrough) {
    // A sent invoice of the open year, a client with work in open years only, the profile saved with
    // its start unchanged.
    EXPECT_EQ(failure_of([&] { void_invoice(*store, "open-sent"); }), "");
    // The client's only entry is dated 1 May 2024, in the open 2024/25, and must be deleted along
    // with the client.
    EXPECT_EQ(failure_of([&] { delete_client(*store, "fresh"); }), "");
    EXPECT_FALSE(store->get("timeEntries", "t-fresh"));
    // 6 April is the start already in force, so two closed years do not stop this save.
    EXPECT_EQ(failure_of([&] { save_company_profile(*store, profile_form(4, 6)); }), "");

    // With one year closed the message names it alone; with none the start may change.
    reopen_year(*store, "2023/24");
    EXPECT_EQ(failure_of([&] { save_company_profile(*store, profile_form(1, 1)); }),
              "The financial year start cannot change while 2025/26 is closed. Reopen it in Reports first.");
    reopen_year(*store, "2025/26");
    EXPECT_EQ(failure_of([&] { save_company_profile(*store, profile_form(1, 1)); }), "");
    // Refused while its two years were closed; this works only after both have been reopened
    // above.
    EXPECT_EQ(failure_of([&] { delete_client(*store, "both"); }), "");
}

TEST_F(ClosedYearRefusals, ClosingAndReopeningKeepTheFiguresForTheAuditLog) {
    // No store is needed for this part: the audit detail is built from the record alone. Amounts
    // are pence, so 1234567 reads £12,345.67, and each pair is a box number with its amount: {12,
    // 2500} becomes box12 "£25.00".
    ClosedYear closed{"2024/25", day(2025, 4, 7) + 9 * 3600000, {}};
    closed.snapshot.turnover = 1234567;
    closed.snapshot.expenses = {{11, 0}, {12, 2500}, {13, 0},  {14, 0}, {15, 0},
                                {16, 0}, {17, 0},    {18, 99}, {19, 0}};
    closed.snapshot.total_expenses = 2599;
    // The figures agree with each other: expenses are 2500 + 99 = 2599, and 1234567 - 2599 =
    // 1231968.
    closed.snapshot.net_profit = 1231968;
    Json detail = closed_year_audit_detail(closed);
    EXPECT_EQ(detail["description"], "2024/25: turnover £12,345.67, expenses £25.99, net profit £12,319.68");
    EXPECT_EQ(detail["year"], "2024/25");
    EXPECT_EQ(detail["closedAt"], "7 Apr 2025, 09:00:00");
    EXPECT_EQ(detail["box12"], "£25.00");
    EXPECT_EQ(detail["box18"], "£0.99");
    EXPECT_EQ(detail["box19"], "£0.00");
    EXPECT_EQ(detail["netProfit"], "£12,319.68");

    // The reopened record comes back with its snapshot; a year that was not closed gives nothing.
    auto reopened = reopen_report_year(*store, "2025/26", " 2025/26 ");
    // An assertion that ends the test, since the next line dereferences the result. Blanks around
    // the last argument did not stop the reopening.
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->label, "2025/26");
    // The call above has already reopened the year, so the same request now finds nothing to
    // reopen.
    EXPECT_FALSE(reopen_report_year(*store, "2025/26", "2025/26"));
}

} // namespace

} // namespace brindle
