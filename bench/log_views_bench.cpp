// Server time of the Log tab and the first page of the log history on a large store.
//
//   build/bench/log_views_bench [--benchmark_filter=...]
//
// The store is generated once into a temporary directory (BRINDLE_BENCH_STORE keeps it elsewhere).

#include "bench/large_store.h"
#include "core/domain/log_views.h"
#include "core/format/calendar.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace brindle::bench {

namespace {

SystemClock clock_source;

// The store is opened, and generated if need be, on the first call only, and later benchmarks in
// the same run share it. Each benchmark calls this before its loop, so neither opening nor filling
// counts towards the measured time.
Store& large_store() {
    static std::unique_ptr<Store> store = [] {
        const char* configured = std::getenv("BRINDLE_BENCH_STORE");
        std::filesystem::path file =
            configured ? configured : std::filesystem::temp_directory_path() / "brindle-bench-large.db";
        // Must be asked before the store is opened, because afterwards the file exists either way.
        // A file that is already there is used as it stands, whatever its contents.
        bool fresh = !std::filesystem::exists(file);
        auto opened = Store::open(file, clock_source);
        if (fresh) {
            std::cerr << "Generating the large store in " << file << "...\n";
            fill_large_store(*opened, LargeStoreShape{}, clock_source.now());
        }
        return opened;
    }();
    return *store;
}

void log_home(benchmark::State& state) {
    Store& store = large_store();
    for (auto _ : state)
        benchmark::DoNotOptimize(log_home_view(store, clock_source.now()));
}
BENCHMARK(log_home)->Unit(benchmark::kMillisecond);

// `filters` is a copy, so its words can be replaced by real dates. The captured arguments are
// constants, hence "a year ago" and "today" stand in for days known only when the benchmark runs:
// on 15 December 2026 they become 2025-12-15 and 2026-12-15. This happens ahead of the loop to
// keep date formatting out of the figures.
void log_history_first_page(benchmark::State& state, LogHistoryFilters filters) {
    Store& store = large_store();
    LocalTime today = local_time(clock_source.now());
    if (filters.from == "a year ago")
        filters.from = format_date(local_midnight(today.year - 1, today.month, today.day), "yyyy-MM-dd");
    if (filters.to == "today")
        filters.to = format_date(clock_source.now(), "yyyy-MM-dd");
    for (auto _ : state)
        benchmark::DoNotOptimize(log_history_view(store, filters));
}
BENCHMARK_CAPTURE(log_history_first_page, no_filter, LogHistoryFilters{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(log_history_first_page, client, LogHistoryFilters{.client = "client-00000042"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(log_history_first_page, last_year, LogHistoryFilters{.from = "a year ago", .to = "today"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(log_history_first_page, unbilled, LogHistoryFilters{.status = "unbilled"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(log_history_first_page, billed, LogHistoryFilters{.status = "billed"})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(log_history_first_page, paid_mileage, LogHistoryFilters{.status = "paid", .type = "mileage"})
    ->Unit(benchmark::kMillisecond);
// Sets all five filters at once, so the query has to combine client, date range, status and type.
BENCHMARK_CAPTURE(log_history_first_page, everything,
                  LogHistoryFilters{.client = "client-00000042", .from = "a year ago", .to = "today",
                                    .status = "sent", .type = "time"})
    ->Unit(benchmark::kMillisecond);

} // namespace

} // namespace brindle::bench

BENCHMARK_MAIN();
