/*
 * Exercises entry views, saving, deleting and form reading against a real store in a temporary
 * directory. The fixture supplies a fixed clock and three clients that differ in rates, items and
 * default description. Most tests store or save a record, open it as the page would, change the
 * form and compare either the stored record or the refusal's message. Tables of cases carry the
 * edge values, with a trace naming the failing case.
 */
#include "core/base/failure.h"
#include "core/base/uuid.h"
#include "core/domain/entries.h"
#include "core/domain/financial_year.h"
#include "core/format/calendar.h"
#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <functional>
#include <gtest/gtest.h>

namespace brindle {

namespace {

// Instants count milliseconds, so this is 60 * 60 * 1000.
constexpr Instant hour = 3600000;
// Spelled out instead of using closed_year_entry_message, so a change of that wording shows up
// here as a failure.
constexpr const char* closed_message =
    "This financial year has been closed. Reopen it in Reports before making changes.";

// Saved dates are compared with this value, so a form's "2026-12-15" has to be stored as local
// midnight of that day.
Instant day(int year, int month, int date) {
    return local_midnight(year, month, date);
}

Json rate(const char* id, const char* description, int pence) {
    return Json{{"id", id}, {"description", description}, {"rateInPence", pence}};
}

Json item(const char* id, const char* description, int pence) {
    return Json{{"id", id}, {"description", description}, {"amountInPence", pence}};
}

// Runs the operation and answers the message of its Failure, or "" when it goes through, so one
// comparison covers both outcomes. A wrong kind is reported without stopping the test, and an
// exception of another type is not caught here.
std::string failure_of(const std::function<void()>& operation, FailureKind expected) {
    try {
        operation();
        return "";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind(), expected) << failure.what();
        return failure.what();
    }
}

// Passes every check as it stands: 90 minutes for an existing client on an open date. It chooses
// no rate, so saving it takes Acme's first, 6500. Tests change just the fields they are about.
EntryForm time_form() {
    EntryForm form;
    form.date = "2026-12-15";
    form.client_id = "acme";
    form.description = "Support";
    form.hours = "1";
    form.minutes = "30";
    return form;
}

// The mileage counterpart, also valid as it stands; its hours, minutes, rate and ticks are left
// empty.
EntryForm mileage_form() {
    EntryForm form;
    form.date = "2026-12-15";
    form.client_id = "acme";
    form.description = "Site visit";
    form.miles = "12";
    return form;
}

class Entries : public ::testing::Test {
  protected:
    // The order of these members matters. The store opens a file in the directory and is given the
    // clock, so both must be built before it; destruction runs in reverse and ends the store
    // first.
    testing::TemporaryDirectory directory;
    // Ten hours past midnight on 15 December 2026. Views without a usable date open on that day,
    // and saved records carry this exact instant.
    FixedClock clock{day(2026, 12, 15) + 10 * hour};
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);

    void SetUp() override {
        // Standard comes first, which makes 6500 the fallback rate; Weekend, at 9000, shows that a
        // rate was really matched or chosen.
        store->add("clients",
                   Json{{"id", "acme"},
                        {"name", "Acme"},
                        {"hourlyRates",
                         Json::array({rate("r-std", "Standard", 6500), rate("r-wkd", "Weekend", 9000)})},
                        {"chargeableItems",
                         Json::array({item("i-park", "Parking", 250), item("i-train", "Train", 1200)})}});
        // Written in small letters, so it sorts after Nil. It is the one client with a default
        // description, and its rate and item ids are unknown to Acme.
        store->add("clients", Json{{"id", "beta"},
                                   {"name", "beta"},
                                   {"defaultDescription", "Consulting"},
                                   {"hourlyRates", Json::array({rate("b-day", "Day", 5000)})},
                                   {"chargeableItems", Json::array({item("b-print", "Printing", 500)})}});
        // Has an empty list of rates and no chargeableItems member at all; both must work as
        // "none".
        store->add("clients", Json{{"id", "nil"}, {"name", "Nil"}, {"hourlyRates", Json::array()}});
    }

    // The message of the Failure that refuses the save, checked to be of `expected` kind; "" when the
    // save goes through.
    std::string refusal(WorkKind kind, const std::string& id, const EntryForm& form,
                        FailureKind expected = FailureKind::invalid) {
        // This is a real save: when "" comes back, the entry has been stored or changed.
        return failure_of([&] { save_entry(*store, kind, id, form); }, expected);
    }
    std::string deletion_refusal(WorkKind kind, const std::string& id, std::string_view date, Deletion mode,
                                 FailureKind expected = FailureKind::invalid) {
        // With Deletion::remove and no refusal, the entry is gone afterwards.
        return failure_of([&] { delete_entry(*store, kind, id, date, mode); }, expected);
    }

