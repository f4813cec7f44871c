// Loading the demonstration business: building its records and the one transaction that replaces the
// business tables with them, on a store that already holds the demonstration business (as a second
// load finds it).
//
//   build/bench/demo_data_bench [--benchmark_filter=...]

#include "core/domain/demo_data.h"
#include "core/store/store.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace brindle::bench {

namespace {

SystemClock clock_source;

struct TemporaryStore {
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("brindle-bench-demo-" + std::to_string(::getpid()));
    std::unique_ptr<Store> store;

    TemporaryStore() {
        std::filesystem::create_directories(directory);
        store = Store::open(directory / "brindle.db", clock_source);
    }
    ~TemporaryStore() {
        store.reset();
        std::filesystem::remove_all(directory);
    }
};

void BM_LoadDemoData(benchmark::State& state) {
    TemporaryStore temporary;
    load_demo_data(*temporary.store);
    for (auto _ : state)
        load_demo_data(*temporary.store);
}
BENCHMARK(BM_LoadDemoData)->Unit(benchmark::kMillisecond);

void BM_BuildDemoData(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(build_demo_data(clock_source.now()));
}
BENCHMARK(BM_BuildDemoData)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace brindle::bench

BENCHMARK_MAIN();
