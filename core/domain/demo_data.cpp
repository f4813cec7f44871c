/*
 * Builds the records of a made-up consulting business as JSON and replaces the store's business
 * data with them. Clients are built first because entries carry their ids, then entries, then
 * invoices, which collect entries and write their own id back into them. Expenses, some with a
 * drawn receipt, stand apart from the rest. Dates, amounts and texts come from fixed tables and
 * calls, while uuids and receipt numbers are drawn anew. Across the tables a client is known by
 * its position in client_specs().
 */
#include "core/domain/demo_data.h"

#include "core/base/uuid.h"
#include "core/domain/data_url.h"
#include "core/format/calendar.h"
#include "core/store/record_members.h"
#include "core/store/seeding.h"
#include "core/store/store.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>

namespace brindle {

namespace {

// Instants are counted in milliseconds, so these add directly to one.
constexpr Instant hour_ms = 3'600'000;
constexpr Instant day_ms = 24 * hour_ms;
// Pence per mile, used as the unit rate of the mileage lines on invoices.
constexpr std::int64_t demo_mileage_rate = 45;

// 09:00 local time on the given day, also across a clock change.
Instant at_nine(int year, int month, int day) {
    // Nine hours after midnight is 10:00 on a day the clocks went forward and 8:00 on a day they
    // went back. The difference from 9 then moves the instant by -1 or +1 hour.
    Instant instant = local_midnight(year, month, day) + 9 * hour_ms;
    return instant + (9 - local_time(instant).hour) * hour_ms;
}

// Nothing of the demonstration business is dated after this.
Instant cut_off() {
    // EntryBook compares with this and keeps an entry at exactly this instant, so work on 22
    // August 2026 stays and work on the 23rd is dropped. The invoice and expense tables are not
    // compared with it.
    return at_nine(2026, 8, 22);
}

struct Rate {
    const char* description;
    std::int64_t pence;
};

struct Item {
    const char* description;
    std::int64_t pence;
};

// line2 and county may be null, and address_of() then leaves their keys out.
struct Address {
    const char* line1;
    const char* line2;
    const char* town;
    const char* county;
    const char* postcode;
};

// The pointers refer to string literals, so copies of a spec stay valid. Only the phone may be
// null, apart from the optional address parts.
struct ClientSpec {
    const char* name;
    const char* contact;
    const char* email;
    const char* phone;
    Address address;
    std::vector<Rate> rates;
    std::vector<Item> items;
    // Must not be empty for a client whose entries use describe(), which takes a remainder by its
    // size.
    std::vector<const char*> work; // descriptions, one per day of the month's pattern in turn
};

// The order is part of the data: lay_out_entries() uses clients[0] to clients[4], and
// InvoiceSpec::client counts the same way. A client inserted in the middle would shift work and
// invoices to the wrong names, so a new one belongs at the end. The list is built on the first
// call and then shared.
const std::vector<ClientSpec>& client_specs() {
    static const std::vector<ClientSpec> specs = {
        {"Brightwater Academy Trust",
         "Helen Price",
         "finance@brightwateracademy.org.uk",
         "01423 556210",
         {"Brightwater House, 2 Mill Lane", nullptr, "Harrogate", "North Yorkshire", "HG1 2PL"},
         {{"Consultancy", 8500}, {"Workshop Facilitation", 12000}},
         {{"Training materials", 15000}},
         {"Staff training session", "Curriculum planning", "Leadership coaching"}},
        {"Pixelforge Software Ltd",
         "Raj Patel",
         "accounts@pixelforge.co.uk",
         "0113 496 0728",
         {"Unit 5, Calder Works", "Kirkstall Road", "Leeds", nullptr, "LS3 1LH"},
         {{"Development", 9500}, {"Architecture Review", 15000}},
         {},
         {"Database refactoring", "API development", "Code review and testing"}},
        {"Oakridge Property Management",
         "Claire Dawson",
         "claire@oakridgeproperty.co.uk",
         "01765 602 418",
         {"27 Market Place", nullptr, "Ripon", "North Yorkshire", "HG4 1BP"},
         {{"Standard", 7500}},
         {{"Site visit expenses", 5000}},
         {"Quarterly property review", "Tenant liaison meetings"}},
        {"Meadowbank Health Partners",
         "Dr Tom Fletcher",
         "practice.manager@meadowbankhealth.nhs.uk",
         nullptr,
         {"Meadowbank Medical Centre", "45 Station Road", "Wakefield", nullptr, "WF1 1XG"},
         {{"Consultancy", 11000}},
         {},
         {"Healthcare systems consultancy", "Clinical workflow review"}},
        {"Loom & Lantern Studio",
         "Priya Shah",
         "studio@loomandlantern.co.uk",
         "07700 900 415",
         {"8 Dockside Yard", nullptr, "Hull", "East Riding of Yorkshire", "HU1 2DQ"},
         {{"Design consultancy", 8000}, {"Brand strategy", 10000}},
         {},
         {"Brand strategy session", "Design review"}},
    };
    return specs;
}

Json address_of(const Address& spec) {
    Json address = Json::object();
    address["line1"] = spec.line1;
    if (spec.line2)
        address["line2"] = spec.line2;
    address["town"] = spec.town;
    if (spec.county)
        address["county"] = spec.county;
    address["postcode"] = spec.postcode;
    address["country"] = "United Kingdom";
    return address;
}

Json client_record(const ClientSpec& spec, Instant now) {
    Json client = Json::object();
    // Ids are new on each call, so entries have to take the id from the finished record and cannot
    // work it out from the spec.
    client["id"] = new_uuid();
    client["name"] = spec.name;
    client["contacts"] = Json::array(
        {Json{{"id", new_uuid()}, {"name", spec.contact}, {"email", spec.email}, {"role", "Billing"}}});
    // build_invoices() reads this back as the second half of each time line, as in "Development —
    // Care of Pixelforge Software Ltd".
    client["defaultDescription"] = std::string("Care of ") + spec.name;
    if (spec.phone)
        client["phone"] = spec.phone;
    Json rates = Json::array();
    for (const Rate& rate : spec.rates)
        rates.push_back(
            Json{{"id", new_uuid()}, {"description", rate.description}, {"rateInPence", rate.pence}});
    // These are the current rates. rate_description() later looks an entry's rate up among them to
    // name its invoice line.
    client["hourlyRates"] = std::move(rates);
    if (!spec.items.empty()) {
        Json items = Json::array();
        for (const Item& item : spec.items)
            items.push_back(
                Json{{"id", new_uuid()}, {"description", item.description}, {"amountInPence", item.pence}});
        client["chargeableItems"] = std::move(items);
    }
    client["address"] = address_of(spec.address);
    // Clients are stamped with the time of loading, while entries and expenses carry their own
    // dates as creation time.
    client["createdAt"] = instant_value(now);
    client["updatedAt"] = instant_value(now);
    return client;
}

// The entries of the demonstration business, as one client's work is laid out month by month.
class EntryBook {
  public:
    EntryBook(std::vector<Json>& time, std::vector<Json>& mileage) : m_time(time), m_mileage(mileage) {}

