/*
 * Checks how invoice numbers are proposed, how entries become priced lines, and how the
 * new-invoice functions behave on a real store. The first tests call plain functions on values
 * built by the small helpers. The others use a fixture that opens a fresh SQLite store in a
 * temporary directory, with a fixed clock and the same seeded clients and entries each time. Tests
 * of refused or failed creations compare all entries before and after, so a stray write shows up.
 * Expected sums rest on the seeded rates, so a change to the seeds moves many of them.
 */
#include "core/base/failure.h"
#include "core/domain/financial_year.h"
#include "core/domain/invoice_amounts.h"
#include "core/domain/invoice_lines.h"
#include "core/domain/invoice_numbering.h"
#include "core/domain/invoices.h"
#include "core/format/calendar.h"
#include "core/store/seeding.h"
#include "core/store/sqlite.h"
#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace brindle {

namespace {

// Instants count milliseconds: 60 * 60 * 1000.
constexpr Instant hour = 3600000;

// Local midnight, which is also what a date typed in the form is stored as.
Instant day(int year, int month, int date) {
    return local_midnight(year, month, date);
}

// Only the exact form "INV-" followed by digits counts, compared by value and not as text: 1234
// beats 999 although "9" sorts after "1". The proposal is padded to at least three digits, so 8
// gives "INV-008" and 1000 stays whole.
TEST(InvoiceNumbering, ProposesOneMoreThanTheLargestInvNumber) {
    struct Case {
        std::vector<std::string> numbers;
        const char* proposal;
    };
    const Case cases[] = {
        {{}, "INV-001"},
        {{"INV-001", "INV-007", "Invoice 12"}, "INV-008"},
        {{"INV-999"}, "INV-1000"},
        {{"INV-001", "INV-003"}, "INV-004"}, // gaps are never filled
        {{"inv-012", "INV-012a", "INV-", " INV-005", "INV-5 ", "INV-+7", "XINV-9"}, "INV-001"},
        {{"INV-0009", "INV-10"}, "INV-011"}, // leading zeros are read as the number they write
        {{"INV-000"}, "INV-001"},
        {{"INV-99999999999999999999"}, "INV-100000000000000000000"}, // past any integer type
        {{"INV-1234", "INV-999"}, "INV-1235"},
    };
    // Prints the list of numbers on failure, since the loop alone would not tell which case broke.
    for (const Case& c : cases)
        EXPECT_EQ(next_invoice_number(c.numbers), c.proposal) << ::testing::PrintToString(c.numbers);
}

// The counter lives as long as the test program, so ids differ between lines but their values
// depend on which tests ran before. Compare them with each other, not with fixed text.
std::string counting_ids() {
    static int next = 0;
    return "line-" + std::to_string(++next);
}

// The parts of a line that the tests compare. The line's id is left out because it differs from
// run to run, and the date is checked separately.
struct LineSummary {
    std::string type;
    std::string description;
    std::int64_t quantity;
    std::int64_t rate;
    Money amount;
    std::string entry;
    bool operator==(const LineSummary&) const = default;
};

// GoogleTest finds this by argument lookup and uses it to print a line readably when a comparison
// fails.
void PrintTo(const LineSummary& line, std::ostream* out) {
    *out << line.type << " " << line.description << " " << line.quantity << "×" << line.rate << "="
         << line.amount << " [" << line.entry << "]";
}

std::vector<LineSummary> summary(const Json& lines) {
    std::vector<LineSummary> result;
    // The amount is not a stored member: line_amount works it out from the line. Only the first
    // entry id is taken, which is enough while a line stands for one entry.
    for (const auto& line : lines)
        result.push_back({line["type"], line["description"], line["quantity"], line["unitRateInPence"],
                          line_amount(line), line["entryIds"][0]});
    return result;
}

Json time_entry(const char* id, Instant date, int minutes, std::optional<int> rate, Json charges = nullptr) {
    Json entry = Json{{"id", id},
                      {"clientId", "acme"},
                      {"date", instant_value(date)},
                      {"minutes", minutes},
                      {"description", std::string("Work ") + id}};
    // Without a rate the member is left out altogether, which is what makes the pricing fall back
    // on the client's hourly rate.
    if (rate)
        entry["rateInPence"] = *rate;
    // Null stands for no charges and adds no "expenses" member, so it differs from passing an
    // empty array.
    if (!charges.is_null())
        entry["expenses"] = std::move(charges);
    return entry;
}

// The description doubles as the item id, so charges within one entry need different descriptions.
Json charge(const char* description, int pence) {
    return Json{{"itemId", description}, {"description", description}, {"amountInPence", pence}};
}

Json mileage_entry(const char* id, Instant date, int miles) {
    return Json{{"id", id},
                {"clientId", "acme"},
                {"date", instant_value(date)},
                {"miles", miles},
                {"description", std::string("Drive ") + id}};
}

// The 6000 here prices time entries that carry no rate of their own; "beta" in the fixture has no
// such fallback.
const Json acme = Json{{"id", "acme"},
                       {"name", "Acme"},
                       {"hourlyRates", Json::array({Json{{"id", "r"}, {"rateInPence", 6000}}})}};

TEST(InvoiceLines, EachEntryBecomesItsLinesAtTheRatesOfNow) {
    // The 90 minutes at 4500 with a 1500 charge are worth 6750 + 1500; 50 minutes at the client's
    // 6000 are 5000; 37 miles at 45 are 1665.
    const Json lines = build_invoice_lines(
        {time_entry("t1", day(2025, 3, 3), 90, 4500, Json::array({charge("Parking", 1500)})),
         time_entry("t2", day(2025, 3, 4), 50, std::nullopt)},
        {mileage_entry("m1", day(2025, 3, 5), 37)}, acme, 45, counting_ids);
    // The charge becomes a line of its own right after its time entry, with quantity 1, and still
    // names t1 as its entry.
    EXPECT_EQ(summary(lines), (std::vector<LineSummary>{
                                  {"time", "Work t1", 90, 4500, 6750, "t1"},
                                  {"expense", "Parking", 1, 1500, 1500, "t1"},
                                  {"time", "Work t2", 50, 6000, 5000, "t2"},
                                  {"mileage", "Drive m1", 37, 45, 1665, "m1"},
                              }));
    // 14915 in all: a charge adds its full amount on top of the time it belongs to.
    EXPECT_EQ(invoice_total(lines), 6750 + 1500 + 5000 + 1665);
    EXPECT_EQ(lines[1]["date"], instant_value(day(2025, 3, 3))); // a charge carries its entry's date
    // Even a time line and the charge of the same entry get separate ids.
    EXPECT_NE(lines[0]["id"], lines[1]["id"]);

    // Without a rate of its own or the client's, time is worth nothing.
    const Json unpriced = build_invoice_lines({time_entry("t3", day(2025, 3, 3), 60, std::nullopt)}, {},
                                              Json{{"id", "acme"}}, 45, counting_ids);
    // A missing rate gives a line at rate 0; the entry is neither dropped nor refused.
    EXPECT_EQ(unpriced[0]["unitRateInPence"], 0);
}

TEST(InvoiceLines, SortStablyByDateKeepingChargesAfterTheirTime) {
    // Given in store order (by id), not by date: on the 3rd, both time entries with their charges come
    // before the mileage, each in the order given.
    const Json lines = build_invoice_lines(
        {time_entry("a", day(2025, 3, 4), 60, 100),
         time_entry("b", day(2025, 3, 3), 60, 100, Json::array({charge("B1", 1), charge("B2", 2)})),
         time_entry("c", day(2025, 3, 3), 60, 100, Json::array({charge("C1", 3)}))},
        {mileage_entry("m", day(2025, 3, 3), 1), mileage_entry("n", day(2025, 3, 2), 1)}, acme, 45,
        counting_ids);
    // Descriptions are enough to show the order, since each one here is unique.
    std::vector<std::string> order;
    for (const auto& line : lines)
        order.push_back(line["description"]);
    // "Drive n" of the 2nd leads although mileage is passed second, and "Work a" of the 4th ends
    // the list although it is first by id. B1 and B2 stay behind b instead of gathering after c.
    EXPECT_EQ(order, (std::vector<std::string>{"Drive n", "Work b", "B1", "B2", "Work c", "C1", "Drive m",
                                               "Work a"}));
}

// ---- On a store

class Invoices : public ::testing::Test {
  protected:
    // Members are built in this order and destroyed in reverse: the store needs the directory and
    // the clock to open, and it is closed before the directory goes.
    testing::TemporaryDirectory directory;
    // Ten hours past midnight, so a creation time can be told from an issued date of the same day.
    FixedClock clock{day(2026, 12, 15) + 10 * hour};
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);