    // Saves and answers the stored record.
    Json saved(WorkKind kind, const std::string& id, const EntryForm& form) {
        try {
            // Reads the record back from the store, so tests see what was written and not what the
            // form held. A refusal is reported as a test failure and yields null.
            return store->get(table_of(kind), save_entry(*store, kind, id, form)).value_or(Json());
        } catch (const Failure& failure) {
            ADD_FAILURE() << failure.what();
            return Json();
        }
    }

    // The form the screen shows for a stored entry, as the page sends it back.
    EntryForm opened(WorkKind kind, const std::string& id) {
        // Going through the JSON reader as well as the view proves that the names form_json()
        // writes are the ones the reader expects. The entry must exist, since the result is
        // dereferenced unchecked.
        return entry_form_from_json((*entry_view(*store, kind, id))["form"]);
    }

    std::int64_t count(std::string_view table) {
        return store->read({table}, [table](Transaction& t) { return t.count(table); });
    }
};

} // namespace

TEST_F(Entries, NewEntryViews) {
    // Comparing the dumped text fixes the order of the members as well as their values, so a
    // member added to the view has to be added here too. It also fixes the order of the clients:
    // Acme, Nil, beta.
    EXPECT_EQ(
        new_entry_view(*store, WorkKind::time, "2026-12-01").dump(),
        R"({"kind":"time","id":"","title":"Log Time","saveLabel":"Log Time",)"
        R"("form":{"date":"2026-12-01","clientId":"","rateId":"","description":"","hours":"","minutes":"",)"
        R"("miles":"","ticked":[],"notes":""},"mileageDescription":"Mileage at 45p per mile","billed":null,)"
        R"("clients":[{"id":"acme","name":"Acme","newEntryDescription":"Care of Acme",)"
        R"("rates":[{"id":"r-std","label":"Standard — £65.00/hr"},{"id":"r-wkd","label":"Weekend — £90.00/hr"}],)"
        R"("items":[{"id":"i-park","description":"Parking","amount":"£2.50"},)"
        R"({"id":"i-train","description":"Train","amount":"£12.00"}]},)"
        R"({"id":"nil","name":"Nil","newEntryDescription":"Care of Nil","rates":[],"items":[]},)"
        R"({"id":"beta","name":"beta","newEntryDescription":"Consulting",)"
        R"("rates":[{"id":"b-day","label":"Day — £50.00/hr"}],)"
        R"("items":[{"id":"b-print","description":"Printing","amount":"£5.00"}]}]})");

    // A new mileage entry is described by the mileage rate of the settings (45p without them); a
    // missing or impossible date opens on today.
    Json mileage = new_entry_view(*store, WorkKind::mileage, "");
    EXPECT_EQ(mileage["title"], "Log Mileage");
    EXPECT_EQ(mileage["saveLabel"], "Log Mileage");
    EXPECT_EQ(mileage["form"]["date"], "2026-12-15");
    EXPECT_EQ(mileage["form"]["description"], "Mileage at 45p per mile");
    // Storing a rate of 52 must change both the new entry's description and the separate
    // mileageDescription member.
    store->put("settings", Json{{"id", 1}, {"mileageRateInPence", 52}});
    // There is no 30 February, so this date is replaced by the clock's day just as an empty one
    // is.
    mileage = new_entry_view(*store, WorkKind::mileage, "2026-02-30");
    EXPECT_EQ(mileage["form"]["date"], "2026-12-15");
    EXPECT_EQ(mileage["form"]["description"], "Mileage at 52p per mile");
    EXPECT_EQ(mileage["mileageDescription"], "Mileage at 52p per mile");
    // A time entry starts undescribed, because its suggestion depends on the client and travels
    // with each client as newEntryDescription.
    EXPECT_EQ(new_entry_view(*store, WorkKind::time, "")["form"]["description"], "");
}

