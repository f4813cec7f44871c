/*
 * Exercises client forms, saving, listing and deletion through a real store in a temporary
 * directory, with a fixed clock so that stamps can be compared exactly. The saving tests start
 * from a form that would be accepted or from a stored client, change parts of it and inspect the
 * record read back. Many expectations compare whole JSON dumps, which pins member order and absent
 * members as well as values. The last test covers upcoming invoice dates and needs no store.
 */
#include "core/base/failure.h"
#include "core/base/uuid.h"
#include "core/domain/clients.h"
#include "core/format/calendar.h"
#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <functional>
#include <gtest/gtest.h>

namespace brindle {

namespace {

// Instants count milliseconds, so this is 60 × 60 × 1000.
constexpr Instant hour = 3600000;
// Both ids are canonical version-4 UUIDs (a 4 at index 14, then 9 and 8 at index 19), so saving
// keeps them as they are.
constexpr const char* rate_id = "6f1d2c4e-8a3b-4c5d-9e6f-7a8b9c0d1e2f";
constexpr const char* item_id = "0c9b8a7d-6e5f-4a3b-8c2d-1e0f9a8b7c6d";

// The hours are elapsed time after local midnight, which equals the clock time on days without a
// clock change.
Instant at(int year, int month, int day, int hours = 0) {
    return local_midnight(year, month, day) + hours * hour;
}

// The smallest change to a new form that passes the checks, plus one item so that the item checks
// have something to work on. The item's empty id is replaced on saving.
ClientForm valid_form() {
    ClientForm form = new_client_form();
    form.name = "Acme";
    form.rates[0].amount = "65";
    form.items.push_back({"", "Travel", "2.50"});
    return form;
}

class Clients : public ::testing::Test {
  protected:
    // Members are built in this order and destroyed in reverse. The store opens a file in the
    // directory and is given the clock, so both must exist before it and outlive it.
    testing::TemporaryDirectory directory;
    FixedClock clock{at(2025, 3, 12, 10)};
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);

    // Reads the record back after save_client(), so what is checked is what was stored. With an
    // empty form.id each call adds another client.
    Json saved(const ClientForm& form) { return *store->get("clients", save_client(*store, form)); }

    std::int64_t count(std::string_view table) {
        return store->read({table}, [table](Transaction& t) { return t.count(table); });
    }

    // With this record present, save_client() treats Google as connected and keeps a calendar
    // reminder.
    void connect_google() { store->put("connections", Json{{"id", "google"}, {"email", "me@example.test"}}); }
};

} // namespace

// The ids run against the expected order, so the sorting must come from the names: N, Z, a and É
// are 0x4E, 0x5A, 0x61 and 0xC9 as code units. A dictionary order would put "apple" first.
TEST_F(Clients, ListedInCodeUnitOrderWithRateLines) {
    auto add = [this](const char* id, const char* name, Json rates, Json contacts) {
        store->add("clients",
                   Json{{"id", id}, {"name", name}, {"contacts", contacts}, {"hourlyRates", rates}});
    };
    Json one_rate = Json::array({Json{{"id", "r"}, {"description", "Standard"}, {"rateInPence", 6500}}});
    Json two_rates =
        Json::array({one_rate[0], Json{{"id", "s"}, {"description", "Weekend"}, {"rateInPence", 9000}}});
    add("1", "Émile", two_rates,
        Json::array({Json{{"id", "c"}, {"name", "Em"}, {"email", "em@emile.test"}}}));
    add("2", "apple", one_rate, Json::array({Json{{"id", "c"}, {"name", "No mail"}}}));
    add("3", "Zebra", one_rate,
        Json::array({Json{{"id", "c"}, {"name", "Zed"}, {"email", "z@zebra.test"}},
                     Json{{"id", "d"}, {"name", "Second"}, {"email", "second@zebra.test"}}}));
    // Neither rates nor contacts: the row still carries a rate line and a null e-mail.
    add("4", "Nil", Json::array(), Json::array());

    EXPECT_EQ(client_list_view(*store).dump(),
              R"({"clients":[{"id":"4","name":"Nil","rateLine":"0 rates","email":null},)"
              R"({"id":"3","name":"Zebra","rateLine":"£65.00/hr","email":"z@zebra.test"},)"
              R"({"id":"2","name":"apple","rateLine":"£65.00/hr","email":null},)"
              R"({"id":"1","name":"Émile","rateLine":"2 rates","email":"em@emile.test"}]})");
}

