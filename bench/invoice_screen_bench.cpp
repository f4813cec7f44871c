// Server time of the invoice screen and the printable invoice on a large store.
//
//   build/bench/invoice_screen_bench [--benchmark_filter=...]
//
// The store is generated once into a temporary file of its own (BRINDLE_BENCH_INVOICE_STORE keeps it
// elsewhere); the invoice shown gets one line per entry it bills, half of them without a date of their
// own, so the lines are ordered through their entries as the demo data's are.

#include "bench/large_store.h"
#include "core/domain/invoice_document.h"
#include "core/domain/invoice_screen.h"
#include "core/store/record_members.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace brindle::bench {

namespace {

SystemClock clock_source;

// An invoice in the middle of the store's twelve years, with about 24 entries.
constexpr const char* shown_invoice = "invoice-00002500";

void give_lines(Store& store, const std::string& id) {
    store.write({"invoices", "timeEntries", "mileageEntries"}, [&](Transaction& transaction) {
        Json lines = Json::array();
        int n = 0;
        for (const char* table : {"timeEntries", "mileageEntries"}) {
            bool time = std::string_view(table) == "timeEntries";
            for (const Json& entry : transaction.where(table, "invoiceId", id)) {
                Json line = Json{{"id", "line-" + std::to_string(n)}, {"type", time ? "time" : "mileage"}};
                if (n++ % 2 == 0)
                    line["date"] = entry["date"];
                line["description"] = text_member(entry, "description");
                line["quantity"] = time ? integer_member(entry, "minutes") : integer_member(entry, "miles");
                line["unitRateInPence"] = time ? integer_member(entry, "rateInPence") : 45;
                line["entryIds"] = Json::array({text_member(entry, "id")});
                lines.push_back(std::move(line));
            }
        }
        transaction.update("invoices", id, Json{{"lineItems", lines}, {"notes", "Thank you"}});
    });
}

Store& large_store() {
    static std::unique_ptr<Store> store = [] {
        const char* configured = std::getenv("BRINDLE_BENCH_INVOICE_STORE");
        std::filesystem::path file =
            configured ? configured
                       : std::filesystem::temp_directory_path() / "brindle-bench-invoice-screen.db";
        bool fresh = !std::filesystem::exists(file);
        auto opened = Store::open(file, clock_source);
        if (fresh) {
            std::cerr << "Generating the large store in " << file << "...\n";
            fill_large_store(*opened, LargeStoreShape{}, clock_source.now());
            give_lines(*opened, shown_invoice);
        }
        return opened;
    }();
    return *store;
}

void invoice_screen(benchmark::State& state) {
    Store& store = large_store();
    for (auto _ : state)
        benchmark::DoNotOptimize(invoice_screen_view(store, shown_invoice));
}
BENCHMARK(invoice_screen)->Unit(benchmark::kMicrosecond);

void printable_invoice(benchmark::State& state) {
    Store& store = large_store();
    for (auto _ : state)
        benchmark::DoNotOptimize(invoice_document_view(store, shown_invoice));
}
BENCHMARK(printable_invoice)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace brindle::bench

BENCHMARK_MAIN();
