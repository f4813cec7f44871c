// Whole-store copies as `brindle export` and `brindle import` make them: for each, the document's
// size, the time and throughput (of the whole process and of the command alone), the peak memory of
// the process and its peak heap.
//
//   build/bench/exchange_bench [--receipts N] [--dir DIR]
//
// The large store of the other benchmarks is generated into DIR (a temporary directory unless
// given; a store already there is reused), with N expenses that carry a receipt photo of about
// 250 KB as a data URL (4,000 make a document of about 1 GB). Each command runs in a fresh process.

#include "app/commands.h"
#include "bench/number_text.h"
#include "bench/whole_store_copies.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace brindle::bench {

namespace {

// Runs the command line in this process; prints the peak heap and the command's seconds.
int run_measured(const std::vector<std::string>& arguments) {
    return run_sampled([&](std::chrono::steady_clock::time_point&) {
        std::ostringstream out;
        std::ostringstream err;
        int status = run_command_line(arguments, out, err);
        if (status != 0)
            std::cerr << err.str();
        return status;
    });
}

CopyFigures measure(const std::vector<std::string>& arguments) {
    std::vector<std::string> list{"--run"};
    list.insert(list.end(), arguments.begin(), arguments.end());
    return measure_in_child(list);
}

void print_row(const char* what, double megabytes, const CopyFigures& m) {
    using brindle::bench::fixed;
    std::printf("%-8s %s %s %s %s %s %s %s%s\n", what, fixed(megabytes, 1, 10).c_str(),
                fixed(m.process_seconds, 2, 8).c_str(), fixed(megabytes / m.process_seconds, 1, 10).c_str(),
                fixed(m.seconds, 2, 8).c_str(), fixed(megabytes / m.seconds, 1, 10).c_str(),
                fixed(m.peak_mb, 1, 10).c_str(), fixed(m.heap_mb, 1, 10).c_str(), m.ok ? "" : "  (failed)");
}

int run(int receipts, const std::filesystem::path& directory) {
    std::filesystem::path store_directory = ensure_copy_store(directory, receipts);
    std::filesystem::path document = directory / "document.json";
    std::filesystem::path imported = directory / "imported";

    CopyFigures exported = measure({"export", document.string(), "--data-dir", store_directory.string()});
    double megabytes = static_cast<double>(std::filesystem::file_size(document)) / 1e6;
    std::filesystem::remove_all(imported);
    CopyFigures import = measure({"import", document.string(), "--data-dir", imported.string()});

    // The process figures include starting the executable; the command figures leave that out.
    std::printf("%-8s %10s %8s %10s %8s %10s %10s %10s\n", "", "MB", "process", "MB/s", "command", "MB/s",
                "peak MB", "heap MB");
    print_row("export", megabytes, exported);
    print_row("import", megabytes, import);
    return exported.ok && import.ok ? 0 : 1;
}

} // namespace

} // namespace brindle::bench

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && arguments[0] == "--run")
        return brindle::bench::run_measured({arguments.begin() + 1, arguments.end()});
    return brindle::bench::run_in_bench_directory(arguments, "brindle-exchange-bench-", brindle::bench::run);
}