TEST_F(Clients, SavingChecksInOrder) {
    struct Case {
        const char* what;
        std::function<void(ClientForm&)> change;
        const char* message;
    };
    // Some cases break two rules at once, and the expected message shows which check comes first.
    const Case cases[] = {
        {"blank name before anything else",
         [](ClientForm& f) {
             f.name = "  ";
             f.rates.clear();
         },
         "Name is required"},
        {"no rate", [](ClientForm& f) { f.rates.clear(); }, "At least one rate is required"},
        {"rate without description", [](ClientForm& f) { f.rates[0].description = " "; },
         "Each rate must have a description"},
        {"rate without amount", [](ClientForm& f) { f.rates[0].amount = ""; },
         "Each rate must have a valid amount"},
        {"rate amount not a number", [](ClientForm& f) { f.rates[0].amount = "£65"; },
         "Each rate must have a valid amount"},
        {"first row's amount before second row's description",
         [](ClientForm& f) {
             f.rates[0].amount = "abc";
             f.rates.push_back({"", "", "10"});
         },
         "Each rate must have a valid amount"},
        {"rates before items",
         [](ClientForm& f) {
             // The item and the added second rate both lack a description; the rate's message wins
             // because rates are checked before items.
             f.items[0].description = "";
             f.rates.push_back({"", "", "10"});
         },
         "Each rate must have a description"},
        {"item without description", [](ClientForm& f) { f.items[0].description = ""; },
         "Each chargeable item must have a description"},
        {"item amount not a number", [](ClientForm& f) { f.items[0].amount = "."; },
         "Each chargeable item must have a valid amount"},
        // Amounts are bounded far beyond any real business, so no total can overflow.
        {"rate above £10,000,000", [](ClientForm& f) { f.rates[0].amount = "10000000.01"; },
         "Each rate must be no more than £10,000,000.00"},
        {"rate far below", [](ClientForm& f) { f.rates[0].amount = "-1e12"; },
         "Each rate must be no more than £10,000,000.00"},
        {"item above £10,000,000", [](ClientForm& f) { f.items[0].amount = "1e9"; },
         "Each chargeable item must be no more than £10,000,000.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh form for each case keeps one change from leaking into the next.
        ClientForm form = valid_form();
        c.change(form);
        EXPECT_EQ(client_form_error(form), c.message);
        try {
            // The message must also reach the caller as a Failure, so returning normally counts as
            // an error here.
            save_client(*store, form);
            ADD_FAILURE() << "saved";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), c.message);
            EXPECT_EQ(failure.kind(), FailureKind::invalid);
        }
    }
    // None of the refused forms left a record behind.
    EXPECT_EQ(count("clients"), 0);

    // Negative amounts and numbers followed by other characters pass.
    ClientForm form = valid_form();
    form.rates[0].amount = "-5";
    form.items[0].amount = "3 each";
    EXPECT_EQ(client_form_error(form), std::nullopt);
    // Exactly the limit is accepted: £10,000,000 is 1,000,000,000 pence.
    form.rates[0].amount = "10000000";
    form.items[0].amount = "\u00A02.50"; // pasted after a no-break space
    // The form's id stays empty, so this line and the next each save a client of their own.
    EXPECT_EQ(saved(form)["hourlyRates"][0]["rateInPence"], 1'000'000'000);
    EXPECT_EQ(saved(form)["chargeableItems"][0]["amountInPence"], 250);
}

