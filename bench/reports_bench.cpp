// Server time of the reports screen for the busiest financial year of the large store (100,000 time
// and 20,000 mileage entries over twelve years, 5,000 invoices) with 20,000 expenses added, with and
// without the Billing Detail rows, and of the printable billing report.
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

void add_expenses(Store& store, int count) {
    std::mt19937 random(11);
    LocalTime today = local_time(clock_source.now());
    Instant first = local_midnight(today.year - 12, today.month, today.day);
    double days = static_cast<double>(clock_source.now() - first) / 86'400'000.0;
    LocalTime start = local_time(first);
    store.write({"expenses"}, [&](Transaction& transaction) {
        for (int i = 0; i < count; ++i) {
            Instant date =
                local_midnight(start.year, start.month, start.day + static_cast<int>(days * i / count));
            transaction.add("expenses", Json{{"id", "expense-" + std::to_string(100000 + i)},
                                             {"date", instant_value(date)},
                                             {"amountInPence", 100 + static_cast<int>(random() % 50'000)},
                                             {"category", 11 + static_cast<int>(random() % 9)},
                                             {"description", "Expense number " + std::to_string(i)}});
        }
    });
}

Store& reports_store() {
    static std::unique_ptr<Store> store = [] {
        const char* configured = std::getenv("BRINDLE_BENCH_REPORTS");
        std::filesystem::path file =
            configured ? configured : std::filesystem::temp_directory_path() / "brindle-bench-reports.db";
        bool fresh = !std::filesystem::exists(file);
        auto opened = Store::open(file, clock_source);
        if (fresh) {
            std::cerr << "Generating the large store in " << file << "...\n";
            fill_large_store(*opened, LargeStoreShape{}, clock_source.now());
            add_expenses(*opened, 20'000);
        }
        return opened;
    }();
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

void reports_screen(benchmark::State& state, EntryRows rows) {
    Store& store = reports_store();
    ReportsRequest request{busiest_year(), true, rows};
    for (auto _ : state)
        benchmark::DoNotOptimize(reports_view(store, clock_source.now(), request));
}
BENCHMARK_CAPTURE(reports_screen, summaries, EntryRows::omit)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reports_screen, with_billing_detail, EntryRows::include)->Unit(benchmark::kMillisecond);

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