TEST_F(Entries, ExistingEntryViews) {
    // 135 minutes must open as 2 hours and 15 minutes, and the stored 9000 pence must find r-wkd
    // rather than the first rate.
    store->add(
        "timeEntries",
        Json{{"id", "t1"},
             {"clientId", "acme"},
             {"date", instant_value(day(2026, 11, 3))},
             {"minutes", 135},
             {"description", "Support"},
             {"rateInPence", 9000},
             {"expenses",
              Json::array({Json{{"itemId", "i-train"}, {"description", "Train"}, {"amountInPence", 1200}}})},
             {"notes", "Late"}});
    Json view = *entry_view(*store, WorkKind::time, "t1");
    EXPECT_EQ(view["title"], "Edit Time Entry");
    EXPECT_EQ(view["saveLabel"], "Save Changes");
    EXPECT_EQ(view["billed"], nullptr);
    EXPECT_EQ(
        view["form"].dump(),
        R"({"date":"2026-11-03","clientId":"acme","rateId":"r-wkd","description":"Support","hours":"2",)"
        R"("minutes":"15","miles":"","ticked":["i-train"],"notes":"Late"})");

    // In British time the clocks go forward on this date; the stored local midnight still has to
    // open as the same day.
    store->add("mileageEntries", Json{{"id", "m1"},
                                      {"clientId", "beta"},
                                      {"date", instant_value(day(2026, 3, 29))},
                                      {"miles", 12},
                                      {"description", "Mileage at 45p per mile"}});
    // The description is the stored text, not one built from the settings, and the fields for time
    // stay empty.
    view = *entry_view(*store, WorkKind::mileage, "m1");
    EXPECT_EQ(view["title"], "Edit Mileage Entry");
    EXPECT_EQ(view["form"].dump(),
              R"({"date":"2026-03-29","clientId":"beta","rateId":"","description":"Mileage at 45p per mile",)"
              R"("hours":"","minutes":"","miles":"12","ticked":[],"notes":""})");
}

TEST_F(Entries, DurationAndMilesAreWholeNumbers) {
    struct Case {
        WorkKind kind;
        const char* hours;
        const char* minutes;
        const char* miles;
        std::int64_t stored; // 0: refused
    };
    // Text after the number is ignored, so " 2h" and "5 min" make 125 minutes, and an exponent
    // counts, so "1e1" is 10 hours or 600. Fractions are cut, never rounded: "0.9" and "0.9" come
    // to 0. A negative hour is subtracted from the minutes: "-1" with "90" leaves 30, but with
    // "59" it leaves -1 and is refused.
    const Case cases[] = {
        {WorkKind::time, "1", "30", "", 90},       {WorkKind::time, "", "30", "", 30},
        {WorkKind::time, "1", "75", "", 135},      {WorkKind::time, "1.9", "", "", 60},
        {WorkKind::time, " 2h", "5 min", "", 125}, {WorkKind::time, "1e1", "", "", 600},
        {WorkKind::time, "-1", "90", "", 30},      {WorkKind::time, "0", "0", "", 0},
        {WorkKind::time, "", "", "", 0},           {WorkKind::time, "0.9", "0.9", "", 0},
        {WorkKind::time, "abc", "", "", 0},        {WorkKind::time, "-1", "59", "", 0},
        {WorkKind::mileage, "", "", "12.7", 12},   {WorkKind::mileage, "", "", "3 mi", 3},
        {WorkKind::mileage, "", "", "", 0},        {WorkKind::mileage, "", "", "0.9", 0},
        {WorkKind::mileage, "", "", "-4", 0},
    };
    for (const auto& c : cases) {
        bool time = c.kind == WorkKind::time;
        SCOPED_TRACE(std::string(c.hours) + "|" + c.minutes + "|" + c.miles);
        EntryForm form = time ? time_form() : mileage_form();
        form.hours = c.hours;
        form.minutes = c.minutes;
        form.miles = c.miles;
        // Zero can stand for a refusal in the table because no entry with an amount of zero can be
        // saved.
        if (c.stored == 0) {
            EXPECT_EQ(refusal(c.kind, "", form), time ? "Please enter a duration" : "Please enter miles");
            continue;
        }
        // The number is read from the stored record, so the conversion from typed text to a whole
        // amount is covered end to end.
        EXPECT_EQ(saved(c.kind, "", form)[time ? "minutes" : "miles"], c.stored);
    }
}

