// Server time of importing a CSV file of 20,000 time entries for 40 clients, as a spreadsheet
// saves it (a byte-order mark, CRLF line ends, "£" rates, quoted notes, day-first dates on every
// fourth row): reading the bytes as text, parsing and checking every row, then adding the checked
// records in one transaction to a store that holds the clients.
//
//   build/bench/csv_import_bench [--benchmark_filter=...]

#include "core/base/clock.h"
#include "core/domain/csv_import.h"
#include "core/domain/csv_import_text.h"
#include "core/format/csv.h"
#include "core/store/store.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace brindle::bench {

namespace {

SystemClock clock_source;
constexpr int entry_count = 20'000;
constexpr int client_count = 40;

std::string client_name(int i) {
    return "Client " + std::to_string(i) + " Ltd";
}

std::string two(int value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// The file's bytes: ten years of entries, oldest first.
const std::string& time_entry_file() {
    static const std::string file = [] {
        std::mt19937 random(11);
        std::string text = "\xEF\xBB\xBF"
                           "Date,Client,Description,Hours,Rate (£),Notes\r\n";
        for (int i = 0; i < entry_count; ++i) {
            int year = 2015 + i * 10 / entry_count;
            int month = 1 + static_cast<int>(random() % 12);
            int day = 1 + static_cast<int>(random() % 28);
            std::string date = i % 4 == 0 ? two(day) + "/" + two(month) + "/" + std::to_string(year)
                                          : std::to_string(year) + "-" + two(month) + "-" + two(day);
            text += date + "," + client_name(static_cast<int>(random() % client_count)) + ",Visit " +
                    std::to_string(i) + "," + std::to_string(1 + random() % 8) + ".5,\"£" +
                    std::to_string(20 + random() % 60) + ".00\"," +
                    (i % 5 == 0 ? "\"Parking, then \"\"the usual\"\"\"" : "") + "\r\n";
        }
        return text;
    }();
    return file;
}

class BenchStore {
  public:
    BenchStore() {
        m_directory =
            std::filesystem::temp_directory_path() /
            ("brindle-bench-import-" + std::to_string(::getpid()) + "-" + std::to_string(++m_count));
        std::filesystem::create_directories(m_directory);
        m_store = Store::open(m_directory / "brindle.db", clock_source);
        m_store->write({"clients"}, [](Transaction& transaction) {
            for (int i = 0; i < client_count; ++i)
                transaction.add("clients", Json{{"id", "client-" + std::to_string(i)},
                                                {"name", client_name(i)},
                                                {"contacts", Json::array()},
                                                {"hourlyRates", Json::array()},
                                                {"address", Json::object()}});
        });
    }
    ~BenchStore() {
        m_store.reset();
        std::filesystem::remove_all(m_directory);
    }
    Store& store() { return *m_store; }

  private:
    static inline int m_count = 0;
    std::filesystem::path m_directory;
    std::unique_ptr<Store> m_store;
};

ImportCheck check_file(Store& store) {
    CsvTable table = parse_csv(csv_file_text(time_entry_file()));
    return validate_import(store, ImportKind::time, table, clock_source.now());
}

// What the check route does with a chosen file.
void BM_CheckTimeEntryFile(benchmark::State& state) {
    BenchStore bench;
    for (auto _ : state) {
        ImportCheck check = check_file(bench.store());
        if (check.valid.size() != entry_count || !check.errors.empty())
            state.SkipWithError("the file did not check");
        benchmark::DoNotOptimize(check);
    }
    state.counters["rows"] = entry_count;
}
BENCHMARK(BM_CheckTimeEntryFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the import route does with the checked records: one transaction into a fresh store.
void BM_ImportTimeEntries(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<BenchStore>();
        ImportCheck check = check_file(bench->store());
        state.ResumeTiming();
        benchmark::DoNotOptimize(import_records(bench->store(), ImportKind::time, check.valid));
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = entry_count;
}
BENCHMARK(BM_ImportTimeEntries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

} // namespace brindle::bench

BENCHMARK_MAIN();
