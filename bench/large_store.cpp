#include "bench/large_store.h"

#include "core/format/calendar.h"
#include "core/store/seeding.h"

#include <random>

namespace brindle::bench {

namespace {

std::string id_of(const char* kind, int number) {
    std::string digits = std::to_string(number);
    return std::string(kind) + "-" + std::string(8 - std::min<std::size_t>(8, digits.size()), '0') + digits;
}

} // namespace

void fill_large_store(Store& store, const LargeStoreShape& shape, Instant today) {
    std::mt19937 random(20261215);
    ensure_settings(store);
    ensure_company_profile(store);
    store.update("settings", 1, Json{{"detailedEntryStatus", true}});

    const std::int64_t day = 24 * 3600 * 1000LL;
    const std::int64_t span_days = shape.years * 365LL;
    Instant first_day = start_of_local_day(today) - span_days * day;
    const char* settled[] = {"paid", "paid", "paid", "paid", "paid", "paid", "paid", "paid", "paid", "void"};

    store.write({"clients", "invoices", "timeEntries", "mileageEntries"}, [&](Transaction& t) {
        for (int c = 0; c < shape.clients; ++c) {
            Json rates = Json::array({Json{{"id", id_of("rate", c)}, {"description", "Standard"},
                                           {"rateInPence", 2500 + static_cast<int>(random() % 6000)}}});
            if (c % 3 == 0)
                rates.push_back(Json{{"id", id_of("rate2", c)}, {"description", "Weekend"}, {"rateInPence", 9000}});
            t.add("clients", Json{{"id", id_of("client", c)},
                                  {"name", "Client " + std::to_string(c)},
                                  {"contacts", Json::array()},
                                  {"hourlyRates", rates},
                                  {"address", Json{{"line1", "1 High Street"}, {"town", "Leeds"}, {"postcode", "LS1 1AA"},
                                                   {"country", "United Kingdom"}}},
                                  {"createdAt", instant_value(first_day)},
                                  {"updatedAt", instant_value(first_day)}});
        }
        for (int i = 0; i < shape.invoices; ++i) {
            // The newest invoices are still in flight; the older ones are paid or void.
            const char* status = i >= shape.invoices - 10 ? (i % 2 ? "sent" : "draft") : settled[random() % 10];
            Instant issued = first_day + (span_days * day) * i / shape.invoices;
            t.add("invoices", Json{{"id", id_of("invoice", i)},
                                   {"clientId", id_of("client", i % shape.clients)},
                                   {"number", "INV-" + std::to_string(1000 + i)},
                                   {"status", status},
                                   {"issuedAt", instant_value(issued)},
                                   {"lineItems", Json::array()},
                                   {"createdAt", instant_value(issued)},
                                   {"updatedAt", instant_value(issued)}});
        }
        auto add_entries = [&](const char* table, const char* kind, int count) {
            for (int i = 0; i < count; ++i) {
                Instant date = start_of_local_day(first_day + (span_days * day) * i / count);
                int invoice = static_cast<int>(static_cast<std::int64_t>(i) * shape.invoices / count);
                Json entry = Json{{"id", id_of(kind, i)},
                                  {"clientId", id_of("client", invoice % shape.clients)},
                                  {"date", instant_value(date)},
                                  {"description", std::string(kind) + " work for the week of " +
                                                      format_date(date, "d MMM yyyy")}};
                if (std::string(kind) == "time") {
                    entry["minutes"] = 15 + static_cast<int>(random() % 480);
                    entry["rateInPence"] = 4500;
                } else {
                    entry["miles"] = 1 + static_cast<int>(random() % 120);
                }
                if (i < count - shape.unbilled)
                    entry["invoiceId"] = id_of("invoice", invoice);
                entry["createdAt"] = instant_value(date);
                entry["updatedAt"] = instant_value(date);
                t.add(table, entry);
            }
        };
        add_entries("timeEntries", "time", shape.time_entries);
        add_entries("mileageEntries", "mileage", shape.mileage_entries);
    });
}

} // namespace brindle::bench
