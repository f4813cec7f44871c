// Server time of the dashboard's view model on a large store, in each of its chart modes.
//
//   build/bench/dashboard_bench [--benchmark_filter=...]
//
// The store is generated once into a temporary directory (BRINDLE_BENCH_DASHBOARD_STORE keeps it
// elsewhere): the large store, with eight lines on every invoice of the last three years, a due date
// on each, and an invoice cycle on every client (weekly, fortnightly, monthly and quarterly in turn).

#include "bench/large_store.h"
#include "core/domain/dashboard.h"
#include "core/format/calendar.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace brindle::bench {

namespace {

SystemClock clock_source;

Json lines_worth(int seed) {
    Json lines = Json::array();
    for (int k = 0; k < 8; ++k)
        lines.push_back(Json{{"id", "line-" + std::to_string(k)},
                             {"type", k % 3 == 0 ? "mileage" : "time"},
                             {"description", "Work for the week, part " + std::to_string(k)},
                             {"quantity", 30 + (seed * 7 + k * 13) % 400},
                             {"unitRateInPence", k % 3 == 0 ? 45 : 4500},
                             {"entryIds", Json::array({"time-" + std::to_string(seed * 8 + k)})}});
    return lines;
}

void add_dashboard_data(Store& store, Instant today) {
    const Instant day = 24 * 3600 * 1000LL;
    const char* frequencies[] = {"weekly", "fortnightly", "monthly", "quarterly"};
    store.write({"clients", "invoices"}, [&](Transaction& t) {
        int c = 0;
        for (Json& client : t.all("clients")) {
            Json cycle{{"frequency", frequencies[c % 4]}, {"anchorDay", c % 4 < 2 ? c % 7 : 1 + c % 28}};
            if (c % 4 == 3)
                cycle["anchorMonth"] = 1 + c % 12;
            t.update("clients", client["id"], Json{{"invoiceCycle", cycle}});
            ++c;
        }
        Query recent;
        recent.where = {Condition::at_least("issuedAt", instant_value(today - 3 * 365 * day))};
        int i = 0;
        for (Json& invoice : t.select("invoices", recent)) {
            Json changes{{"lineItems", lines_worth(i++)}};
            if (auto issued = instant_of(invoice["issuedAt"]))
                changes["dueAt"] = instant_value(start_of_local_day(*issued + 30 * day));
            t.update("invoices", invoice["id"], changes);
        }
    });
}

Store& large_store() {
    static std::unique_ptr<Store> store =
        open_bench_store("BRINDLE_BENCH_DASHBOARD_STORE", "brindle-bench-dashboard.db", [](Store& fresh) {
            fill_large_store(fresh, LargeStoreShape{}, clock_source.now());
            add_dashboard_data(fresh, clock_source.now());
        });
    return *store;
}

void dashboard(benchmark::State& state, DashboardOptions options) {
    Store& store = large_store();
    for (auto _ : state)
        benchmark::DoNotOptimize(dashboard_view(store, clock_source.now(), options));
}
BENCHMARK_CAPTURE(dashboard, cumulative, DashboardOptions{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(dashboard, per_client_monthly, DashboardOptions{false, true, {"client-00000007"}})
    ->Unit(benchmark::kMillisecond);

} // namespace

} // namespace brindle::bench

BENCHMARK_MAIN();