TEST_F(Clients, AmountsInPoundsBecomePence) {
    // 12.345 rounds up to 1235, but 1.005 gives 100 and not 101, in line with its nearest double
    // lying slightly below it. Text after the number is ignored, so "12abc" counts as 12.
    const std::pair<const char*, Money> cases[] = {
        {"12.345", 1235}, {"1.005", 100}, {"65", 6500}, {" 7.5", 750},
        {"12abc", 1200},  {"-5", -500},   {"0.1", 10},
    };
    ClientForm form = valid_form();
    // Without the standard rate, rate i in the record lines up with cases[i].
    form.rates.clear();
    for (const auto& [typed, pence] : cases)
        form.rates.push_back({"", std::string("Rate ") + typed, typed});
    Json client = saved(form);
    ASSERT_EQ(client["hourlyRates"].size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(client["hourlyRates"][i]["rateInPence"], cases[i].second) << cases[i].first;
    EXPECT_EQ(client["chargeableItems"][0]["amountInPence"], 250);

    // The form shows them back with two decimals.
    ClientForm loaded = client_form_of(client);
    // The typed text is not kept: 12.345 was stored as 1235 pence and comes back as "12.35".
    EXPECT_EQ(loaded.rates[0].amount, "12.35");
    EXPECT_EQ(loaded.rates[1].amount, "1.00");
    EXPECT_EQ(loaded.rates[5].amount, "-5.00");
    EXPECT_EQ(loaded.items[0].amount, "2.50");
}

TEST_F(Clients, NewClientRecord) {
    ClientForm form = valid_form();
    form.name = "  Acme Ltd ";
    form.default_description = " ";
    form.phone = " 01234 567890 ";
    // Three rows go in and two come out: the role "Billing" alone does not keep the first. The
    // second gets a new id, while the third keeps its canonical one.
    form.contacts = {{"", "  ", "", "Billing"},                     // blank name and e-mail: dropped
                     {"not-a-uuid", " Jo ", " jo@acme.test ", " "}, // blank role: absent
                     {rate_id, "", "accounts@acme.test", "Accounts"}};
    // This canonical id must survive the save, while "r2" on the next rate must be replaced.
    form.rates[0] = {rate_id, " Standard ", "65"};
    form.rates.push_back({"r2", "Weekend", "90"});
    form.items.clear();
    form.address = {" 1 High St ", " ", "", " Surrey ", "sw1a 1aa", "United Kingdom"};
    form.notes = "\n";
    Json client = saved(form);

    EXPECT_TRUE(is_canonical_uuid(client["id"].get<std::string>()));
    EXPECT_EQ(client["name"], "Acme Ltd");
    EXPECT_FALSE(client.contains("defaultDescription"));
    EXPECT_EQ(client["phone"], "01234 567890");
    ASSERT_EQ(client["contacts"].size(), 2u);
    const Json& jo = client["contacts"][0];
    EXPECT_TRUE(is_canonical_uuid(jo["id"].get<std::string>()));
    // The generated id cannot be known beforehand, so it is taken from the record. The rest must
    // match exactly, which also shows that the blank role left no member.
    EXPECT_EQ(jo.dump(), R"({"id":)" + jo["id"].dump() + R"(,"name":"Jo","email":"jo@acme.test"})");
    EXPECT_EQ(client["contacts"][1].dump(),
              std::string(R"({"id":")") + rate_id +
                  R"(","name":"","email":"accounts@acme.test","role":"Accounts"})");
    EXPECT_EQ(client["hourlyRates"][0].dump(),
              std::string(R"({"id":")") + rate_id + R"(","description":"Standard","rateInPence":6500})");
    EXPECT_NE(client["hourlyRates"][1]["id"], "r2");
    EXPECT_TRUE(is_canonical_uuid(client["hourlyRates"][1]["id"].get<std::string>()));
    // On a new client an empty item list leaves no member at all, not an empty array.
    EXPECT_FALSE(client.contains("chargeableItems"));
    EXPECT_FALSE(client.contains("invoiceCycle"));
    // line1, town, postcode and country are kept even when empty; the postcode as typed.
    EXPECT_EQ(
        client["address"].dump(),
        R"({"line1":"1 High St","town":"","county":"Surrey","postcode":"sw1a 1aa","country":"United Kingdom"})");
    EXPECT_FALSE(client.contains("notes"));
    // The clock does not move by itself, so both stamps can be compared for equality.
    EXPECT_EQ(instant_of(client["createdAt"]), clock.now());
    EXPECT_EQ(instant_of(client["updatedAt"]), clock.now());
}

TEST_F(Clients, UpdateRemovesEmptiedFieldsAndKeepsTheRest) {
    Instant created = clock.now();
    // The client's own id is no UUID, and updating must keep it: odd ids are replaced in rows, not
    // on the client.
    store->add(
        "clients",
        Json{{"id", "legacy-id"},
             {"name", "Acme"},
             {"contacts", Json::array({Json{{"id", item_id}, {"name", "Jo"}, {"role", "Billing"}}})},
             {"defaultDescription", "Care of Acme"},
             {"phone", "0123"},
             {"hourlyRates",
              Json::array({Json{{"id", rate_id}, {"description", "Standard"}, {"rateInPence", 6500}}})},
             {"chargeableItems",
              Json::array({Json{{"id", item_id}, {"description", "Travel"}, {"amountInPence", 250}}})},
             {"invoiceCycle", Json{{"frequency", "monthly"}, {"anchorDay", 5}}},
             {"address", Json{{"line1", "1 High St"},
                              {"line2", "Suite 4"},
                              {"town", "London"},
                              {"postcode", "SW1A 1AA"},
                              {"country", "United Kingdom"}}},
             {"notes", "Pays late"},
             {"hourlyRate", 6500},
             {"createdAt", instant_value(created)},
             {"updatedAt", instant_value(created)}});

    // The optional parts of the loaded form are emptied below, so one that is still in the record
    // afterwards was wrongly kept.
    ClientForm form = *load_client_form(*store, "legacy-id");
    form.contacts.clear();
    form.default_description = "";
    form.phone = "  ";
    form.items.clear();
    form.cycle.frequency = "";
    form.address.line2 = "";
    form.notes = "";
    form.rates[0].amount = "70";
    // An hour passes so that updatedAt has to move while createdAt stays.
    clock.set(created + hour);
    EXPECT_EQ(save_client(*store, form), "legacy-id");

    Json client = *store->get("clients", "legacy-id");
    // The same names as optional_members in clients.cpp; a member added there belongs here too.
    for (const char* gone : {"defaultDescription", "phone", "chargeableItems", "invoiceCycle", "notes"})
        EXPECT_FALSE(client.contains(gone)) << gone;
    // Contacts are written even when there are none, so clearing them replaces the old list with
    // an empty one.
    EXPECT_EQ(client["contacts"], Json::array());
    EXPECT_FALSE(client["address"].contains("line2"));
    EXPECT_EQ(client["hourlyRates"][0]["id"], rate_id);
    EXPECT_EQ(client["hourlyRates"][0]["rateInPence"], 7000);
    EXPECT_EQ(client["hourlyRate"], 6500); // unknown to the form, kept
    EXPECT_EQ(instant_of(client["createdAt"]), created);
    EXPECT_EQ(instant_of(client["updatedAt"]), created + hour);

    // Saving a client that no longer exists writes nothing.
    form.id = "gone";
    try {
        save_client(*store, form);
        ADD_FAILURE() << "saved";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::not_found);
    }
    // Still the one client added at the start: a failed update does not fall back to adding.
    EXPECT_EQ(count("clients"), 1);
}

