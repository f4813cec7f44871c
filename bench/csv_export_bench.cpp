// The four CSV files of "Export Data (CSV)" made from a large store: twelve years of work (300
// clients, 100,000 time and 20,000 mileage entries, 5,000 invoices) and 20,000 expenses, 2,000 of them
// with 200 kB receipts. Reports the files' bytes per second and how far the peak resident memory rose.
//
//   build/bench/csv_export_bench [--benchmark_filter=...]
//
// The store is generated once into a temporary directory (BRINDLE_BENCH_CSV_STORE keeps it elsewhere).

#include "bench/large_store.h"
#include "core/exchange/csv_export.h"
#include "core/format/calendar.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <sys/resource.h>

namespace brindle::bench {

namespace {

SystemClock clock_source;
constexpr int expense_count = 20'000;
constexpr int receipt_every = 10;                   // 2,000 receipts
constexpr std::size_t receipt_characters = 200'000; // a 1200 × 1600 photo at quality 70, in base64

std::string receipt_text(std::mt19937& random) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text = "data:image/jpeg;base64,";
    text.reserve(text.size() + receipt_characters);
    for (std::size_t i = 0; i < receipt_characters; ++i)
        text += digits[random() % 64];
    return text;
}

// Twelve years of expenses, a few a day, every tenth with a receipt, with notes now and then.
void add_expenses(Store& store) {
    std::mt19937 random(11);
    LocalTime today = local_time(clock_source.now());
    Instant first = local_midnight(today.year - 12, today.month, today.day);
    double days = static_cast<double>(clock_source.now() - first) / 86'400'000.0;
    std::vector<Json> batch;
    for (int i = 0; i < expense_count; ++i) {
        LocalTime day = local_time(first);
        int offset = static_cast<int>(days * i / expense_count);
        char id[40];
        std::snprintf(id, sizeof id, "expense-%08x-%04d", static_cast<unsigned>(random()), i);
        Json expense = Json::object();
        expense["id"] = id;
        expense["date"] = instant_value(local_midnight(day.year, day.month, day.day + offset));
        expense["amountInPence"] = 100 + static_cast<int>(random() % 50'000);
        expense["category"] = 11 + static_cast<int>(random() % 9);
        expense["description"] = "Expense number " + std::to_string(i) + ", paid by card";
        if (i % 7 == 0)
            expense["notes"] = "Receipt kept in the \"blue\" folder";
        if (i % receipt_every == 0)
            expense["receiptDataUrl"] = receipt_text(random);
        expense["createdAt"] = instant_value(clock_source.now());
        expense["updatedAt"] = instant_value(clock_source.now());
        batch.push_back(std::move(expense));
        if (batch.size() == 1000) {
            store.write({"expenses"},
                        [&](Transaction& transaction) { transaction.add_many("expenses", batch); });
            batch.clear();
        }
    }
}

Store& export_store() {
    static std::unique_ptr<Store> store = [] {
        const char* configured = std::getenv("BRINDLE_BENCH_CSV_STORE");
        std::filesystem::path file =
            configured ? configured : std::filesystem::temp_directory_path() / "brindle-bench-csv-export.db";
        bool fresh = !std::filesystem::exists(file);
        auto opened = Store::open(file, clock_source);
        if (fresh) {
            std::cerr << "Generating the store in " << file << "...\n";
            fill_large_store(*opened, LargeStoreShape{}, clock_source.now());
            add_expenses(*opened);
        }
        return opened;
    }();
    return *store;
}

long peak_resident_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Makes the files as the server streams them, a part at a time, dropping each part once "sent".
void export_files(benchmark::State& state, std::vector<ExchangeTable> tables) {
    Store& store = export_store();
    long peak_before = peak_resident_kib();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (ExchangeTable table : tables) {
            CsvTableExport file(store, table);
            while (auto part = file.next()) {
                bytes += static_cast<std::int64_t>(part->size());
                benchmark::DoNotOptimize(part->data());
            }
        }
    }
    state.SetBytesProcessed(bytes);
    state.counters["file_bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
    state.counters["peak_rise_kib"] = static_cast<double>(peak_resident_kib() - peak_before);
}

BENCHMARK_CAPTURE(export_files, all_four,
                  std::vector<ExchangeTable>{ExchangeTable::clients, ExchangeTable::time_entries, ExchangeTable::mileage_entries,
                                        ExchangeTable::expenses})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(export_files, clients, std::vector<ExchangeTable>{ExchangeTable::clients})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(export_files, time_entries, std::vector<ExchangeTable>{ExchangeTable::time_entries})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(export_files, mileage_entries, std::vector<ExchangeTable>{ExchangeTable::mileage_entries})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(export_files, expenses, std::vector<ExchangeTable>{ExchangeTable::expenses})
    ->Unit(benchmark::kMillisecond);

} // namespace

} // namespace brindle::bench

BENCHMARK_MAIN();
