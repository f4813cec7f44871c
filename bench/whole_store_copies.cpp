/*
 * Builds a large store with receipt photos and measures what copying it costs in time and memory.
 * A measurement spans two processes: measure_in_child starts this same program again, the child's
 * run_sampled does the copy and prints two numbers, and the parent reads them from a pipe and adds
 * what the kernel reports about the child. The printed order of those numbers is therefore a
 * contract between the two functions. Directories given by the caller are kept with their store,
 * while temporary ones are removed after the run.
 */
#include "bench/whole_store_copies.h"

#include "bench/large_store.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <malloc.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace brindle::bench {

namespace {

// Large allocations get mappings of their own, which malloc counts in hblkhd and not in uordblks,
// so both are needed for the total.
std::size_t heap_in_use() {
    struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

void add_receipts(Store& store, int receipts, Instant today) {
    // A fixed seed makes the same photo on every run, which keeps stores comparable.
    std::mt19937 random(20261215);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string photo(250 * 1024, 'A');
    for (char& c : photo)
        c = alphabet[random() % 64];
    const int batch = 100;
    // Commits 100 receipts at a time to bound the size of a transaction: 250 receipts are written
    // as 100, 100 and 50.
    for (int first = 0; first < receipts; first += batch) {
        store.write({"expenses"}, [&](Transaction& t) {
            for (int i = first; i < std::min(receipts, first + batch); ++i) {
                // Rewrites one character per receipt instead of making a new photo. Changes
                // accumulate: receipt 65 puts a B at position 65 and keeps what receipts 0 to 64
                // wrote.
                photo[static_cast<std::size_t>(i) % photo.size()] = alphabet[i % 64];
                // Each receipt is dated a day before the previous one. The 64-bit factor matters,
                // since 25 days in milliseconds, 2,160,000,000, no longer fit an int.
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

} // namespace

std::filesystem::path ensure_copy_store(const std::filesystem::path& directory, int receipts) {
    std::filesystem::path store_directory = directory / "store";
    std::filesystem::create_directories(store_directory);
    // Only the file's existence is checked, so `receipts` has no effect on a store made earlier
    // with another count.
    if (!std::filesystem::exists(store_directory / "brindle.db")) {
        std::cerr << "Generating the large store with " << receipts << " receipts in " << store_directory
                  << "...\n";
        auto store = Store::open(store_directory / "brindle.db", bench_clock());
        fill_large_store(*store, LargeStoreShape{}, bench_clock().now());
        add_receipts(*store, receipts, bench_clock().now());
    }
    return store_directory;
}

int run_sampled(const std::function<int(std::chrono::steady_clock::time_point& start)>& copy) {
    std::atomic<bool> done = false;
    std::size_t peak = heap_in_use();
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak, heap_in_use());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    auto start = std::chrono::steady_clock::now();
    int status = copy(start);
    // Taken before the sampler is joined, so that its last sleep is not added to the copy's time.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done = true;
    // `peak` is a plain variable that the sampler writes, so it may be touched here only once that
    // thread has ended.
    sampler.join();
    peak = std::max(peak, heap_in_use());
    // Bytes first, then seconds, as measure_in_child reads them. `copy` must print nothing to
    // standard output itself, or its text would be read as the figures.
    std::cout << peak << " " << seconds << std::endl;
    return status;
}

CopyFigures measure_in_child(const std::vector<std::string>& arguments) {
    int channel[2];
    if (::pipe(channel) != 0)
        throw std::runtime_error("pipe failed");
    auto start = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(channel[1], STDOUT_FILENO);
        ::close(channel[0]);
        std::vector<std::string> list{"bench"};
        list.insert(list.end(), arguments.begin(), arguments.end());
        // These pointers lead into the strings of `list`, which must not change from here on.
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
    // Reads to the end of the output before waiting for the child, which could otherwise block on
    // a full pipe and never exit.
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<std::size_t>(count));
    ::close(channel[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    CopyFigures figures;
    figures.process_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Linux gives ru_maxrss in kilobytes: 204800 becomes 200 MB.
    figures.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024;
    std::istringstream printed_figures(printed);
    double heap = 0;
    // If the child printed nothing, both figures stay 0; `ok` depends on its exit status alone.
    printed_figures >> heap >> figures.seconds;
    figures.heap_mb = heap / (1024 * 1024);
    figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return figures;
}

int run_in_bench_directory(const std::vector<std::string>& arguments, const char* temporary_prefix,
                           const std::function<int(int receipts, const std::filesystem::path&)>& run) {
    int receipts = 0;
    std::filesystem::path directory;
    // Arguments are taken in pairs. Unknown names are skipped with their value, and a last name
    // without a value is ignored.
    for (std::size_t i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == "--receipts")
            receipts = std::atoi(arguments[i + 1].c_str());
        else if (arguments[i] == "--dir")
            directory = arguments[i + 1];
    }
    bool temporary = directory.empty();
    if (temporary) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(temporary_prefix) + "XXXXXX")).string();
        // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer.
        directory = ::mkdtemp(pattern.data());
    }
    int status = run(receipts, directory);
    if (temporary)
        std::filesystem::remove_all(directory);
    return status;
}

} // namespace brindle::bench
