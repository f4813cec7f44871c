#pragma once

// What the whole-store copy benchmarks (exchange_bench, backup_bench) share: their store, their
// directory, and timing one copy in a process of its own with its peak memory and peak heap.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace brindle::bench {

// The large store with `receipts` expenses that carry a receipt photo of about 250 KB as a data URL
// (4,000 make an export document of about 1 GB), in DIRECTORY/store; made when it is not there yet.
std::filesystem::path ensure_copy_store(const std::filesystem::path& directory, int receipts);

// The figures of one copy, run in a process of its own.
struct CopyFigures {
    double process_seconds = 0; // the whole process
    double seconds = 0;         // the copy alone, without starting the process
    double peak_mb = 0;         // the process's peak resident size
    double heap_mb = 0;         // its peak heap
    bool ok = false;
};

// In the child: runs `copy` while a thread samples the heap, and prints the figures for
// measure_in_child. `copy` answers its exit status and may move `start` on past its preparations.
int run_sampled(const std::function<int(std::chrono::steady_clock::time_point& start)>& copy);

// Runs this program again with `arguments` (which make it call run_sampled) and reads its figures.
CopyFigures measure_in_child(const std::vector<std::string>& arguments);

// The arguments every copy benchmark takes, `--receipts N` and `--dir DIR`: runs `run` on that
// directory or, without one, on a temporary directory removed afterwards. Answers `run`'s status.
int run_in_bench_directory(const std::vector<std::string>& arguments, const char* temporary_prefix,
                           const std::function<int(int receipts, const std::filesystem::path&)>& run);

} // namespace brindle::bench
