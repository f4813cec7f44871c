// Server time of the reports screen for the busiest financial year of the large store (100,000 time
// and 20,000 mileage entries over twelve years, 5,000 invoices) with 20,000 expenses added: as the
// screen first asks for it (neither detail table), with the Invoice Detail rows, and with both detail
// tables; and of the printable billing report.
//
//   build/bench/reports_bench [--benchmark_filter=...]
//
// The store is generated once into a temporary directory (BRINDLE_BENCH_REPORTS keeps it elsewhere).

#include "bench/large_store.h"
#include "core/domain/report_views.h"
#include "core/format/calendar.h"
#include "core/store/record_members.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>

namespace brindle::bench {

namespace {

SystemClock clock_source;

Store& reports_store() {
    static std::unique_ptr<Store> store =
        open_bench_store("BRINDLE_BENCH_REPORTS", "brindle-bench-reports.db", [](Store& fresh) {
            fill_large_store(fresh, LargeStoreShape{}, clock_source.now());
            add_expenses(fresh, ExpenseShape{}, clock_source.now());
        });
    return *store;
}

// The label of the year with the most time and mileage entries.
const std::string& busiest_year() {
    static const std::string label = [] {
        std::map<std::string, int> counts;
        reports_store().read({"timeEntries", "mileageEntries"}, [&](Transaction& transaction) {
            for (auto table : {"timeEntries", "mileageEntries"})
                for (const auto& entry : transaction.all(table))
                    if (auto date = instant_member(entry, "date"))
                        ++counts[financial_year_of(*date).label];
        });
        auto busiest = counts.begin();
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it->second > busiest->second)
                busiest = it;
        std::cerr << "Busiest year " << busiest->first << ": " << busiest->second << " entries\n";
        return busiest->first;
    }();
    return label;
}

void reports_screen(benchmark::State& state, EntryRows rows, bool invoice_rows) {
    Store& store = reports_store();
    ReportsRequest request{busiest_year(), true, rows, invoice_rows};
    for (auto _ : state)
        benchmark::DoNotOptimize(reports_view(store, clock_source.now(), request));
}
// As the screen first asks for it: both detail sections closed.
BENCHMARK_CAPTURE(reports_screen, first_shown, EntryRows::omit, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reports_screen, summaries, EntryRows::omit, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reports_screen, with_billing_detail, EntryRows::include, true)->Unit(benchmark::kMillisecond);

void printable_billing_report(benchmark::State& state) {
    Store& store = reports_store();
    auto year = financial_year_labelled(busiest_year(), {});
    ReportLink link{ReportType::entries, local_time(year->from).year, {}, false};
    for (auto _ : state)
        benchmark::DoNotOptimize(printable_report_view(store, clock_source.now(), link));
}
BENCHMARK(printable_billing_report)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace brindle::bench

BENCHMARK_MAIN();