// The largest amounts of work an entry holds, and one more; amounts whose pence would not fit in 64
// bits are refused the same way.
TEST_F(Entries, DurationAndMilesAreBounded) {
    struct Case {
        WorkKind kind;
        const char* hours;
        const char* minutes;
        const char* miles;
        bool saved;
    };
    // The time limit is 600,000 minutes however they are split: "9999" with "60" reaches it
    // exactly, and "10000" with "1" goes one minute over. For mileage, 100,000 passes and 100,001
    // does not.
    const Case cases[] = {
        {WorkKind::time, "10000", "", "", true},   {WorkKind::time, "9999", "60", "", true},
        {WorkKind::time, "10000", "1", "", false}, {WorkKind::time, "1e15", "", "", false},
        {WorkKind::mileage, "", "", "100000", true}, {WorkKind::mileage, "", "", "100001", false},
        {WorkKind::mileage, "", "", "9e15", false},
    };
    for (const auto& c : cases) {
        bool time = c.kind == WorkKind::time;
        SCOPED_TRACE(std::string(c.hours) + "|" + c.minutes + "|" + c.miles);
        EntryForm form = time ? time_form() : mileage_form();
        form.hours = c.hours;
        form.minutes = c.minutes;
        form.miles = c.miles;
        std::string limit(time ? duration_limit_message : miles_limit_message);
        // An empty message means the entry was saved, so the accepted cases also prove that the
        // limit itself is allowed.
        EXPECT_EQ(refusal(c.kind, "", form), c.saved ? "" : limit);
    }
}