TEST_F(Clients, InvoiceCycleAsStored) {
    CalendarReminder reminder{"cal", "event", "Brindle"};
    struct Case {
        const char* what;
        InvoiceCycleForm cycle;
        bool connected;
        const char* stored; // nullptr: no invoiceCycle
    };
    // Each case pairs a cycle as a form may hold it with the exact text stored. Anchors that do
    // not apply are dropped: the month for weekly, fortnightly and monthly cycles, and both
    // anchors when there is no frequency. A reminder needs a connection as well as a calendar id,
    // so the last case, with an empty reminder, stores none although connected.
    const Case cases[] = {
        {"none", {"", 3, 2}, false, nullptr},
        {"weekly keeps no month", {"weekly", 4, 7}, false, R"({"frequency":"weekly","anchorDay":4})"},
        {"quarterly keeps its month",
         {"quarterly", 15, 11},
         false,
         R"({"frequency":"quarterly","anchorDay":15,"anchorMonth":11})"},
        {"day of month kept to 28", {"monthly", 31, 1}, false, R"({"frequency":"monthly","anchorDay":28})"},
        {"weekday kept to Sunday",
         {"fortnightly", 9, 1},
         false,
         R"({"frequency":"fortnightly","anchorDay":6})"},
        {"reminder while connected",
         {"monthly", 5, 1, reminder},
         true,
         R"({"frequency":"monthly","anchorDay":5,"calendarId":"cal","calendarEventId":"event","calendarName":"Brindle"})"},
        {"reminder without a connection is no longer managed",
         {"monthly", 5, 1, reminder},
         false,
         R"({"frequency":"monthly","anchorDay":5})"},
        {"no reminder recorded",
         {"monthly", 5, 1, CalendarReminder{}},
         true,
         R"({"frequency":"monthly","anchorDay":5})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the connection state afresh for each case; clearing the table keeps a connection
        // made for an earlier case from deciding a later one.
        if (c.connected)
            connect_google();
        else
            store->write({"connections"}, [](Transaction& t) { t.clear("connections"); });
        ClientForm form = valid_form();
        form.cycle = c.cycle;
        // The form has no id, so each case saves a separate client and cannot inherit the previous
        // cycle.
        Json client = saved(form);
        if (c.stored)
            EXPECT_EQ(client["invoiceCycle"].dump(), c.stored);
        else
            EXPECT_FALSE(client.contains("invoiceCycle"));
    }
}

TEST_F(Clients, FormViews) {
    Json fresh = client_form_json(new_client_form());
    // The new rate's id is random. Once its form is checked, it is replaced by a fixed word so
    // that the whole text can be compared.
    ASSERT_TRUE(is_canonical_uuid(fresh["rates"][0]["id"].get<std::string>()));
    fresh["rates"][0]["id"] = "new";
    EXPECT_EQ(
        fresh.dump(),
        R"({"id":"","name":"","defaultDescription":"","phone":"","contacts":[],)"
        R"("rates":[{"id":"new","description":"Standard","amount":""}],"items":[],)"
        R"("cycle":{"frequency":"","anchorDay":1,"anchorMonth":1,"calendar":null},)"
        R"("address":{"line1":"","line2":"","town":"","county":"","postcode":"","country":"United Kingdom"},)"
        R"("notes":"","rules":{"careOfPrefix":"Care of ","lastDayOfMonth":28}})");

    // A client as older versions and imports leave them: no country, contacts without e-mail or role.
    Json stored{
        {"id", "c1"},
        {"name", "Acme"},
        {"contacts", Json::array({Json{{"id", "k"}, {"name", "Jo"}}})},
        {"hourlyRates", Json::array({Json{{"id", "r"}, {"description", "Standard"}, {"rateInPence", 6500}}})},
        {"chargeableItems",
         Json::array({Json{{"id", "i"}, {"description", "Parking"}, {"amountInPence", 250}}})},
        {"invoiceCycle", Json{{"frequency", "quarterly"},
                              {"anchorDay", 15},
                              {"anchorMonth", 11},
                              {"calendarId", "cal"},
                              {"calendarEventId", "ev"},
                              {"calendarName", "Work"}}},
        {"address", Json{{"line1", "1 High St"}, {"town", "London"}, {"postcode", "SW1A 1AA"}}}};
    // Goes from record to form to page: 6500 pence shows as "65.00", absent texts become empty
    // ones and the country takes its default.
    Json view = client_form_json(client_form_of(stored));
    EXPECT_EQ(
        view.dump(),
        R"({"id":"c1","name":"Acme","defaultDescription":"","phone":"",)"
        R"("contacts":[{"id":"k","name":"Jo","email":"","role":""}],)"
        R"("rates":[{"id":"r","description":"Standard","amount":"65.00"}],)"
        R"("items":[{"id":"i","description":"Parking","amount":"2.50"}],)"
        R"("cycle":{"frequency":"quarterly","anchorDay":15,"anchorMonth":11,)"
        R"("calendar":{"calendarId":"cal","calendarEventId":"ev","calendarName":"Work"}},)"
        R"("address":{"line1":"1 High St","line2":"","town":"London","county":"","postcode":"SW1A 1AA",)"
        R"("country":"United Kingdom"},"notes":"","rules":{"careOfPrefix":"Care of ","lastDayOfMonth":28}})");

    // What the page sends back reads as the same form; the id comes from the address, not the body.
    Json read = client_form_json(client_form_from_json(view));
    // The body carried "c1", yet the form's id stays empty. It is put back by hand so that the
    // rest can be compared as one text.
    EXPECT_EQ(read["id"], "");
    read["id"] = "c1";
    EXPECT_EQ(read.dump(), view.dump());
}

TEST_F(Clients, UnreadableFormState) {
    // Each body breaks one rule of reading: a wrong kind of value at some level, an unknown
    // frequency, or an anchor day that is not a whole number.
    const char* bodies[] = {
        R"([])",
        R"({"name":5})",
        R"({"rates":{}})",
        R"({"rates":["65"]})",
        R"({"cycle":{"frequency":"daily"}})",
        R"({"cycle":{"frequency":"monthly","anchorDay":"5"}})",
        R"({"cycle":{"frequency":"monthly","anchorDay":1.5}})",
        R"({"address":"1 High St"})",
    };
    for (const char* body : bodies)
        EXPECT_THROW(client_form_from_json(Json::parse(body)), Failure) << body;

    // Absent members take the values of a new form; a number typed into an amount counts as its text.
    ClientForm form = client_form_from_json(Json::parse(R"({"name":"Acme","rates":[{"amount":65}]})"));
    // The rate in this body has neither id nor description. Reading accepts that; it is
    // client_form_error() that would refuse it.
    EXPECT_EQ(form.name, "Acme");
    EXPECT_EQ(form.rates[0].amount, "65");
    EXPECT_EQ(form.address.country, "United Kingdom");
    EXPECT_EQ(form.cycle.frequency, "");
    // An empty country is a value, not an absence, so the default does not replace it.
    EXPECT_EQ(client_form_from_json(Json::parse(R"({"address":{"country":""}})")).address.country, "");
}

// Adds three clients with different amounts of work: "acme" has 3 time entries, 1 mileage entry
// and 2 invoices, "other" has 1 time entry and 1 invoice, and "idle" has nothing. The expense
// carries no clientId and must survive a client's deletion.
class ClientDeletion : public Clients {
  protected:
    void SetUp() override {
        store->write(
            {"clients", "timeEntries", "mileageEntries", "invoices", "expenses"}, [](Transaction& t) {
                t.add("clients", Json{{"id", "acme"}, {"name", "Acme"}});
                t.add("clients", Json{{"id", "other"}, {"name", "Other"}});
                t.add("clients", Json{{"id", "idle"}, {"name", "Idle"}});
                // A paid invoice and a draft, so the tests show that deletion takes both.
                t.add("invoices", Json{{"id", "paid"}, {"clientId", "acme"}, {"status", "paid"}});
                t.add("invoices", Json{{"id", "draft"}, {"clientId", "acme"}, {"status", "draft"}});
                t.add("invoices", Json{{"id", "theirs"}, {"clientId", "other"}, {"status", "sent"}});
                t.add("timeEntries", Json{{"id", "t1"}, {"clientId", "acme"}, {"invoiceId", "paid"}});
                t.add("timeEntries", Json{{"id", "t2"}, {"clientId", "acme"}, {"invoiceId", "paid"}});
                t.add("timeEntries", Json{{"id", "t3"}, {"clientId", "acme"}});
                t.add("timeEntries", Json{{"id", "t4"}, {"clientId", "other"}, {"invoiceId", "theirs"}});
                t.add("mileageEntries", Json{{"id", "m1"}, {"clientId", "acme"}, {"invoiceId", "paid"}});
                t.add("expenses", Json{{"id", "e1"}, {"description", "Train"}});
            });
    }

    // Table totals in one fixed order, so a single comparison covers them. The records above give
    // {3, 4, 1, 3, 1}.
    std::vector<std::int64_t> counts() {
        return {count("clients"), count("timeEntries"), count("mileageEntries"), count("invoices"),
                count("expenses")};
    }
};

TEST_F(ClientDeletion, CountsWhatGoesWithTheClient) {
    EXPECT_EQ(
        client_deletion_view(*store, "acme")->dump(),
        R"({"name":"Acme","counts":["3 time entries","1 mileage entry","2 invoices"],"confirmation":"DELETE"})");
    // No mileage entry belongs to this client, so that line is missing, and single records take
    // the singular.
    EXPECT_EQ(client_deletion_view(*store, "other")->dump(),
              R"({"name":"Other","counts":["1 time entry","1 invoice"],"confirmation":"DELETE"})");
    EXPECT_EQ(client_deletion_view(*store, "idle")->dump(),
              R"({"name":"Idle","counts":[],"confirmation":"DELETE"})");
    EXPECT_EQ(client_deletion_view(*store, "missing"), std::nullopt);
}

TEST_F(ClientDeletion, DeletesTheClientWithAllItsWork) {
    delete_client(*store, "acme");
    EXPECT_FALSE(store->get("clients", "acme"));
    // From {3, 4, 1, 3, 1}: one client, three time entries, one mileage entry and two invoices are
    // gone, and the expense is untouched.
    EXPECT_EQ(counts(), (std::vector<std::int64_t>{2, 1, 0, 1, 1}));
    // Looked up by id, because totals alone could not tell whose records were removed.
    EXPECT_TRUE(store->get("timeEntries", "t4"));
    EXPECT_TRUE(store->get("invoices", "theirs"));
    // A second deletion must report the missing client, not pass quietly.
    try {
        delete_client(*store, "acme");
        ADD_FAILURE() << "deleted twice";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::not_found);
    }
}