    void work(const Json& client, const char* description, int year, int month, int day, std::int64_t minutes,
              std::int64_t rate) {
        // A date past the cut-off is dropped without a word, so the layout can run whole months up
        // to August 2026 and let the last days fall away.
        Instant date = at_nine(year, month, day);
        if (date > cut_off())
            return;
        Json entry = entry_base(client, date, description);
        entry["minutes"] = minutes;
        // The rate is copied into the entry, so earlier work keeps its earlier price when the
        // client's current rate differs.
        entry["rateInPence"] = rate;
        m_time.push_back(finish(std::move(entry), date));
    }

    void travel(const Json& client, int year, int month, int day, std::int64_t miles) {
        Instant date = at_nine(year, month, day);
        if (date > cut_off())
            return;
        // The town comes from the finished client record, giving texts such as "Travel to
        // Harrogate".
        const Json* address = object_member(client, "address");
        std::string town = address ? text_member(*address, "town") : std::string();
        Json entry = entry_base(client, date, "Travel to " + town);
        entry["miles"] = miles;
        m_mileage.push_back(finish(std::move(entry), date));
    }

  private:
    // What time and mileage entries have in common. No invoiceId is set here: its absence is what
    // marks an entry as unbilled for take().
    static Json entry_base(const Json& client, Instant date, const std::string& description) {
        Json entry = Json::object();
        entry["id"] = new_uuid();
        entry["clientId"] = client["id"];
        entry["date"] = instant_value(date);
        entry["description"] = description;
        return entry;
    }

    // Creation and update both get the date of the work, as though each entry had been logged on
    // its day.
    static Json finish(Json entry, Instant date) {
        entry["createdAt"] = instant_value(date);
        entry["updatedAt"] = instant_value(date);
        return entry;
    }