    void SetUp() override {
        // Creates the settings record, whose mileage rate of 45 the expected amounts below rely
        // on.
        ensure_settings(*store);
        // By date the time entries run t2, t3, t1, unlike their id order, so a list left in store
        // order fails the tests.
        store->write({"clients", "timeEntries", "mileageEntries"}, [](Transaction& t) {
            t.add("clients", acme);
            t.add("clients", Json{{"id", "beta"}, {"name", "Beta"}});
            t.add("timeEntries",
                  time_entry("t1", day(2026, 12, 3), 90, 4500, Json::array({charge("Parking", 1500)})));
            t.add("timeEntries", time_entry("t2", day(2026, 12, 1), 50, std::nullopt));
            // This entry carries an updatedAt and notes, so a creation that touched or lost either
            // would be noticed.
            Json stamped = time_entry("t3", day(2026, 12, 2), 30, 6000);
            stamped["updatedAt"] = instant_value(day(2026, 12, 2) + hour);
            stamped["notes"] = "kept";
            t.add("timeEntries", stamped);
            t.add("mileageEntries", mileage_entry("m1", day(2026, 12, 3), 37));
            // Belongs to the other client, so it must stay out of acme's lists and cannot be
            // billed to acme.
            Json other = mileage_entry("m2", day(2026, 12, 3), 10);
            other["clientId"] = "beta";
            t.add("mileageEntries", other);
        });
    }

