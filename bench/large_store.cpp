/*
 * Generates the records that the benchmarks run on and opens the store files that hold them.
 * open_bench_store calls the caller's fill function only when the file did not exist yet, and that
 * function can use fill_large_store or add_expenses. Both draw from a generator with a fixed seed,
 * so equal shapes give equal amounts, while the dates are counted back from the day passed in.
 * Clients, invoices and entries are linked by ids worked out from their numbers, without reading
 * anything back.
 */
#include "bench/large_store.h"

#include "core/format/calendar.h"
#include "core/store/seeding.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace brindle::bench {

namespace {

// Pads to eight digits, so client 42 becomes "client-00000042"; the min keeps the subtraction from
// wrapping on longer numbers. Benchmarks spell such ids out, so a change of width here has to be
// made there too.
std::string id_of(const char* kind, int number) {
    std::string digits = std::to_string(number);
    return std::string(kind) + "-" + std::string(8 - std::min<std::size_t>(8, digits.size()), '0') + digits;
}

} // namespace

void fill_large_store(Store& store, const LargeStoreShape& shape, Instant today) {
    // Each value depends on how many were drawn before it, so an added, removed or moved random()
    // call changes the data that follows.
    std::mt19937 random(20261215);
    ensure_settings(store);
    ensure_company_profile(store);
    store.update("settings", 1, Json{{"detailedEntryStatus", true}});

    const std::int64_t day = 24 * 3600 * 1000LL;
    const std::int64_t span_days = shape.years * 365LL;
    // Steps back in days of exactly 24 hours, which can miss local midnight by an hour where the
    // clocks change. The entry dates below are therefore moved to the start of their day again.
    Instant first_day = start_of_local_day(today) - span_days * day;
    // One draw in ten gives a void invoice, the others a paid one.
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
                // Shares the entries out in order, in runs of nearly equal length: with 10 entries
                // and 4 invoices, entries 0 to 2 go to invoice 0, 3 and 4 to invoice 1, 5 to 7 to
                // invoice 2, and 8 and 9 to invoice 3. The product is 64-bit because it can
                // outgrow an int.
                int invoice = static_cast<int>(static_cast<std::int64_t>(i) * shape.invoices / count);
                // The client is worked out as for the invoice above, so an entry and its invoice
                // belong to the same client.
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
                // The last shape.unbilled entries of each table stay without an invoice, so the
                // two calls below leave up to twice that number.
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

const Clock& bench_clock() {
    // A caller's static store that is opened with this clock is complete only after it, and so is
    // destroyed before it.
    static SystemClock clock;
    return clock;
}

std::unique_ptr<Store> open_bench_store(const char* environment_variable, const char* file_name,
                                        const std::function<void(Store&)>& fill) {
    const char* configured = std::getenv(environment_variable);
    std::filesystem::path file = configured ? configured : std::filesystem::temp_directory_path() / file_name;
    // An existing file is not filled again, so after a change to a fill function or a shape the
    // old file must be deleted for the change to show.
    bool fresh = !std::filesystem::exists(file);
    auto store = Store::open(file, bench_clock());
    if (fresh) {
        std::cerr << "Generating the store in " << file << "...\n";
        fill(*store);
    }
    return store;
}

void add_expenses(Store& store, const ExpenseShape& shape, Instant today) {
    static constexpr char base64_digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 random(11);
    LocalTime now = local_time(today);
    Instant first = local_midnight(now.year - shape.years, now.month, now.day);
    LocalTime start = local_time(first);
    double days = static_cast<double>(today - first) / 86'400'000.0;
    std::vector<Json> batch;
    // One transaction for each batch, so no more than 1,000 expenses, with their receipts, wait in
    // memory.
    auto write_batch = [&] {
        store.write({"expenses"}, [&](Transaction& transaction) { transaction.add_many("expenses", batch); });
        batch.clear();
    };
    for (int i = 0; i < shape.expenses; ++i) {
        // Spreads the expenses evenly, several to a day if there are more of them than days: over
        // 3,650 days, number 10,000 of 20,000 gets offset 1,825.
        int offset = static_cast<int>(days * i / shape.expenses);
        char id[40];
        // The loop number keeps the ids unique, and the random digits before it make their order
        // differ from the order of the dates.
        std::snprintf(id, sizeof id, "expense-%08x-%05d", static_cast<unsigned>(random()), i);
        Json expense = Json::object();
        expense["id"] = id;
        // The day can run far past the end of the month; local_midnight has to carry it into later
        // months and years.
        expense["date"] = instant_value(local_midnight(start.year, start.month, start.day + offset));
        expense["amountInPence"] = 100 + static_cast<int>(random() % 50'000);
        expense["category"] = 11 + static_cast<int>(random() % 9);
        expense["description"] = "Expense number " + std::to_string(i) + ", paid by card";
        if (i % 7 == 0)
            expense["notes"] = "Receipt kept in the \"blue\" folder";
        // A receipt_every of 0 means no receipts, and testing it first also avoids a division by
        // zero.
        if (shape.receipt_every > 0 && i % shape.receipt_every == 0) {
            std::string receipt = "data:image/jpeg;base64,";
            receipt.reserve(receipt.size() + shape.receipt_characters);
            // Random digits give the receipt its size but no picture, so these records suit
            // measurements that do not decode the image.
            for (std::size_t k = 0; k < shape.receipt_characters; ++k)
                receipt += base64_digits[random() % 64];
            expense["receiptDataUrl"] = std::move(receipt);
        }
        expense["createdAt"] = instant_value(today);
        expense["updatedAt"] = instant_value(today);
        batch.push_back(std::move(expense));
        if (batch.size() == 1000)
            write_batch();
    }
    // Writes what is left over: 2,500 expenses make two full batches and one of 500, while 2,000
    // leave nothing to write.
    if (!batch.empty())
        write_batch();
}

} // namespace brindle::bench