    // Both lists belong to the caller and must outlive the book, which only appends to them.
    std::vector<Json>& m_time;
    std::vector<Json>& m_mileage;
};

struct Month {
    int year;
    int month;
};

// Both ends are included: months(2025, 4, 7) gives April to July. A range stays within one year,
// so a stretch across New Year takes two calls.
std::vector<Month> months(int year, int first, int last) {
    std::vector<Month> list;
    for (int month = first; month <= last; ++month)
        list.push_back({year, month});
    return list;
}

bool in(int month, std::initializer_list<int> set) {
    for (int m : set)
        if (m == month)
            return true;
    return false;
}

// Lays out each client in turn as stretches of months with fixed days. The last arguments of
// work() are minutes and pence per hour, those of travel() the day and the miles. Entries are
// appended client by client, not by date, and take() does the sorting later.
void lay_out_entries(const std::vector<Json>& clients, EntryBook& book) {
    const auto& specs = client_specs();
    // A day's description cycles through the client's kinds of work, so the log reads naturally.
    auto describe = [&specs](int client, int turn) {
        const auto& work = specs[client].work;
        // With three kinds of work, turns 0, 1, 2 and 3 give the first, second, third and first
        // again.
        return work[static_cast<std::size_t>(turn) % work.size()];
    };

    // Client 1: education.
    const Json& c1 = clients[0];
    // The count runs on through all stretches of one client, so a new stretch continues the cycle,
    // and it is set back to 0 for the next client that uses it.
    int turn = 0;
    for (Month m : months(2025, 4, 7)) {
        book.work(c1, describe(0, turn++), m.year, m.month, 10, 150, 7500);
        book.work(c1, describe(0, turn++), m.year, m.month, 24, 120, 7500);
        book.travel(c1, m.year, m.month, 10, 24);
    }
    // August is left out of both ranges, so this client has no work in August 2025.
    for (Month m : months(2025, 9, 12)) {
        book.work(c1, describe(0, turn++), m.year, m.month, 8, 180, 7500);
        book.work(c1, describe(0, turn++), m.year, m.month, 15, 120, 7500);
        book.work(c1, describe(0, turn++), m.year, m.month, 22, 90, 7500);
        book.travel(c1, m.year, m.month, 8, 24);
    }
    for (Month m : months(2026, 1, 3)) {
        book.work(c1, describe(0, turn++), m.year, m.month, 12, 150, 7500);
        book.work(c1, describe(0, turn++), m.year, m.month, 26, 90, 7500);
    }
    // From April 2026 the entries use 8500, the rate listed in client_specs(). The 7500 used
    // before is no longer in that list, which decides how the invoice line is named.
    for (Month m : months(2026, 4, 8)) {
        book.work(c1, describe(0, turn++), m.year, m.month, 7, 180, 8500);
        book.work(c1, describe(0, turn++), m.year, m.month, 14, 120, 8500);
        book.work(c1, describe(0, turn++), m.year, m.month, 21, 150, 8500);
        // The workshops have a text of their own and take no turn, so the cycle is not disturbed.
        // The one on 28 August lies past the cut-off and is dropped.
        if (in(m.month, {4, 6, 8}))
            book.work(c1, "Workshop facilitation", m.year, m.month, 28, 90, 12000);
        if (in(m.month, {4, 7}))
            book.travel(c1, m.year, m.month, 7, 24);
    }

    // Client 2: technology.
    const Json& c2 = clients[1];
    turn = 0;
    for (Month m : months(2025, 5, 11)) {
        book.work(c2, describe(1, turn++), m.year, m.month, 6, 300, 8500);
        book.work(c2, describe(1, turn++), m.year, m.month, 13, 240, 8500);
        book.work(c2, describe(1, turn++), m.year, m.month, 20, 300, 8500);
        if (in(m.month, {5, 6, 7, 8}))
            book.work(c2, describe(1, turn++), m.year, m.month, 27, 180, 8500);
    }
    // The quiet winter months are written out singly but still take their turns in the cycle.
    book.work(c2, describe(1, turn++), 2025, 12, 5, 180, 8500);
    book.work(c2, describe(1, turn++), 2025, 12, 19, 120, 8500);
    book.work(c2, describe(1, turn++), 2026, 1, 10, 120, 8500);
    book.work(c2, describe(1, turn++), 2026, 2, 10, 120, 8500);
    for (Month m : months(2026, 4, 8)) {
        book.work(c2, describe(1, turn++), m.year, m.month, 5, 420, 9500);
        book.work(c2, describe(1, turn++), m.year, m.month, 12, 360, 9500);
        book.work(c2, describe(1, turn++), m.year, m.month, 19, 240, 9500);
        if (in(m.month, {4, 5, 6}))
            book.work(c2, "Architecture review", m.year, m.month, 26, 90, 15000);
    }

    // Client 3: property.
    const Json& c3 = clients[2];
    turn = 0;
    for (Month m : months(2025, 4, 12)) {
        book.work(c3, describe(2, turn++), m.year, m.month, 14, 120, 6500);
        if (in(m.month, {4, 6, 8, 10, 12}))
            book.work(c3, describe(2, turn++), m.year, m.month, 28, 90, 6500);
        book.travel(c3, m.year, m.month, 14, 18);
    }
    for (Month m : months(2026, 1, 3)) {
        book.work(c3, describe(2, turn++), m.year, m.month, 14, 120, 6500);
        book.travel(c3, m.year, m.month, 14, 18);
    }
    // The visit on 23 August is one day past the cut-off, so both its work and its travel are
    // dropped, while those on the 9th remain.
    for (Month m : months(2026, 4, 8)) {
        book.work(c3, describe(2, turn++), m.year, m.month, 9, 150, 7500);
        book.work(c3, describe(2, turn++), m.year, m.month, 23, 150, 7500);
        book.travel(c3, m.year, m.month, 9, 18);
        book.travel(c3, m.year, m.month, 23, 18);
    }

    // Client 4: healthcare.
    const Json& c4 = clients[3];
    turn = 0;
    for (Month m : months(2026, 5, 8)) {
        book.work(c4, describe(3, turn++), m.year, m.month, 10, 390, 11000);
        book.work(c4, describe(3, turn++), m.year, m.month, 11, 240, 11000);
        book.travel(c4, m.year, m.month, 10, 85);
    }

    // Client 5: creative.
    const Json& c5 = clients[4];
    // The texts are fixed here, so no turn is counted. The entry on 22 August falls exactly on the
    // cut-off and is kept.
    for (Month m : months(2026, 6, 8)) {
        book.work(c5, "Brand strategy session", m.year, m.month, 15, 180, 10000);
        if (in(m.month, {6, 8}))
            book.work(c5, "Design consultancy", m.year, m.month, 22, 120, 8000);
    }
}

struct Day {
    int year;
    int month;
    int day;
};

// One invoice to be made: a client's unbilled time from `from` up to but not including `to`, with
// its trips too when `mileage` is set.
struct InvoiceSpec {
    // Position in client_specs(), from 0.
    int client;
    Day from;
    Day to;
    bool mileage;
    Day issued;
    // "draft", "sent" or "paid". It also decides which of sentAt and paidAt the invoice gets.
    const char* status;
};

// The order matters twice: it sets the invoice numbers, and where two periods overlap the earlier
// row gets the entries. Client 1 has a row up to January 2026 and another from December 2025; the
// first bills December, leaving January and February to the second. No period reaches past 1
// August 2026, so that month's work stays unbilled.
constexpr InvoiceSpec invoice_specs[] = {
    {0, {2025, 4, 1}, {2025, 7, 1}, true, {2025, 7, 15}, "paid"},
    {0, {2025, 7, 1}, {2025, 10, 1}, true, {2025, 10, 15}, "paid"},
    {0, {2025, 10, 1}, {2026, 1, 1}, true, {2026, 1, 10}, "paid"},
    {0, {2026, 1, 1}, {2026, 4, 6}, true, {2026, 3, 28}, "paid"},
    {1, {2025, 5, 1}, {2025, 7, 1}, false, {2025, 6, 28}, "paid"},
    {1, {2025, 7, 1}, {2025, 9, 1}, false, {2025, 8, 28}, "paid"},
    {1, {2025, 9, 1}, {2025, 11, 1}, false, {2025, 10, 28}, "paid"},
    {1, {2025, 11, 1}, {2026, 1, 1}, false, {2025, 12, 28}, "paid"},
    {1, {2025, 12, 1}, {2026, 3, 1}, false, {2026, 2, 28}, "paid"},
    {2, {2025, 4, 1}, {2025, 10, 1}, true, {2025, 10, 5}, "paid"},
    {2, {2025, 10, 1}, {2026, 4, 6}, true, {2026, 3, 25}, "paid"},
    {0, {2026, 4, 1}, {2026, 7, 1}, true, {2026, 6, 28}, "paid"},
    {0, {2026, 7, 1}, {2026, 8, 1}, true, {2026, 7, 30}, "sent"},
    {1, {2026, 4, 1}, {2026, 7, 1}, false, {2026, 6, 28}, "paid"},
    {1, {2026, 7, 1}, {2026, 8, 1}, false, {2026, 7, 30}, "sent"},
    {2, {2026, 4, 1}, {2026, 7, 1}, true, {2026, 6, 30}, "paid"},
    {3, {2026, 5, 1}, {2026, 8, 1}, true, {2026, 7, 28}, "paid"},
    {4, {2026, 6, 1}, {2026, 8, 1}, false, {2026, 8, 1}, "draft"},
};

Instant midnight_of(Day day) {
    return local_midnight(day.year, day.month, day.day);
}

// The client's unbilled entries dated within [from, to), oldest first.
std::vector<Json*> take(std::vector<Json>& entries, const std::string& client_id, Instant from, Instant to) {
    // The result points into `entries`, so that list must not grow while the pointers are in use.
    // They are not const because build_invoices() marks the entries through them.
    std::vector<Json*> taken;
    for (Json& entry : entries) {
        if (text_member(entry, "clientId") != client_id || is_set(entry, "invoiceId"))
            continue;
        // An entry without a date counts as instant 0, which lies before all the periods in
        // invoice_specs.
        Instant date = instant_member(entry, "date").value_or(0);
        if (date >= from && date < to)
            taken.push_back(&entry);
    }
    // Being stable, the sort leaves entries of the same date in the order they were laid out.
    std::stable_sort(taken.begin(), taken.end(), [](const Json* a, const Json* b) {
        return instant_member(*a, "date").value_or(0) < instant_member(*b, "date").value_or(0);
    });
    return taken;
}

Json ids_of(const std::vector<Json*>& entries) {
    Json ids = Json::array();
    for (const Json* entry : entries)
        ids.push_back((*entry)["id"]);
    return ids;
}

std::string rate_description(const Json& client, std::int64_t rate) {
    // Only current rates are searched, and the first match wins. For Brightwater 8500 gives
    // "Consultancy", while the former 7500 is not found and gives "Time".
    for (const Json* hourly : objects_in(client, "hourlyRates"))
        if (integer_member(*hourly, "rateInPence") == rate)
            return text_member(*hourly, "description");
    return "Time";
}

// The unit of `quantity` follows the type: minutes for "time", although the rate is per hour,
// miles for "mileage" and a plain count for "expense".
Json invoice_line(const std::string& type, const std::string& description, std::int64_t quantity,
                  std::int64_t rate, Json entry_ids) {
    Json line = Json::object();
    line["id"] = new_uuid();
    line["type"] = type;
    line["description"] = description;
    line["quantity"] = quantity;
    line["unitRateInPence"] = rate;
    line["entryIds"] = std::move(entry_ids);
    return line;
}

// Needs the clients and all entries in place. It changes the entries as well as adding invoices,
// and each row depends on what the rows before it have already claimed.
void build_invoices(DemoData& data, Instant now) {
    int sequence = 0;
    for (const InvoiceSpec& spec : invoice_specs) {
        const Json& client = data.clients[static_cast<std::size_t>(spec.client)];
        const std::string client_id = text_member(client, "id");
        Instant from = midnight_of(spec.from);
        Instant to = midnight_of(spec.to);
        auto time = take(data.time_entries, client_id, from, to);
        // Without time there is no invoice, even if trips exist. Leaving before the count goes up
        // keeps the numbers free of gaps.
        if (time.empty())
            continue;
        std::vector<Json*> miles;
        if (spec.mileage)
            miles = take(data.mileage_entries, client_id, from, to);
        ++sequence;

        std::string default_description = text_member(client, "defaultDescription");
        if (default_description.empty())
            default_description = text_member(client, "name");

        // One time line per rate, in the order the rates first appear.
        std::vector<std::int64_t> rates;
        // The map alone would order lines by price. For the fifth client's June and July work,
        // 10000 appears first and 8000 after it; the separate list keeps that order where the map
        // would turn it round.
        std::map<std::int64_t, std::vector<Json*>> groups;
        for (Json* entry : time) {
            std::int64_t rate = integer_member(*entry, "rateInPence");
            if (!groups.contains(rate))
                rates.push_back(rate);
            groups[rate].push_back(entry);
        }
        Json lines = Json::array();
        for (std::int64_t rate : rates) {
            // The first invoice covers April to June 2025: three months of 150 and 120 minutes,
            // all at 7500, make one line of 810 minutes.
            std::int64_t minutes = 0;
            for (const Json* entry : groups[rate])
                minutes += integer_member(*entry, "minutes");
            lines.push_back(invoice_line("time", rate_description(client, rate) + " — " + default_description,
                                         minutes, rate, ids_of(groups[rate])));
        }
        if (!miles.empty()) {
            // All trips share one line, named after the earliest of them. Three trips of 24 miles
            // on the first invoice make 72 miles.
            std::int64_t total = 0;
            for (const Json* entry : miles)
                total += integer_member(*entry, "miles");
            lines.push_back(invoice_line("mileage", "Mileage — " + text_member(*miles.front(), "description"),
                                         total, demo_mileage_rate, ids_of(miles)));
        }
        // Odd-numbered invoices also get all the client's chargeable items, so the samples show
        // expense lines without having them everywhere. These lines bill no entries, hence the
        // empty id list.
        if (sequence % 2 == 1)
            for (const Json* item : objects_in(client, "chargeableItems"))
                lines.push_back(invoice_line("expense", text_member(*item, "description"), 1,
                                             integer_member(*item, "amountInPence"), Json::array()));

        Json invoice = Json::object();
        invoice["id"] = new_uuid();
        // This marks the entries as billed, so it must happen before the next row calls take().
        // Entry and invoice now refer to each other, through invoiceId here and entryIds in the
        // lines.
        for (Json* entry : time)
            (*entry)["invoiceId"] = invoice["id"];
        for (Json* entry : miles)
            (*entry)["invoiceId"] = invoice["id"];

        Instant issued = at_nine(spec.issued.year, spec.issued.month, spec.issued.day);
        std::string number = std::to_string(sequence);
        invoice["clientId"] = client_id;
        // Pads to three digits: 7 becomes "INV-007" and 18 becomes "INV-018". std::min() keeps the
        // unsigned subtraction from wrapping once a number has more than three digits.
        invoice["number"] = "INV-" + std::string(3 - std::min<std::size_t>(3, number.size()), '0') + number;
        invoice["status"] = spec.status;
        invoice["issuedAt"] = instant_value(issued);
        // The day often lies past the end of the month, and this relies on local_midnight()
        // carrying it over: an invoice issued on 15 July asks for 45 July, which is 14 August.
        invoice["dueAt"] = instant_value(at_nine(spec.issued.year, spec.issued.month, spec.issued.day + 30));
        // A draft gets neither date, a sent invoice only this one, and a paid invoice both. The
        // gaps are whole 24-hour days, so across a clock change the local hour is no longer nine.
        if (std::string_view(spec.status) != "draft")
            invoice["sentAt"] = instant_value(issued + day_ms);
        if (std::string_view(spec.status) == "paid")
            invoice["paidAt"] = instant_value(issued + 15 * day_ms);
        invoice["lineItems"] = std::move(lines);
        // The creation time matches the issue date, whereas updatedAt is the time of loading,
        // because the record is written only now.
        invoice["createdAt"] = instant_value(issued);
        invoice["updatedAt"] = instant_value(now);
        data.invoices.push_back(std::move(invoice));
    }
}

struct ExpenseSpec {
    // Stored unchanged as the expense's "category".
    int box;
    const char* description;
    // In pence: 3500 is £35.00.
    Money amount;
    Day day;
    // May be null, and the record then has no "notes" key.
    const char* notes;
    // Whether a receipt picture is drawn and stored with the expense.
    bool receipt;
};

// One-off costs are listed first and the recurring ones are added by the loops below. The result
// is grouped by kind rather than by date, and build_demo_data() keeps that order.
std::vector<ExpenseSpec> expense_specs() {
    std::vector<ExpenseSpec> specs = {
        {11, "USB drives for client deliverables", 3500, {2026, 7, 22}, nullptr, true},
        {12, "Train fare to Leeds", 4850, {2025, 6, 5}, nullptr, true},
        {12, "Parking — client site visit", 2200, {2025, 9, 18}, nullptr, true},
        {12, "Return train fare to London", 5600, {2025, 11, 10}, nullptr, true},
        {12, "City centre parking", 1850, {2026, 2, 3}, nullptr, false},
        {12, "Return train fare to Manchester", 5200, {2026, 5, 12}, nullptr, true},
        {12, "Congestion charge and parking", 3400, {2026, 6, 9}, nullptr, true},
        {12, "Multi-storey parking", 1850, {2026, 7, 15}, nullptr, false},
        {13, "Subcontracted design work", 45000, {2026, 8, 5}, nullptr, false},
        {15, "Laptop screen repair", 14500, {2025, 8, 25}, nullptr, true},
        {15, "Printer service and repair", 4500, {2026, 1, 15}, nullptr, true},
        {15, "Replacement office chair", 7500, {2026, 5, 28}, nullptr, true},
        {16, "Annual tax return preparation", 60000, {2026, 1, 31}, nullptr, false},
        {18, "Printer paper and toner", 4595, {2025, 5, 8}, nullptr, true},
        {18, "External monitor", 8999, {2025, 8, 12}, nullptr, true},
        {18, "Stationery and notebooks", 3250, {2025, 11, 3}, nullptr, true},
        {18, "Ergonomic keyboard and mouse", 11999, {2026, 2, 14}, nullptr, true},
        {18, "Desk lamp and cable organisers", 5999, {2026, 4, 8}, nullptr, true},
        {18, "Printer ink cartridges", 2195, {2026, 7, 2}, nullptr, true},
        {19, "Professional indemnity insurance", 9600, {2025, 5, 1}, "Annual premium", false},
        {19, "Professional indemnity insurance", 9600, {2026, 5, 1}, "Annual premium renewal", false},
        {19, "Professional body membership", 15000, {2025, 7, 14}, nullptr, false},
        {19, "Online project management course", 29900, {2025, 10, 22}, nullptr, true},
        {19, "Domain and hosting renewal", 4900, {2026, 6, 8}, nullptr, false},
    };
    const char* utilities = "Home office proportion — utilities";
    for (Day day : {Day{2025, 4, 1}, Day{2025, 7, 1}, Day{2025, 10, 1}, Day{2026, 1, 1}})
        specs.push_back({14, utilities, 15000, day, "Quarterly apportionment", false});
    // The same quarterly cost after its rise, kept in a loop of its own because amount and note
    // both change.
    for (Day day : {Day{2026, 4, 1}, Day{2026, 7, 1}})
        specs.push_back({14, utilities, 16000, day, "Quarterly apportionment — increased tariff", false});
    const std::pair<Day, const char*> reviews[] = {{{2025, 6, 15}, "Q1 2025/26"},
                                                   {{2025, 9, 20}, "Q2 2025/26"},
                                                   {{2025, 12, 18}, "Q3 2025/26"},
                                                   {{2026, 3, 22}, "Q4 2025/26"},
                                                   {{2026, 6, 18}, "Q1 2026/27"}};
    for (const auto& [day, notes] : reviews)
        specs.push_back({16, "Quarterly bookkeeping review", 35000, day, notes, false});
    for (Day day : {Day{2025, 7, 1}, Day{2025, 10, 1}, Day{2026, 1, 1}, Day{2026, 4, 1}, Day{2026, 7, 1}})
        specs.push_back({17, "Bank service charge", 500, day, nullptr, false});
    // Counts 17 months from April 2025. Month 0 gives 2025 and 3 + 1 = 4; month 9 gives 12 / 12 =
    // 1 year more and month 1, January 2026; month 16 gives August 2026.
    for (int month = 0; month < 17; ++month)
        specs.push_back({18,
                         "Mobile phone monthly plan",
                         2499,
                         {2025 + (3 + month) / 12, (3 + month) % 12 + 1, 20},
                         nullptr,
                         false});
    return specs;
}

// Replaces the characters that would be read as markup. Each input character is handled once, so
// the '&' of an inserted "&amp;" is not escaped again.
std::string svg_text(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The description as the receipt prints it: em dashes as hyphens, and past 28 characters its first 26
// and "...". Characters are counted as code points.
std::string receipt_description(std::string_view text) {
    std::vector<std::string> characters;
    for (std::size_t at = 0; at < text.size();) {
        auto lead = static_cast<unsigned char>(text[at]);
        // The first byte of a UTF-8 character tells its length, so a character is never split. An
        // em dash takes three bytes and is swapped whole. If the text breaks off early, substr()
        // stops at its end and the loop finishes.
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::string character(text.substr(at, length));
        characters.push_back(character == "\u2014" ? "-" : character);
        at += length;
    }
    std::string out;
    // "USB drives for client deliverables" has 34 characters, so it prints as "USB drives for
    // client deli...", 29 in all. A text of exactly 28 is left whole.
    std::size_t keep = characters.size() > 28 ? 26 : characters.size();
    for (std::size_t i = 0; i < keep; ++i)
        out += characters[i];
    if (characters.size() > 28)
        out += "...";
    return out;
}

// Draws the receipt as one SVG text. The generator is passed by reference so that a batch of
// receipts moves it along; a copy would give each of them the same numbers.
std::string receipt_svg(Instant date, Money amount, std::string_view description, std::mt19937& random) {
    std::uniform_int_distribution<int> reference_digits(100000, 999999);
    std::uniform_int_distribution<int> card_digits(1000, 9999);
    std::uniform_int_distribution<std::uint32_t> seed_of(0, 9999);
    const std::string reference = "RC-" + std::to_string(reference_digits(random));
    const std::string card = std::to_string(card_digits(random));

    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"400\" viewBox=\"0 0 300 400\">"
        "<rect width=\"300\" height=\"400\" rx=\"4\" fill=\"#fefce8\"/>"
        "<rect x=\"20\" y=\"15\" width=\"260\" height=\"370\" rx=\"2\" fill=\"#ffffff\" stroke=\"#d4d4d8\"/>"
        "<g font-family=\"ui-monospace, 'DejaVu Sans Mono', Menlo, Consolas, monospace\">"
        "<text x=\"150\" y=\"52\" text-anchor=\"middle\" font-size=\"16\" font-weight=\"bold\" "
        "fill=\"#1e293b\">RECEIPT</text>";
    // The text is shortened before it is escaped. The other way round, an "&amp;" would count as
    // five characters and could be cut in the middle.
    svg += "<text x=\"150\" y=\"88\" text-anchor=\"middle\" font-size=\"11\" fill=\"#475569\">" +
           svg_text(receipt_description(description)) + "</text>";
    svg += "<text x=\"150\" y=\"108\" text-anchor=\"middle\" font-size=\"10\" fill=\"#94a3b8\">" +
           format_date(date, "yyyy-MM-dd") + "</text>";
    for (int y : {62, 122, 166})
        svg += "<line x1=\"40\" y1=\"" + std::to_string(y) + "\" x2=\"260\" y2=\"" + std::to_string(y) +
               "\" stroke=\"#e2e8f0\" stroke-dasharray=\"4 3\"/>";
    svg += "<text x=\"60\" y=\"150\" font-size=\"11\" fill=\"#475569\">TOTAL</text>";
    svg += "<text x=\"240\" y=\"150\" text-anchor=\"end\" font-size=\"18\" font-weight=\"bold\" "
           "fill=\"#1e293b\">£" +
           pounds_text(amount) + "</text>";
    svg += "<text x=\"60\" y=\"192\" font-size=\"9\" fill=\"#94a3b8\">Card payment **** " + card + "</text>";
    svg += "<text x=\"60\" y=\"208\" font-size=\"9\" fill=\"#94a3b8\">Ref: " + reference + "</text>";
    svg +=
        "<text x=\"150\" y=\"250\" text-anchor=\"middle\" font-size=\"9\" fill=\"#cbd5e1\">Thank you</text>";
    // A decorative barcode from a 31-bit linear congruential generator.
    std::uint32_t state = seed_of(random);
    for (int x = 50; x < 250;) {
        // Unsigned arithmetic wraps at 32 bits, which leaves the lower 31 correct for the mask.
        // From seed 0 the state becomes 12345: the remainder by 3 is 0, so the width is 1, and bit
        // 4 is set, so no bar is drawn and x moves from 50 to 52.
        state = (1103515245u * state + 12345u) & 0x7FFFFFFFu;
        int width = static_cast<int>(state % 3) + 1;
        if (((state >> 4) & 1u) == 0)
            svg += "<rect x=\"" + std::to_string(x) + "\" y=\"270\" width=\"" + std::to_string(width) +
                   "\" height=\"50\" fill=\"#1e293b\"/>";
        // The step is 2 to 4 units, so the loop always ends, and neighbouring bars keep a gap of
        // at least one unit.
        x += width + 1;
    }
    svg += "<text x=\"150\" y=\"345\" text-anchor=\"middle\" font-size=\"8\" fill=\"#cbd5e1\">" + reference +
           "</text></g></svg>";
    return svg;
}

// The letters go into the markup as they are, so they must not contain characters such as '<' or
// '&'.
std::string logo_svg(std::string_view letters) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"120\" viewBox=\"0 0 120 120\">"
           "<rect width=\"120\" height=\"120\" rx=\"24\" fill=\"#f59e0b\"/>"
           "<text x=\"60\" y=\"72\" text-anchor=\"middle\" font-family=\"system-ui, -apple-system, 'Segoe "
           "UI', "
           "Roboto, sans-serif\" font-size=\"48\" font-weight=\"bold\" fill=\"#ffffff\">" +
           std::string(letters) + "</text></svg>";
}

Json company_profile(Instant now) {
    Json profile = Json::object();
    // A fixed number instead of a uuid, unlike the other records built here.
    profile["id"] = 1;
    profile["name"] = "Northgate Consulting";
    profile["email"] = "hello@northgateconsulting.co.uk";
    profile["address"] = address_of({"14 Castle Street", nullptr, "York", "North Yorkshire", "YO1 9RN"});
    profile["paymentTerms"] = "Payment due within 30 days of invoice date.";
    profile["signoffMessage"] = "Thank you for your business — we look forward to working with you again.";
    profile["emailSignature"] = "Best regards,\nAlex Morgan\nNorthgate Consulting";
    profile["banking"] =
        Json{{"bankName", "Starling Bank"}, {"sortCode", "60-83-71"}, {"accountNumber", "41239876"}};
    profile["financialYearStart"] = Json{{"month", 4}, {"day", 6}};
    // The picture is stored inside the record itself, so no separate file has to go with it.
    profile["logoDataUrl"] = base64_data_url("image/svg+xml", logo_svg("NC"));
    profile["updatedAt"] = instant_value(now);
    return profile;
}

} // namespace

std::string demo_receipt_data_url(Instant date, Money amount, std::string_view description) {
    // Seeded afresh on each call, so the same expense drawn twice gets a different reference, card
    // number and barcode.
    std::mt19937 random(std::random_device{}());
    return base64_data_url("image/svg+xml", receipt_svg(date, amount, description, random));
}

DemoData build_demo_data(Instant now) {
    DemoData data;
    data.company_profile = company_profile(now);
    for (const ClientSpec& spec : client_specs())
        data.clients.push_back(client_record(spec, now));

    // The book writes straight into the lists of `data`. They must be complete before
    // build_invoices() runs, because it keeps pointers into them while it works.
    EntryBook book(data.time_entries, data.mileage_entries);
    lay_out_entries(data.clients, book);
    build_invoices(data, now);

    // One generator serves all receipts, so each takes the next numbers from the same sequence.
    std::mt19937 random(std::random_device{}());
    for (const ExpenseSpec& spec : expense_specs()) {
        Instant date = at_nine(spec.day.year, spec.day.month, spec.day.day);
        Json expense = Json::object();
        expense["id"] = new_uuid();
        expense["date"] = instant_value(date);
        expense["amountInPence"] = spec.amount;
        expense["category"] = spec.box;
        expense["description"] = spec.description;
        if (spec.receipt)
            expense["receiptDataUrl"] =
                base64_data_url("image/svg+xml", receipt_svg(date, spec.amount, spec.description, random));
        if (spec.notes)
            expense["notes"] = spec.notes;
        expense["createdAt"] = instant_value(date);
        expense["updatedAt"] = instant_value(date);
        data.expenses.push_back(std::move(expense));
    }
    return data;
}

void load_demo_data(Store& store) {
    // Everything is built before the write starts, so the callback only has to clear and add.
    DemoData data = build_demo_data(store.clock().now());
    store.write({"clients", "timeEntries", "mileageEntries", "invoices", "settings", "companyProfile",
                 "expenses", "closedYears"},
                [&data](Transaction& transaction) {
                    // Clearing comes first: done later, it would remove new records, and left out,
                    // the demonstration would be mixed with whatever those tables held.
                    for (std::string_view table : business_tables)
                        transaction.clear(table);
                    transaction.add("companyProfile", data.company_profile);
                    transaction.add_many("clients", data.clients);
                    transaction.add_many("timeEntries", data.time_entries);
                    transaction.add_many("mileageEntries", data.mileage_entries);
                    transaction.add_many("invoices", data.invoices);
                    transaction.add_many("expenses", data.expenses);
                });
    // Called once the write has returned, since the callback adds no settings record itself.
    ensure_settings(store);
}

} // namespace brindle