TEST_F(ClientDeletion, FailurePartWayDeletesNothing) {
    std::vector<std::int64_t> before = counts();
    // Each table in turn refuses deletions, the earlier steps having gone through.
    auto db = sqlite::Database::open(directory / "brindle.db", sqlite::OpenMode::read_write_create);
    // delete_client() removes time entries first, so a refusal in one of these tables comes after
    // at least one step that succeeded. Time entries are not listed because no step comes before
    // them.
    for (const char* table : {"mileageEntries", "invoices", "clients"}) {
        SCOPED_TRACE(table);
        // The trigger runs for each row about to be deleted, and "acme" has a row in each of these
        // tables. In SQLite, ABORT undoes just the failing statement and leaves the transaction
        // open, so the unchanged counts show that the store rolls back the earlier deletions.
        db.exec(std::string("CREATE TRIGGER refuse BEFORE DELETE ON \"") + table +
                "\" BEGIN SELECT RAISE(ABORT, 'refused'); END");
        EXPECT_ANY_THROW(delete_client(*store, "acme"));
        EXPECT_EQ(counts(), before);
        // Dropped before the next round, which reuses the trigger's name and has to fail at its
        // own table.
        db.exec("DROP TRIGGER refuse");
    }
    // With no trigger left the same call goes through, so the earlier failures have not left the
    // store stuck.
    delete_client(*store, "acme");
    EXPECT_FALSE(store->get("clients", "acme"));
}