    // A form that passes every check, for tests to alter. It leaves t2 unticked, and the spaces
    // around the number and the notes are expected to be gone once stored.
    InvoiceForm form() {
        InvoiceForm form;
        form.client_id = "acme";
        form.number = "  INV-001 ";
        form.issued = "2026-12-15";
        form.due = "2027-01-14";
        form.notes = " Thanks ";
        form.time_entry_ids = {"t1", "t3"};
        form.mileage_entry_ids = {"m1"};
        return form;
    }

    // The message of the Failure that refuses the creation; "" when it goes through.
    std::string refusal(const InvoiceForm& form) {
        // On success the invoice really is created and its entries billed, so a test that goes on
        // afterwards works with a changed store. Exceptions other than Failure pass through and
        // fail the test.
        try {
            create_invoice(*store, form);
            return "";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.kind(), FailureKind::invalid) << failure.what();
            return failure.what();
        }
    }

    std::vector<Json> all(std::string_view table) {
        return store->read({table}, [table](Transaction& t) { return t.all(table); });
    }

    // Every stored entry as it stands, so that a test can tell what a creation changed.
    std::vector<Json> entries() {
        // Time first, then mileage, each in the table's own order, so two calls can be compared
        // position by position as long as no entry is added or removed.
        std::vector<Json> list = all("timeEntries");
        for (auto& entry : all("mileageEntries"))
            list.push_back(std::move(entry));
        return list;
    }
};

TEST_F(Invoices, CreationAddsTheDraftAndBillsOnlyTheTickedEntries) {
    const std::vector<Json> before = entries();
    const std::string id = create_invoice(*store, form());

    const Json invoice = *store->get("invoices", id);
    Json lines = invoice["lineItems"];
    // t3 is of the 2nd and so comes ahead of t1, though it was ticked second. The unticked t2
    // gives no line.
    EXPECT_EQ(summary(lines), (std::vector<LineSummary>{
                                  {"time", "Work t3", 30, 6000, 3000, "t3"},
                                  {"time", "Work t1", 90, 4500, 6750, "t1"},
                                  {"expense", "Parking", 1, 1500, 1500, "t1"},
                                  {"mileage", "Drive m1", 37, 45, 1665, "m1"},
                              }));
    // Line ids are new on every run, so they are removed before the text is compared.
    for (auto& line : lines)
        line.erase("id");
    // Comparing the dumped text fixes the order of the members as well as their values.
    EXPECT_EQ(lines[0].dump(),
              R"({"type":"time","date":)" + instant_value(day(2026, 12, 2)).dump() +
                  R"(,"description":"Work t3","quantity":30,"unitRateInPence":6000,"entryIds":["t3"]})");
    Json rest = invoice;
    rest.erase("lineItems");
    // Compared as a whole, so a member too many fails as well as one missing. The issued date is
    // midnight, while the two time stamps carry the clock's ten o'clock.
    EXPECT_EQ(rest, (Json{{"id", id},
                          {"clientId", "acme"},
                          {"number", "INV-001"},
                          {"status", "draft"},
                          {"issuedAt", instant_value(day(2026, 12, 15))},
                          {"dueAt", instant_value(day(2027, 1, 14))},
                          {"notes", "Thanks"},
                          {"createdAt", instant_value(clock.now())},
                          {"updatedAt", instant_value(clock.now())}}));

    // The ticked entries gain the invoice's id and nothing else, not even a new updatedAt; the rest
    // are as they were.
    const std::vector<Json> after = entries();
    // Stops the test when the counts differ, because the loop indexes both lists with the same
    // position.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        Json expected = before[i];
        const std::string entry = expected["id"];
        // t2 and m2 are not named here, so they are expected back exactly as they were.
        if (entry == "t1" || entry == "t3" || entry == "m1")
            expected["invoiceId"] = id;
        EXPECT_EQ(after[i].dump(), expected.dump());
    }

    // The invoice keeps its copy of the work when the mileage rate changes later.
    store->update("settings", 1, Json{{"mileageRateInPence", 60}});
    // 12915 as before. Priced again at 60, the 37 miles would give 2220 instead of 1665.
    EXPECT_EQ(invoice_total(store->get("invoices", id)->at("lineItems")), 3000 + 6750 + 1500 + 1665);
}

