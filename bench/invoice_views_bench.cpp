// Server time of the Invoices tab, the first page of the invoice history under each filter, the
// new-invoice form of a client with 1,000 unbilled time entries, and the creation of an invoice of
// all of them, on a large store.
//
//   build/bench/invoice_views_bench [--benchmark_filter=...]
//
// The store is generated once into a temporary directory (BRINDLE_BENCH_INVOICE_STORE keeps it
// elsewhere): the large store and a client with 1,000 unbilled time entries, each with a charge.

#include "bench/large_store.h"
#include "core/domain/invoice_lists.h"
#include "core/domain/invoices.h"
#include "core/format/calendar.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace brindle::bench {

namespace {

// Built before main runs, so it is ready when large_store opens its store with it, and it is
// destroyed after that store.
SystemClock clock_source;

constexpr const char* heavy_client = "client-heavy";
constexpr int heavy_entries = 1000;

// Pads the number with zeros to five digits, so 7 gives "heavy-00007". The number must lie between
// 0 and 99,999, since a sixth digit would make the unsigned subtraction wrap round.
// add_heavy_client and all_heavy_work both take their ids from here, so the form names exactly the
// entries that were stored.
std::string heavy_entry_id(int i) {
    std::string digits = std::to_string(i);
    return "heavy-" + std::string(5 - digits.size(), '0') + digits;
}

void add_heavy_client(Store& store, Instant today) {
    const Instant day = 24 * 3600 * 1000LL;
    store.write({"clients", "timeEntries"}, [&](Transaction& t) {
        t.add("clients",
              Json{{"id", heavy_client},
                   {"name", "Heavy Client"},
                   {"hourlyRates", Json::array({Json{{"id", "heavy-rate"}, {"rateInPence", 5500}}})}});
        for (int i = 0; i < heavy_entries; ++i) {
            // Four entries to a day, counted back from today: entry 0 falls 250 days ago and entry
            // 999 six hours ago, each then moved to the start of its local day.
            Instant date = start_of_local_day(today - (heavy_entries - i) * day / 4);
            // The entries count as unbilled because they carry no invoiceId.
            t.add("timeEntries",
                  Json{{"id", heavy_entry_id(i)},
                       {"clientId", heavy_client},
                       {"date", instant_value(date)},
                       {"minutes", 30 + i % 450},
                       {"description", "Support for the heavy client, item " + std::to_string(i)},
                       {"rateInPence", 5500},
                       {"expenses",
                        Json::array(
                            {Json{{"itemId", "park"}, {"description", "Parking"}, {"amountInPence", 250}}})},
                       {"createdAt", instant_value(date)},
                       {"updatedAt", instant_value(date)}});
        }
    });
}

Store& large_store() {
    // The first benchmark that asks fills this static and the later ones share the open store, so
    // a benchmark that changes it must put it back.
    static std::unique_ptr<Store> store = [] {
        const char* configured = std::getenv("BRINDLE_BENCH_INVOICE_STORE");
        std::filesystem::path file =
            configured ? configured : std::filesystem::temp_directory_path() / "brindle-bench-invoices.db";
        // Asked before Store::open, because afterwards the file would be there in either case. An
        // existing file is used as it stands, so one named by the variable must already hold the
        // heavy client; invoice_screen_bench reads the same variable but does not add that client.
        bool fresh = !std::filesystem::exists(file);
        auto opened = Store::open(file, clock_source);
        if (fresh) {
            std::cerr << "Generating the large store in " << file << "...\n";
            fill_large_store(*opened, LargeStoreShape{}, clock_source.now());
            add_heavy_client(*opened, clock_source.now());
        }
        return opened;
    }();
    return *store;
}

InvoiceForm all_heavy_work() {
    InvoiceForm form;
    form.client_id = heavy_client;
    form.number = "INV-BENCH";
    form.issued = format_date(clock_source.now(), "yyyy-MM-dd");
    for (int i = 0; i < heavy_entries; ++i)
        form.time_entry_ids.push_back(heavy_entry_id(i));
    return form;
}

void invoice_list(benchmark::State& state) {
    Store& store = large_store();
    for (auto _ : state)
        benchmark::DoNotOptimize(invoice_list_view(store));
}
BENCHMARK(invoice_list)->Unit(benchmark::kMillisecond);

void invoice_history_first_page(benchmark::State& state, InvoiceHistoryFilters filters) {
    Store& store = large_store();
    LocalTime today = local_time(clock_source.now());
    // The filters are written at registration, so "a year ago" and "today" become real dates here,
    // in this call's own copy and before the timed loop.
    if (filters.from == "a year ago")
        filters.from = format_date(local_midnight(today.year - 1, today.month, today.day), "yyyy-MM-dd");
    if (filters.to == "today")
        filters.to = format_date(clock_source.now(), "yyyy-MM-dd");
    for (auto _ : state)
        benchmark::DoNotOptimize(invoice_history_view(store, filters));
}
BENCHMARK_CAPTURE(invoice_history_first_page, no_filter, InvoiceHistoryFilters{})
    ->Unit(benchmark::kMillisecond);
// The id must have the form that id_of in large_store.cpp gives: client 42, padded to eight
// digits.
BENCHMARK_CAPTURE(invoice_history_first_page, client, InvoiceHistoryFilters{.client = "client-00000042"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(invoice_history_first_page, last_year,
                  InvoiceHistoryFilters{.from = "a year ago", .to = "today"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(invoice_history_first_page, paid, InvoiceHistoryFilters{.status = "paid"})
    ->Unit(benchmark::kMillisecond);
// The macro only turns its second argument into text for the name, so the keyword can serve here
// and the benchmark is listed as invoice_history_first_page/void.
BENCHMARK_CAPTURE(invoice_history_first_page, void, InvoiceHistoryFilters{.status = "void"})
    ->Unit(benchmark::kMillisecond);
// Drafts are rare: fill_large_store gives that status only to the even-numbered ones among the ten
// newest invoices, so at most five match.
BENCHMARK_CAPTURE(invoice_history_first_page, draft, InvoiceHistoryFilters{.status = "draft"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(invoice_history_first_page, everything,
                  InvoiceHistoryFilters{
                      .client = "client-00000042", .from = "a year ago", .to = "today", .status = "sent"})
    ->Unit(benchmark::kMillisecond);

void new_invoice(benchmark::State& state) {
    Store& store = large_store();
    for (auto _ : state)
        benchmark::DoNotOptimize(new_invoice_view(store, heavy_client));
}
BENCHMARK(new_invoice)->Unit(benchmark::kMillisecond);

void new_invoice_entries(benchmark::State& state) {
    Store& store = large_store();
    for (auto _ : state)
        benchmark::DoNotOptimize(unbilled_work_view(store, heavy_client));
}
BENCHMARK(new_invoice_entries)->Unit(benchmark::kMillisecond);

void new_invoice_total(benchmark::State& state) {
    Store& store = large_store();
    // Built outside the loop, so that the time leaves out the making of 1,000 ids.
    InvoiceForm form = all_heavy_work();
    for (auto _ : state)
        benchmark::DoNotOptimize(invoice_selection_total(store, form));
}
BENCHMARK(new_invoice_total)->Unit(benchmark::kMillisecond);

// Creates the invoice of all 1,000 entries, then (untimed) takes it back.
void create_invoice_of_1000_entries(benchmark::State& state) {
    Store& store = large_store();
    InvoiceForm form = all_heavy_work();
    for (auto _ : state) {
        std::string id = create_invoice(store, form);
        state.PauseTiming();
        // Removes the invoice and clears invoiceId on its entries, so that the next round starts
        // from the same 1,000 unbilled entries.
        store.write({"invoices", "timeEntries"}, [&](Transaction& t) {
            t.remove("invoices", id);
            for (const auto& entry : form.time_entry_ids)
                t.update("timeEntries", entry, Json{{"invoiceId", undefined_value()}});
        });
        state.ResumeTiming();
    }
}
BENCHMARK(create_invoice_of_1000_entries)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace brindle::bench

BENCHMARK_MAIN();
