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
#include "bench/large_store.h"
#include "bench/number_text.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <malloc.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace brindle::bench {

namespace {

std::size_t heap_in_use() {
    struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Runs the command line in this process while a thread samples the heap; prints the peak.
int run_measured(const std::vector<std::string>& arguments) {
    std::atomic<bool> done = false;
    std::size_t peak = heap_in_use();
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak, heap_in_use());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::ostringstream out;
    std::ostringstream err;
    auto start = std::chrono::steady_clock::now();
    int status = run_command_line(arguments, out, err);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done = true;
    sampler.join();
    peak = std::max(peak, heap_in_use());
    if (status != 0)
        std::cerr << err.str();
    std::cout << peak << " " << seconds << std::endl;
    return status;
}

struct Measure {
    double seconds = 0;         // the whole process
    double command_seconds = 0; // the command, without starting the process
    double peak_mb = 0;
    double heap_mb = 0;
    bool ok = false;
};

Measure measure(const std::vector<std::string>& arguments) {
    int channel[2];
    if (::pipe(channel) != 0)
        throw std::runtime_error("pipe failed");
    auto start = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(channel[1], STDOUT_FILENO);
        ::close(channel[0]);
        std::vector<std::string> list{"exchange_bench", "--run"};
        list.insert(list.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& item : list)
            argv.push_back(item.data());
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    ::close(channel[1]);
    std::string printed;
    char buffer[256];
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<std::size_t>(count));
    ::close(channel[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    Measure result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024;
    std::istringstream figures(printed);
    double heap = 0;
    figures >> heap >> result.command_seconds;
    result.heap_mb = heap / (1024 * 1024);
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

void add_receipts(Store& store, int receipts, Instant today) {
    std::mt19937 random(20261215);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string photo(250 * 1024, 'A');
    for (char& c : photo)
        c = alphabet[random() % 64];
    const int batch = 100;
    for (int first = 0; first < receipts; first += batch) {
        store.write({"expenses"}, [&](Transaction& t) {
            for (int i = first; i < std::min(receipts, first + batch); ++i) {
                photo[static_cast<std::size_t>(i) % photo.size()] = alphabet[i % 64];
                t.add("expenses", Json{{"id", "expense-" + std::to_string(100000 + i)},
                                       {"date", instant_value(today - std::int64_t(i) * 86400000)},
                                       {"category", "travel"},
                                       {"description", "Train ticket"},
                                       {"amountInPence", 1000 + i},
                                       {"receipt", "data:image/jpeg;base64," + photo}});
            }
        });
    }
}

void print_row(const char* what, double megabytes, const Measure& m) {
    using brindle::bench::fixed;
    std::printf("%-8s %s %s %s %s %s %s %s%s\n", what, fixed(megabytes, 1, 10).c_str(),
                fixed(m.seconds, 2, 8).c_str(), fixed(megabytes / m.seconds, 1, 10).c_str(),
                fixed(m.command_seconds, 2, 8).c_str(), fixed(megabytes / m.command_seconds, 1, 10).c_str(),
                fixed(m.peak_mb, 1, 10).c_str(), fixed(m.heap_mb, 1, 10).c_str(), m.ok ? "" : "  (failed)");
}

int run(int receipts, std::filesystem::path directory) {
    std::filesystem::path store_directory = directory / "store";
    std::filesystem::create_directories(store_directory);
    if (!std::filesystem::exists(store_directory / "brindle.db")) {
        std::cerr << "Generating the large store with " << receipts << " receipts in " << store_directory
                  << "...\n";
        SystemClock clock;
        auto store = Store::open(store_directory / "brindle.db", clock);
        fill_large_store(*store, LargeStoreShape{}, clock.now());
        add_receipts(*store, receipts, clock.now());
    }
    std::filesystem::path document = directory / "document.json";
    std::filesystem::path imported = directory / "imported";

    Measure exported = measure({"export", document.string(), "--data-dir", store_directory.string()});
    double megabytes = static_cast<double>(std::filesystem::file_size(document)) / 1e6;
    std::filesystem::remove_all(imported);
    Measure import = measure({"import", document.string(), "--data-dir", imported.string()});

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
    int receipts = 0;
    std::filesystem::path directory;
    for (std::size_t i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == "--receipts")
            receipts = std::atoi(arguments[i + 1].c_str());
        else if (arguments[i] == "--dir")
            directory = arguments[i + 1];
    }
    bool temporary = directory.empty();
    if (temporary) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brindle-exchange-bench-XXXXXX").string();
        directory = ::mkdtemp(pattern.data());
    }
    int status = brindle::bench::run(receipts, directory);
    if (temporary)
        std::filesystem::remove_all(directory);
    return status;
}