TEST(UpcomingInvoiceDates, Table) {
    struct Case {
        const char* what;
        const char* frequency;
        int anchor_day;
        int anchor_month;
        Instant now;
        std::vector<std::string> dates;
    };
    // Dates fall after the day of now, even at midnight: opened on Monday 17 March, a Monday cycle
    // starts on the 24th. Four are expected, or none without a frequency. Fortnightly counts from
    // the next matching weekday, so on Sunday 16 March a Sunday cycle starts on the 23rd, not two
    // weeks on. Quarterly repeats the anchor month every three months in both directions: November
    // also gives February, May and August, so from 15 March the next is 15 May.
    const Case cases[] = {
        {"no frequency", "", 1, 1, at(2025, 3, 12), {}},
        {"weekly on Monday, opened on a Monday, across the spring clock change",
         "weekly",
         0,
         1,
         at(2025, 3, 17, 8),
         {"24 Mar 2025", "31 Mar 2025", "7 Apr 2025", "14 Apr 2025"}},
        {"weekly on Monday, opened on a Sunday",
         "weekly",
         0,
         1,
         at(2025, 3, 16, 23),
         {"17 Mar 2025", "24 Mar 2025", "31 Mar 2025", "7 Apr 2025"}},
        {"weekly on Saturday across the autumn clock change",
         "weekly",
         5,
         1,
         at(2025, 10, 24, 12),
         {"25 Oct 2025", "1 Nov 2025", "8 Nov 2025", "15 Nov 2025"}},
        {"fortnightly on Friday, opened on a Wednesday",
         "fortnightly",
         4,
         1,
         at(2025, 3, 12, 10),
         {"14 Mar 2025", "28 Mar 2025", "11 Apr 2025", "25 Apr 2025"}},
        {"fortnightly on Sunday, opened on a Sunday",
         "fortnightly",
         6,
         1,
         at(2025, 3, 16),
         {"23 Mar 2025", "6 Apr 2025", "20 Apr 2025", "4 May 2025"}},
        {"monthly on the 15th, opened at midnight on the 15th",
         "monthly",
         15,
         1,
         at(2025, 3, 15),
         {"15 Apr 2025", "15 May 2025", "15 Jun 2025", "15 Jul 2025"}},
        {"monthly on the 15th, opened late on the 14th",
         "monthly",
         15,
         1,
         at(2025, 3, 14, 23),
         {"15 Mar 2025", "15 Apr 2025", "15 May 2025", "15 Jun 2025"}},
        {"monthly on the 31st counts as the 28th",
         "monthly",
         31,
         1,
         at(2025, 1, 30),
         {"28 Feb 2025", "28 Mar 2025", "28 Apr 2025", "28 May 2025"}},
        {"monthly over the turn of the year",
         "monthly",
         5,
         1,
         at(2026, 12, 6),
         {"5 Jan 2027", "5 Feb 2027", "5 Mar 2027", "5 Apr 2027"}},
        {"quarterly from November, opened on 15 March",
         "quarterly",
         15,
         11,
         at(2025, 3, 15, 9),
         {"15 May 2025", "15 Aug 2025", "15 Nov 2025", "15 Feb 2026"}},
        {"quarterly from April, opened in December",
         "quarterly",
         1,
         4,
         at(2025, 12, 10),
         {"1 Jan 2026", "1 Apr 2026", "1 Jul 2026", "1 Oct 2026"}},
        {"quarterly on today's date at midnight",
         "quarterly",
         1,
         1,
         at(2025, 1, 1),
         {"1 Apr 2025", "1 Jul 2025", "1 Oct 2025", "1 Jan 2026"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> dates;
        for (Instant date : upcoming_invoice_dates(c.frequency, c.anchor_day, c.anchor_month, c.now)) {
            // Each date must be a local midnight. A week containing a clock change is not 168
            // hours long, so stepping by fixed hours would end up an hour off.
            EXPECT_EQ(date, start_of_local_day(date));
            dates.push_back(format_date(date, "d MMM yyyy"));
        }
        // Comparing whole lists also checks how many dates there are, including none for the empty
        // frequency.
        EXPECT_EQ(dates, c.dates);
    }
}

} // namespace brindle
