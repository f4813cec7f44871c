// Server time of the expenses home and the first page of the expense history on a store of 20,000
// expenses, 2,000 of them with receipts, and the receipt pipeline on a 12-megapixel phone photo.
//
//   build/bench/expense_views_bench [--benchmark_filter=...]
//
// The store is generated once into a temporary directory (BRINDLE_BENCH_EXPENSES keeps it elsewhere).

#include "bench/large_store.h"
#include "core/base/clock.h"
#include "core/domain/expense_views.h"
#include "core/format/calendar.h"
#include "core/media/receipt_image.h"
#include "core/store/store.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <sys/resource.h>
#include <vips/vips.h>

namespace brindle::bench {

namespace {

SystemClock clock_source;
Store& expense_store() {
    static std::unique_ptr<Store> store =
        open_bench_store("BRINDLE_BENCH_EXPENSES", "brindle-bench-expenses.db", [](Store& fresh) {
            ExpenseShape with_receipts;
            with_receipts.receipt_every = 10; // 2,000 receipts
            add_expenses(fresh, with_receipts, clock_source.now());
        });
    return *store;
}

void expenses_home(benchmark::State& state) {
    Store& store = expense_store();
    for (auto _ : state)
        benchmark::DoNotOptimize(expenses_home_view(store, clock_source.now()));
}
BENCHMARK(expenses_home)->Unit(benchmark::kMillisecond);

void expense_history_first_page(benchmark::State& state, ExpenseHistoryFilters filters) {
    Store& store = expense_store();
    if (filters.from == "a year ago") {
        LocalTime today = local_time(clock_source.now());
        filters.from = format_date(local_midnight(today.year - 1, today.month, today.day), "yyyy-MM-dd");
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(expense_history_view(store, filters));
}
BENCHMARK_CAPTURE(expense_history_first_page, no_filter, ExpenseHistoryFilters{})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(expense_history_first_page, last_year, ExpenseHistoryFilters{.from = "a year ago"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(expense_history_first_page, category, ExpenseHistoryFilters{.category = "14"})
    ->Unit(benchmark::kMillisecond);

// A 4032 × 3024 photo with detail in it (noise over a gradient), as a phone saves it.
std::string phone_photo() {
    VipsImage* noise = nullptr;
    VipsImage* colour = nullptr;
    VipsImage* photo = nullptr;
    if (vips_gaussnoise(&noise, 4032, 3024, "sigma", 40.0, "mean", 128.0, nullptr) != 0 ||
        vips_bandjoin_const1(noise, &colour, 0, nullptr) != 0 ||
        vips_bandjoin_const1(colour, &photo, 255, nullptr) != 0)
        throw std::runtime_error(vips_error_buffer());
    VipsImage* rgb = nullptr;
    vips_cast(photo, &rgb, VIPS_FORMAT_UCHAR, nullptr);
    rgb->Type = VIPS_INTERPRETATION_sRGB;
    vips_image_set_int(rgb, "orientation", 6);
    void* buffer = nullptr;
    std::size_t size = 0;
    vips_jpegsave_buffer(rgb, &buffer, &size, "Q", 90, nullptr);
    std::string bytes(static_cast<const char*>(buffer), size);
    g_free(buffer);
    for (VipsImage* image : {noise, colour, photo, rgb})
        g_object_unref(image);
    return bytes;
}

long peak_resident_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void receipt_pipeline(benchmark::State& state) {
    VIPS_INIT("expense_views_bench");
    std::string photo = phone_photo();
    vips_cache_set_max(0);
    long before = peak_resident_kib();
    for (auto _ : state)
        benchmark::DoNotOptimize(make_receipt_image(photo));
    state.counters["photo_MB"] = static_cast<double>(photo.size()) / 1e6;
    // The rise of the process's peak resident memory over the runs (it held the photo before them).
    state.counters["peak_rise_MB"] = static_cast<double>(peak_resident_kib() - before) / 1024.0;
    state.counters["vips_highwater_MB"] = static_cast<double>(vips_tracked_get_mem_highwater()) / 1e6;
}
BENCHMARK(receipt_pipeline)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace brindle::bench

BENCHMARK_MAIN();