TEST_F(Invoices, AnEmptyDueDateStoresNoDueDateAndEmptyNotesNoNotes) {
    InvoiceForm bare = form();
    // Both members must be absent from the record, not null or "". Notes made only of spaces count
    // as empty.
    bare.due = "";
    bare.notes = "  ";
    const Json invoice = *store->get("invoices", create_invoice(*store, bare));
    EXPECT_FALSE(invoice.contains("dueAt"));
    EXPECT_FALSE(invoice.contains("notes"));
}

TEST_F(Invoices, ChecksRunInTheScreensOrderAndWriteNothing) {
    // This year ends on 5 April 2026, so the first two cases sit on either side of its boundary.
    close_year(*store, "2025/26", {});
    // Starts from the valid form and breaks only what a case names, so the message can come from
    // nothing else.
    auto with = [this](auto change) {
        InvoiceForm changed = form();
        change(changed);
        return changed;
    };
    struct Case {
        InvoiceForm form;
        std::string_view message;
    };
    const Case cases[] = {
        // The closed year comes first, before any other check fails.
        {with([](InvoiceForm& f) {
             f.issued = "2026-04-05";
             f.client_id = "";
             f.number = "";
         }),
         closed_year_invoice_message},
        {with([](InvoiceForm& f) {
             // One day later the guard lets the date through and the next failing check, the
             // client, answers.
             f.issued = "2026-04-06";
             f.client_id = "";
         }),
         "Please select a client"},
        {with([](InvoiceForm& f) {
             // Two things are wrong here, and the date is reported ahead of the client.
             f.issued = "";
             f.client_id = "";
         }),
         "Please enter a valid date"},
        {with([](InvoiceForm& f) { f.issued = "2026-02-30"; }), "Please enter a valid date"},
        {with([](InvoiceForm& f) { f.due = "15/01/2027"; }), "Please enter a valid due date"},
        {with([](InvoiceForm& f) { f.client_id = "gone"; }), "Please select a client"},
        {with([](InvoiceForm& f) {
             // A number of only blanks counts as missing, and it is reported ahead of the empty
             // selection.
             f.number = " \t";
             f.time_entry_ids.clear();
             f.mileage_entry_ids.clear();
         }),
         "Invoice number is required"},
        {with([](InvoiceForm& f) {
             f.time_entry_ids.clear();
             f.mileage_entry_ids.clear();
         }),
         "Select at least one entry"},
    };
    // Taken once for all cases: none of them may write, so the state must still be the same after
    // the last.
    const std::vector<Json> before = entries();
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.form), c.message) << c.form.issued << " " << c.form.client_id;
    EXPECT_TRUE(all("invoices").empty());
    EXPECT_EQ(entries(), before);

    // The guard looks only at the issued date: work of a closed year can be billed in an open one.
    store->add("timeEntries", time_entry("old", day(2025, 6, 1), 60, 100));
    // The work is dated 1 June 2025, within the closed year, and the form is issued on 15 December
    // 2026.
    InvoiceForm old_work = form();
    old_work.time_entry_ids = {"old"};
    EXPECT_EQ(refusal(old_work), "");
}