TEST_F(Entries, SavingChecksInOrder) {
    struct Case {
        const char* what;
        std::function<void(EntryForm&)> change;
        const char* message;
    };
    // Where order matters, a case breaks a later field as well, so the expected message shows
    // which check ran first.
    const Case cases[] = {
        {"empty date before the other fields",
         [](EntryForm& f) {
             // The client is missing too, yet the message must be about the date.
             f.date = "";
             f.client_id = "";
         },
         "Please enter a valid date"},
        {"impossible date", [](EntryForm& f) { f.date = "2026-02-30"; }, "Please enter a valid date"},
        {"date of another shape", [](EntryForm& f) { f.date = "15/12/2026"; }, "Please enter a valid date"},
        {"no client before the description",
         [](EntryForm& f) {
             // With both missing, the client has to be reported before the description.
             f.client_id = "";
             f.description = "";
         },
         "Please select a client"},
        {"a client that no longer exists", [](EntryForm& f) { f.client_id = "gone"; },
         "Please select a client"},
        {"blank description before the duration",
         [](EntryForm& f) {
             // A space and a line break count as an empty description. The duration is emptied as
             // well, to show that it is checked later.
             f.description = " \n";
             f.hours = "";
             f.minutes = "";
         },
         "Description is required"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new form for each case keeps one case's damage out of the next.
        EntryForm form = time_form();
        c.change(form);
        EXPECT_EQ(refusal(WorkKind::time, "", form), c.message);
    }
    // None of the refused saves may have left a record behind.
    EXPECT_EQ(count("timeEntries"), 0);
}

TEST_F(Entries, ClosedYearGuardComesFirst) {
    // Years begin on 1 January: "2025/26" runs through 2025.
    store->put("companyProfile", Json{{"id", 1}, {"financialYearStart", Json{{"month", 1}, {"day", 1}}}});
    close_year(*store, "2025/26", {});
    // The first and last day of the closed year, and the days on either side of it. With years
    // beginning on 6 April, 5 April 2025 would lie outside 2025/26 and 1 March 2026 inside it, so
    // these two show that the profile's start is used.
    const std::pair<const char*, bool> dates[] = {
        {"2025-01-01", true},  {"2025-04-05", true},  {"2025-12-31", true},
        {"2024-12-31", false}, {"2026-01-01", false}, {"2026-03-01", false},
    };
    // This entry has no date of its own, so the date sent with the request is all that can block
    // its deletion.
    store->add("mileageEntries", Json{{"id", "m0"}, {"clientId", "acme"}, {"miles", 3}});
    for (const auto& [date, closed] : dates) {
        SCOPED_TRACE(date);
        // Nothing but the date is filled in. A closed date must win over the missing client; an
        // open one lets the checks go on to the client.
        EntryForm empty;
        empty.date = date;
        EXPECT_EQ(refusal(WorkKind::mileage, "", empty),
                  closed ? closed_message : "Please select a client");
        // Checking without deleting lets the same entry serve for all the dates, which the count
        // after the loop confirms.
        EXPECT_EQ(deletion_refusal(WorkKind::mileage, "m0", date, Deletion::check_only),
                  closed ? closed_message : "");
    }
    EXPECT_EQ(count("mileageEntries"), 1);

    // The stored date is guarded as well as the new one: an entry of a closed year can be neither
    // changed, nor moved out of the year, nor deleted by sending another date.
    Json entry{{"id", "t1"},    {"clientId", "acme"},       {"date", instant_value(day(2025, 6, 1))},
               {"minutes", 60}, {"description", "Support"}, {"rateInPence", 6500}};
    store->add("timeEntries", entry);
    EntryForm form = opened(WorkKind::time, "t1");
    form.hours = "3";
    // The first date is the stored one. The second is in an open year, so there the refusal can
    // come from the stored date alone.
    for (const char* date : {"2025-06-01", "2026-01-02"}) {
        SCOPED_TRACE(date);
        form.date = date;
        EXPECT_EQ(refusal(WorkKind::time, "t1", form), closed_message);
        for (Deletion mode : {Deletion::check_only, Deletion::remove})
            EXPECT_EQ(deletion_refusal(WorkKind::time, "t1", date, mode), closed_message);
    }
    // After two refused saves and four refused deletions the record must be exactly what was
    // stored.
    EXPECT_EQ(*store->get("timeEntries", "t1"), entry);

    reopen_year(*store, "2025/26");
    // The form still holds 2026-01-02 from the last pass of the loop, so this save is the very
    // move that was refused while the year was closed.
    EXPECT_EQ(instant_of(saved(WorkKind::time, "t1", form)["date"]), day(2026, 1, 2));
    // A check that passes must leave the entry in place; the removal after it must not.
    EXPECT_EQ(deletion_refusal(WorkKind::time, "t1", "2026-01-02", Deletion::check_only), "");
    EXPECT_TRUE(store->get("timeEntries", "t1"));
    EXPECT_EQ(deletion_refusal(WorkKind::time, "t1", "2026-01-02", Deletion::remove), "");
    EXPECT_FALSE(store->get("timeEntries", "t1"));
}

TEST_F(Entries, NewRecords) {
    EntryForm form = time_form();
    form.description = "  Support ";
    form.rate_id = "r-wkd";
    // The ids are out of the client's order, and b-print belongs to beta. The record is expected
    // to hold Parking, then Train, and nothing for b-print.
    form.ticked = {"i-train", "b-print", "i-park"};
    form.notes = " Call-out \n";
    Json time = saved(WorkKind::time, "", form);
    // The id is random, so its form is checked here and its value is then copied into the expected
    // record.
    ASSERT_TRUE(is_canonical_uuid(time["id"].get<std::string>()));
    Json expected{
        {"id", time["id"]},
        {"clientId", "acme"},
        {"date", instant_value(day(2026, 12, 15))},
        {"minutes", 90},
        {"description", "Support"},
        {"rateInPence", 9000},
        {"expenses",
         Json::array({Json{{"itemId", "i-park"}, {"description", "Parking"}, {"amountInPence", 250}},
                      Json{{"itemId", "i-train"}, {"description", "Train"}, {"amountInPence", 1200}}})},
        {"notes", "Call-out"},
        {"createdAt", instant_value(clock.now())},
        {"updatedAt", instant_value(clock.now())}};
    // Comparing whole records also catches a member that should not be there, such as an
    // invoiceId.
    EXPECT_EQ(time, expected);

    // One rate is taken without choosing it; a client without rates leaves the rate out.
    form = time_form();
    // No rate id is set in this form, so beta's 5000 is taken as the first of its rates.
    form.client_id = "beta";
    EXPECT_EQ(saved(WorkKind::time, "", form)["rateInPence"], 5000);
    form.client_id = "nil";
    // The client has no items, so the ticked id matches nothing and the expenses member must be
    // absent, not an empty array.
    form.ticked = {"i-park"};
    Json bare = saved(WorkKind::time, "", form);
    for (const char* absent : {"rateInPence", "expenses", "notes"})
        EXPECT_FALSE(bare.contains(absent)) << absent;

    form = mileage_form();
    // A rate, a tick and hours are filled in on purpose: a mileage record must ignore all three.
    form.rate_id = "r-wkd";
    form.ticked = {"i-park"};
    form.hours = "5";
    Json mileage = saved(WorkKind::mileage, "", form);
    EXPECT_EQ(mileage, (Json{{"id", mileage["id"]},
                             {"clientId", "acme"},
                             {"date", instant_value(day(2026, 12, 15))},
                             {"miles", 12},
                             {"description", "Site visit"},
                             {"createdAt", instant_value(clock.now())},
                             {"updatedAt", instant_value(clock.now())}}));
}

TEST_F(Entries, RateOfAnExistingTimeEntry) {
    struct Case {
        const char* what;
        const char* client;
        Json stored_rate; // null: absent
        const char* shown;
        Json saved_rate; // null: absent
    };
    // A stored 9000 is found among Acme's rates and survives the save. A stored 7000 is not, so
    // the form shows r-std and saving changes the amount to 6500. For the client without rates the
    // form shows none, and saving removes the stored 7000.
    const Case cases[] = {
        {"the matching rate", "acme", 9000, "r-wkd", 9000},
        {"the stored rate is gone: the first rate", "acme", 7000, "r-std", 6500},
        {"no stored rate: the first rate", "acme", nullptr, "r-std", 6500},
        {"a client without rates", "nil", 7000, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json entry{{"id", "t1"},
                   {"clientId", c.client},
                   {"date", instant_value(day(2026, 12, 1))},
                   {"minutes", 60},
                   {"description", "Support"}};
        if (!c.stored_rate.is_null())
            entry["rateInPence"] = c.stored_rate;
        // Replaces the entry under the same id, so nothing is carried over from the case before.
        store->put("timeEntries", entry);
        EntryForm form = opened(WorkKind::time, "t1");
        EXPECT_EQ(form.rate_id, c.shown);
        // The form is saved just as it was opened, so any change of the amount comes from the rate
        // that was shown.
        Json record = saved(WorkKind::time, "t1", form);
        // An absent member reads as null here, which lets the table use null for "no rate stored".
        EXPECT_EQ(record.value("rateInPence", Json()), c.saved_rate);
    }
}

TEST_F(Entries, ChangingTheClientOfAnExistingTimeEntry) {
    EntryForm form = time_form();
    form.rate_id = "r-wkd";
    form.ticked = {"i-park"};
    std::string id = saved(WorkKind::time, "", form)["id"];

    form = opened(WorkKind::time, id);
    // Only the client and one tick change; the form still carries r-wkd and i-park from Acme. Beta
    // knows neither, so the rate falls back to its first, 5000, and Printing is the one charge
    // stored.
    form.client_id = "beta";
    form.ticked.push_back("b-print");
    Json record = saved(WorkKind::time, id, form);
    EXPECT_EQ(record["clientId"], "beta");
    EXPECT_EQ(record["description"], "Support");
    EXPECT_EQ(record["rateInPence"], 5000);
    EXPECT_EQ(
        record["expenses"],
        Json::array({Json{{"itemId", "b-print"}, {"description", "Printing"}, {"amountInPence", 500}}}));

    // A rate of the new client that is chosen is the one stored.
    form = opened(WorkKind::time, id);
    // The opened form has b-print ticked, an id Acme does not have. No charge is left after the
    // change, so the expenses member must disappear.
    form.client_id = "acme";
    form.rate_id = "r-wkd";
    record = saved(WorkKind::time, id, form);
    EXPECT_EQ(record["rateInPence"], 9000);
    EXPECT_FALSE(record.contains("expenses"));
}

TEST_F(Entries, ChargesAreCopiedWhenSaved) {
    EntryForm form = time_form();
    form.ticked = {"i-park"};
    std::string id = saved(WorkKind::time, "", form)["id"];

    // Changes the item's name and price under the same id, after the entry has taken its copy.
    store->update("clients", "acme",
                  Json{{"chargeableItems",
                        Json::array({item("i-park", "Car park", 300), item("i-train", "Train", 1200)})}});
    Json expected_before =
        Json::array({Json{{"itemId", "i-park"}, {"description", "Parking"}, {"amountInPence", 250}}});
    // The entry keeps Parking at 250: changing the client must not reach into entries already
    // saved.
    EXPECT_EQ((*store->get("timeEntries", id))["expenses"], expected_before);

    // Saving without touching the form is enough to take over the new name and price, because the
    // tick holds only the id.
    Json record = saved(WorkKind::time, id, opened(WorkKind::time, id));
    EXPECT_EQ(record["expenses"],
              Json::array({Json{{"itemId", "i-park"}, {"description", "Car park"}, {"amountInPence", 300}}}));
}

TEST_F(Entries, UpdateRemovesEmptiedFieldsAndKeepsTheRest) {
    // A day before the clock's time, so a kept createdAt can be told from a freshly stamped one.
    Instant created = clock.now() - 24 * hour;
    // Holds three kinds of member: those the form can empty, those it never writes, such as
    // source, and an invoiceId that is present but undefined and so does not lock the entry.
    Json entry{
        {"id", "t1"},
        {"clientId", "acme"},
        {"date", instant_value(day(2026, 12, 1))},
        {"minutes", 60},
        {"description", "Support"},
        {"rateInPence", 6500},
        {"expenses",
         Json::array({Json{{"itemId", "i-park"}, {"description", "Parking"}, {"amountInPence", 250}}})},
        {"notes", "Late"},
        {"invoiceId", undefined_value()},
        {"source", "import"},
        {"createdAt", instant_value(created)},
        {"updatedAt", instant_value(created)}};
    store->add("timeEntries", entry);
    EntryForm form = opened(WorkKind::time, "t1");
    // This client has no rates, so moving the entry to it must remove the stored rate.
    form.client_id = "nil";
    form.ticked.clear();
    // Blanks count as empty notes, so the member goes rather than being stored as spaces.
    form.notes = "  ";
    Json record = saved(WorkKind::time, "t1", form);
    for (const char* gone : {"rateInPence", "expenses", "notes"})
        EXPECT_FALSE(record.contains(gone)) << gone;
    // The update must leave this member as it was, undefined but still present.
    EXPECT_TRUE(is_undefined(record["invoiceId"]));
    EXPECT_EQ(record["source"], "import");
    EXPECT_EQ(instant_of(record["createdAt"]), created);
    EXPECT_EQ(instant_of(record["updatedAt"]), clock.now());

    store->add("mileageEntries", Json{{"id", "m1"},
                                      {"clientId", "acme"},
                                      {"date", instant_value(day(2026, 12, 1))},
                                      {"miles", 8},
                                      {"description", "Visit"},
                                      {"notes", "Via depot"},
                                      {"createdAt", instant_value(created)}});
    form = opened(WorkKind::mileage, "m1");
    // Notes are the one optional member of a mileage entry, and emptying them must remove the
    // member here as well.
    form.notes = "";
    record = saved(WorkKind::mileage, "m1", form);
    EXPECT_FALSE(record.contains("notes"));
    EXPECT_EQ(instant_of(record["createdAt"]), created);
}

TEST_F(Entries, BilledEntriesAreLocked) {
    struct Case {
        bool detailed;
        const char* invoice_status; // nullptr: the invoice is not there
        const char* notice;
    };
    // The invoice's status appears in the notice when the detailed setting is on and the invoice
    // exists; otherwise the general message is used.
    const Case cases[] = {
        {false, "sent", "This entry has been billed and cannot be edited."},
        {true, "sent", "This entry is on a sent invoice and cannot be edited."},
        {true, "paid", "This entry is on a paid invoice and cannot be edited."},
        {true, nullptr, "This entry has been billed and cannot be edited."},
    };
    Json entry{{"id", "t1"},    {"clientId", "acme"},       {"date", instant_value(day(2026, 12, 1))},
               {"minutes", 60}, {"description", "Support"}, {"invoiceId", "inv1"}};
    store->add("timeEntries", entry);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        store->put("settings", Json{{"id", 1}, {"detailedEntryStatus", c.detailed}});
        // Invoices are cleared for each case so that inv1 can be added anew, and so that the last
        // case really finds no invoice.
        store->write({"invoices"}, [](Transaction& t) { t.clear("invoices"); });
        if (c.invoice_status)
            store->add("invoices", Json{{"id", "inv1"}, {"status", c.invoice_status}});
        EXPECT_EQ((*entry_view(*store, WorkKind::time, "t1"))["billed"],
                  (Json{{"notice", c.notice}, {"invoiceId", "inv1"}}));
    }

    EntryForm form = opened(WorkKind::time, "t1");
    // The change is valid in itself, so the invoice is the only reason left for the refusal.
    form.hours = "2";
    EXPECT_EQ(refusal(WorkKind::time, "t1", form), billed_entry_message);
    for (Deletion mode : {Deletion::check_only, Deletion::remove})
        EXPECT_EQ(deletion_refusal(WorkKind::time, "t1", "2026-12-01", mode),
                  billed_entry_message);
    // Neither the refused save nor the refused deletions may have altered the record.
    EXPECT_EQ(*store->get("timeEntries", "t1"), entry);
}

TEST_F(Entries, AnEmptyOrNullInvoiceIdIsUnbilled) {
    // Both values are present in the record and still mean unbilled, so the notice must be null,
    // the save must go through and the deletion check must pass.
    for (Json invoice : {Json(nullptr), Json("")}) {
        SCOPED_TRACE(invoice.dump());
        Json entry{{"id", "t1"},    {"clientId", "acme"},       {"date", instant_value(day(2026, 12, 1))},
                   {"minutes", 60}, {"description", "Support"}, {"invoiceId", invoice}};
        store->put("timeEntries", entry);
        EXPECT_EQ((*entry_view(*store, WorkKind::time, "t1"))["billed"], nullptr);
        EntryForm form = opened(WorkKind::time, "t1");
        form.hours = "2";
        // Two hours with the opened entry's 0 minutes make 120.
        EXPECT_EQ(saved(WorkKind::time, "t1", form)["minutes"], 120);
        EXPECT_EQ(deletion_refusal(WorkKind::time, "t1", form.date, Deletion::check_only), "");
    }
}

// Entries without a valid date come only from imported files: they open with the date empty and are
// saved only once they have one.
TEST_F(Entries, AnUndatedEntryOpensAndAsksForADate) {
    // The first case leaves the member out altogether; the second stores a date value that is
    // marked invalid.
    for (Json date : {Json(), invalid_instant_value()}) {
        Json entry{{"id", "t1"}, {"clientId", "acme"}, {"minutes", 60}, {"description", "Support"}};
        if (!date.is_null())
            entry["date"] = date;
        store->put("timeEntries", entry);
        EntryForm form = opened(WorkKind::time, "t1");
        EXPECT_EQ(form.date, "");
        // With no date to test, the closed-year guard lets the form through, and the refusal comes
        // from the check of the date after it.
        EXPECT_EQ(refusal(WorkKind::time, "t1", form), "Please enter a valid date");
        form.date = "2026-12-01";
        // Once a date is supplied the same form can be saved; the missing stored date must not
        // block it.
        EXPECT_EQ(instant_of(saved(WorkKind::time, "t1", form)["date"]), day(2026, 12, 1));
    }
}

TEST_F(Entries, MissingEntries) {
    // The id exists in the mileage table, so looking it up as a time entry shows that each kind is
    // searched in its own table.
    store->add("mileageEntries", Json{{"id", "m1"}, {"clientId", "acme"}, {"miles", 3}});
    EXPECT_EQ(entry_view(*store, WorkKind::time, "m1"), std::nullopt);
    // The form is valid, so the missing entry alone can cause the refusal, and its kind must be
    // not_found rather than invalid.
    EXPECT_EQ(refusal(WorkKind::time, "m1", time_form(), FailureKind::not_found), "There is no such entry.");
    EXPECT_EQ(deletion_refusal(WorkKind::time, "m1", "2026-12-15", Deletion::remove, FailureKind::not_found),
              "There is no such entry.");
    // A save under an unknown id must fail and not create the entry.
    EXPECT_EQ(count("timeEntries"), 0);
    EXPECT_TRUE(store->get("mileageEntries", "m1"));
    EXPECT_EQ(work_kind_named("expense"), std::nullopt);
}

TEST_F(Entries, UnreadableFormState) {
    // A body that is not an object, a date sent as a number, a ticked value that is not a list,
    // and a list holding something other than text. Unlike the duration and miles, a date is not
    // accepted as a number.
    const char* bodies[] = {R"([])", R"({"date":20261215})", R"({"ticked":"i-park"})", R"({"ticked":[1]})"};
    for (const char* body : bodies)
        EXPECT_THROW(entry_form_from_json(Json::parse(body)), Failure) << body;

    // A number input's value sent as a number counts as its text; absent members are empty.
    EntryForm form = entry_form_from_json(Json::parse(R"({"hours":1.5,"minutes":null,"miles":12})"));
    // The fraction is kept at this stage; it is cut off when the form is saved.
    EXPECT_EQ(form.hours, "1.5");
    EXPECT_EQ(form.minutes, "");
    EXPECT_EQ(form.miles, "12");
    EXPECT_EQ(form.date, "");
    EXPECT_TRUE(form.ticked.empty());
}

} // namespace brindle
