// Server time of the reports screen for the busiest financial year of the large store (100,000 time
// and 20,000 mileage entries over twelve years, 5,000 invoices, the paid ones given a line and a payment
// day) with 20,000 expenses added: as the
// screen first asks for it (neither detail table), with the Invoice Detail rows, and with both detail
// tables; of the printable billing report; and of the Quarterly updates section of the current tax
// year (its quarters' cumulative figures, and the check of what this device showed of each).
//
//   build/bench/reports_bench [--benchmark_filter=...]
//
// The store is generated once into a temporary directory (BRINDLE_BENCH_REPORTS keeps it elsewhere).

#include "bench/large_store.h"
#include "core/domain/quarterly_updates.h"
#include "core/domain/report_views.h"
#include "core/format/calendar.h"
#include "core/store/preferences.h"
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

// The large store's invoices carry no lines or payment day; the reports count turnover by payment day,
// so each paid one here is given a line and is paid two to six weeks after its issue.
void pay_invoices(Store& store) {
    std::mt19937 random(11);
    store.write({"invoices"}, [&](Transaction& transaction) {
        for (const auto& invoice : transaction.all("invoices")) {
            if (text_member(invoice, "status") != "paid")
                continue;
            Instant issued = instant_member(invoice, "issuedAt").value_or(0);
            Json line = Json{{"type", "expense"},
                             {"description", "Work"},
                             {"quantity", 1},
                             {"unitRateInPence", 20000 + static_cast<Money>(random() % 400000)}};
            transaction.update(
                "invoices", text_member(invoice, "id"),
                Json{{"lineItems", Json::array({line})},
                     {"paidAt", instant_value(start_of_local_day(
                                    issued + (14 + static_cast<Instant>(random() % 29)) * 86'400'000))}});
        }
    });
}

Store& reports_store() {
    static std::unique_ptr<Store> store =
        open_bench_store("BRINDLE_BENCH_REPORTS", "brindle-bench-reports.db", [](Store& fresh) {
            fill_large_store(fresh, LargeStoreShape{}, clock_source.now());
            add_expenses(fresh, ExpenseShape{}, clock_source.now());
            pay_invoices(fresh);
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
BENCHMARK_CAPTURE(reports_screen, with_billing_detail, EntryRows::include, true)
    ->Unit(benchmark::kMillisecond);

void printable_billing_report(benchmark::State& state) {
    Store& store = reports_store();
    auto year = financial_year_labelled(busiest_year(), {});
    ReportLink link{ReportType::entries, local_time(year->from).year, {}, false};
    for (auto _ : state)
        benchmark::DoNotOptimize(printable_report_view(store, clock_source.now(), link));
}
BENCHMARK(printable_billing_report)->Unit(benchmark::kMillisecond);

void quarterly_updates(benchmark::State& state) {
    Store& store = reports_store();
    auto file = std::filesystem::temp_directory_path() / "brindle-bench-quarterly-prefs.json";
    std::filesystem::remove(file);
    Preferences preferences(file);
    std::string label = financial_year_of(clock_source.now()).label;
    for (auto _ : state)
        benchmark::DoNotOptimize(quarterly_view(store, preferences, clock_source.now(), label));
    std::filesystem::remove(file);
}
BENCHMARK(quarterly_updates)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace brindle::bench

BENCHMARK_MAIN();