TEST_F(Invoices, EntriesChangedMeanwhileWriteNothing) {
    // Each ticks t2, which stays unbilled, and one entry another window changed after the lists were
    // shown.
    struct Case {
        // `what` labels the failure output, and `meanwhile` plays the other window before the form
        // is sent.
        const char* what;
        std::function<void(Store&)> meanwhile;
        std::vector<std::string> time;
        std::vector<std::string> mileage;
    };
    const Case cases[] = {
        {"billed",
         [](Store& s) {
             // Setting invoiceId is all it takes for an entry to stop being unbilled.
             s.update("timeEntries", "t3", Json{{"invoiceId", "elsewhere"}});
         },
         {"t2", "t3"},
         {}},
        {"deleted",
         [](Store& s) {
             s.write({"mileageEntries"}, [](Transaction& t) { t.remove("mileageEntries", "m1"); });
         },
         {"t2"},
         {"m1"}},
        {"moved to another client",
         [](Store& s) {
             s.update("timeEntries", "t1", Json{{"clientId", "beta"}});
         },
         {"t2", "t1"},
         {}},
        {"another client's all along", [](Store&) {}, {"t2"}, {"m2"}},
    };
    // The cases share one store and their changes add up: t3 stays billed and m1 stays deleted.
    // That is why each case ticks only t2 and the entry it changed itself.
    for (const Case& c : cases) {
        c.meanwhile(*store);
        InvoiceForm ticked = form();
        ticked.time_entry_ids = c.time;
        ticked.mileage_entry_ids = c.mileage;
        // Taken after the other window's change, so the comparison shows only what the refused
        // creation did.
        const std::vector<Json> before = entries();
        // t2 could still be billed, yet one missing entry is enough to refuse the whole invoice.
        EXPECT_EQ(refusal(ticked), entries_changed_message) << c.what;
        EXPECT_TRUE(all("invoices").empty()) << c.what;
        EXPECT_EQ(entries(), before) << c.what;
    }
}

TEST_F(Invoices, AFailurePartWayThroughWritesNothing) {
    // The last write of the creation, billing the mileage, fails after the invoice and the time
    // entries were written.
    auto db = sqlite::Database::open(directory / "brindle.db", sqlite::OpenMode::read_write_create);
    // A changed record is written again whole (INSERT OR REPLACE).
    db.exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON mileageEntries BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const std::vector<Json> before = entries();
    // The form ticks m1, so the creation does reach the trigger. The error comes from the database
    // and not from a check, so any exception will do.
    EXPECT_ANY_THROW(create_invoice(*store, form()));
    EXPECT_TRUE(all("invoices").empty());
    EXPECT_EQ(entries(), before);
}

TEST_F(Invoices, ProposalCountsEveryInvoiceWhateverItsStatus) {
    // With no invoice stored yet the numbering starts at 1.
    EXPECT_EQ(new_invoice_view(*store, "")["number"], "INV-001");
    store->write({"invoices"}, [](Transaction& t) {
        t.add("invoices", Json{{"id", "a"}, {"number", "INV-007"}, {"status", "paid"}});
        t.add("invoices", Json{{"id", "b"}, {"status", "void"}, {"number", "INV-010"}});
        // A nested "number" is not the invoice's.
        t.add("invoices", Json{{"id", "c"},
                               {"lineItems", Json::array({Json{{"number", "INV-500"}}})},
                               {"meta", Json{{"number", "INV-600"}}},
                               {"number", "Invoice 12"}});
    });
    // The largest is 10, from the void invoice. "Invoice 12" does not have the right form, and the
    // nested 500 and 600 are passed over.
    EXPECT_EQ(new_invoice_view(*store, "")["number"], "INV-011");

    // Takes the proposed number itself, which moves the next proposal on to 12.
    const std::string draft = create_invoice(*store, [&] {
        InvoiceForm f = form();
        f.number = "INV-011";
        return f;
    }());
    EXPECT_EQ(new_invoice_view(*store, "")["number"], "INV-012");
    store->write({"invoices"}, [&](Transaction& t) { t.remove("invoices", draft); });
    // The proposal comes from the invoices stored now and nothing remembers used numbers, so
    // deleting the latest one frees its number.
    EXPECT_EQ(new_invoice_view(*store, "")["number"], "INV-011");
}

TEST_F(Invoices, NewInvoiceViewStartsTodayDueInThirtyDays) {
    Json view = new_invoice_view(*store, "beta");
    EXPECT_EQ(view["clientId"], "beta");
    EXPECT_EQ(view["issued"], "2026-12-15");
    // 15 December plus 30 days crosses both the month and the year.
    EXPECT_EQ(view["due"], "2027-01-14");
    EXPECT_EQ(view["clients"].dump(), R"([{"id":"acme","name":"Acme"},{"id":"beta","name":"Beta"}])");
    // A client id that does not exist is no error; the screen just starts without a selection.
    EXPECT_EQ(new_invoice_view(*store, "gone")["clientId"], "");
}

