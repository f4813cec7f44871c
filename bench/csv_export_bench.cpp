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
Store& export_store() {
    static std::unique_ptr<Store> store =
        open_bench_store("BRINDLE_BENCH_CSV_STORE", "brindle-bench-csv-export.db", [](Store& fresh) {
            fill_large_store(fresh, LargeStoreShape{}, clock_source.now());
            ExpenseShape with_receipts;
            with_receipts.receipt_every = 10; // 2,000 receipts
            add_expenses(fresh, with_receipts, clock_source.now());
        });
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
                  std::vector<ExchangeTable>{ExchangeTable::clients, ExchangeTable::time_entries,
                                             ExchangeTable::mileage_entries, ExchangeTable::expenses})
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