TEST_F(Invoices, UnbilledWorkListsOldestFirstWithTheirValues) {
    // Gives t3 two charges for the plural wording. They total 300, yet its row still shows only
    // the 30 minutes at 6000.
    store->update("timeEntries", "t3", Json{{"expenses", Json::array({charge("A", 100), charge("B", 200)})}});
    const Json view = unbilled_work_view(*store, "acme");
    // The 50 minutes of t2 have no rate of their own and use the client's 6000, which gives
    // £50.00.
    EXPECT_EQ(
        view["time"].dump(),
        R"([{"id":"t2","description":"Work t2","detail":"1 Dec · 50m","value":"£50.00"},)"
        R"({"id":"t3","description":"Work t3","detail":"2 Dec · 30m · +2 charges","value":"£30.00"},)"
        R"({"id":"t1","description":"Work t1","detail":"3 Dec · 1h 30m · +1 charge","value":"£67.50"}])");
    EXPECT_EQ(view["mileage"].dump(),
              R"([{"id":"m1","description":"Drive m1","detail":"3 Dec · 37 mi","value":"£16.65"}])");
    EXPECT_TRUE(view["empty"].is_null());
    EXPECT_EQ(unbilled_work_view(*store, "beta")["time"].size(), 0u);
    EXPECT_TRUE(unbilled_work_view(*store, "beta")["empty"].is_null()); // m2 is beta's
    store->write({"mileageEntries"}, [](Transaction& t) { t.remove("mileageEntries", "m2"); });
    EXPECT_EQ(unbilled_work_view(*store, "beta")["empty"], "No unbilled entries for this client");
    // Without a client the lists are empty too, but the message is about a chosen client and so
    // stays null.
    EXPECT_TRUE(unbilled_work_view(*store, "")["empty"].is_null());

    // The total of the ticked entries includes their charges; ids no longer listed count for nothing.
    InvoiceForm ticked;
    // Only the client and the ticked ids matter for a total, so the number and the dates may stay
    // empty.
    ticked.client_id = "acme";
    ticked.time_entry_ids = {"t1", "gone"};
    ticked.mileage_entry_ids = {"m1"};
    EXPECT_EQ(invoice_selection_total(*store, ticked)["total"], "£99.15"); // 6750 + 1500 + 1665
}

TEST_F(Invoices, SelectionKeyChangesWithAnyChangeOfTheClientsUnbilledWork) {
    const std::string first = unbilled_work_view(*store, "acme")["selectionKey"];
    // Reading again without a change must give the same key, or the screen would tick every entry
    // again each time.
    EXPECT_EQ(unbilled_work_view(*store, "acme")["selectionKey"], first);
    // Work of another client and the settings leave it as it is.
    store->update("mileageEntries", "m2", Json{{"miles", 11}});
    // The rate alters the values shown in the mileage rows, yet the set of entries to tick is the
    // same.
    store->update("settings", 1, Json{{"mileageRateInPence", 50}});
    EXPECT_EQ(unbilled_work_view(*store, "acme")["selectionKey"], first);

    // One change of each kind: edited, added, billed and deleted. They run one after another on
    // the same store.
    std::vector<std::function<void()>> changes = {
        [&] {
            store->update("timeEntries", "t2", Json{{"notes", "changed"}});
        },
        [&] { store->add("mileageEntries", mileage_entry("m3", day(2026, 12, 9), 3)); },
        [&] {
            store->update("timeEntries", "t1", Json{{"invoiceId", "x"}});
        },
        [&] { store->write({"timeEntries"}, [](Transaction& t) { t.remove("timeEntries", "t3"); }); },
    };
    // Equal keys merge in the set, so its size tells whether every change led to a key not seen
    // before.
    std::set<std::string> keys = {first};
    for (const auto& change : changes) {
        change();
        keys.insert(unbilled_work_view(*store, "acme")["selectionKey"].get<std::string>());
    }
    // Four changes and the first key make five; a smaller set means some change went unnoticed or
    // led back to an earlier key.
    EXPECT_EQ(keys.size(), changes.size() + 1);
}

} // namespace

} // namespace brindle
