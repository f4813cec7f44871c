// "Back up to file" and "Restore from file" on the large store, as the server runs them: the backup
// streams the export document a piece at a time from a snapshot (here into a file, as a browser saves
// it); the restore checks the document, then replaces the store with it. For each: the document's
// size, the time and throughput, the peak memory of the process and its peak heap.
//
//   build/bench/backup_bench [--receipts N] [--dir DIR]
//   build/bench/backup_bench --run backup|restore|restore-over DIR   (one operation, for timing a process)
//
// The store is the one exchange_bench generates (DIR/store, reused when there), so the figures of
// `brindle export` and `brindle import` from `exchange_bench --dir DIR` compare with these directly.
// "restore" restores into an empty data directory, as `brindle import` does; "restore-over" restores
// over a copy of the large store, which first saves a safety copy of it.

#include "bench/large_store.h"
#include "bench/number_text.h"
#include "core/exchange/backup.h"
#include "core/store/data_directory.h"
#include "core/store/store_copy.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// The receipts exchange_bench adds, so that both benchmarks share one store.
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

std::filesystem::path document_file(const std::filesystem::path& directory) {
    return directory / "backup.json";
}

// One operation, in this process; prints the peak heap and the seconds it took.
int run_operation(const std::string& operation, const std::filesystem::path& directory) {
    std::atomic<bool> done = false;
    std::size_t peak = heap_in_use();
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak, heap_in_use());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    SystemClock clock;
    int status = 0;
    auto start = std::chrono::steady_clock::now();
    try {
        if (operation == "backup") {
            auto store = Store::open(directory / "store" / "brindle.db", clock);
            std::ofstream out(document_file(directory), std::ios::binary | std::ios::trunc);
            BackupStream stream(*store);
            while (auto piece = stream.next())
                out.write(piece->data(), static_cast<std::streamsize>(piece->size()));
            out.close();
            if (!out)
                throw std::runtime_error("the document could not be written");
        } else {
            std::filesystem::path target = directory / "restored";
            std::filesystem::remove_all(target);
            std::filesystem::create_directories(target);
            if (operation == "restore-over")
                copy_store_file(directory / "store" / "brindle.db", store_file(target));
            start = std::chrono::steady_clock::now();
            auto store = Store::open(store_file(target), clock);
            DocumentSource source = DocumentSource::file(document_file(directory));
            DocumentOutline outline;
            preview_restore(source, outline);
            restore_from_document(*store, source, outline, target, clock.now());
        }
    } catch (const std::exception& error) {
        std::cerr << operation << " failed: " << error.what() << "\n";
        status = 1;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done = true;
    sampler.join();
    peak = std::max(peak, heap_in_use());
    std::cout << peak << " " << seconds << std::endl;
    return status;
}

struct Measure {
    double seconds = 0; // the operation, without starting the process
    double peak_mb = 0;
    double heap_mb = 0;
    bool ok = false;
};

Measure measure(const std::string& operation, const std::filesystem::path& directory) {
    int channel[2];
    if (::pipe(channel) != 0)
        throw std::runtime_error("pipe failed");
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(channel[1], STDOUT_FILENO);
        ::close(channel[0]);
        std::vector<std::string> list{"backup_bench", "--run", operation, directory.string()};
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
    result.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024;
    std::istringstream figures(printed);
    double heap = 0;
    figures >> heap >> result.seconds;
    result.heap_mb = heap / (1024 * 1024);
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

void print_row(const char* what, double megabytes, const Measure& m) {
    std::printf("%-13s %s %s %s %s %s%s\n", what, fixed(megabytes, 1, 10).c_str(),
                fixed(m.seconds, 2, 8).c_str(), fixed(megabytes / m.seconds, 1, 10).c_str(),
                fixed(m.peak_mb, 1, 10).c_str(), fixed(m.heap_mb, 1, 10).c_str(), m.ok ? "" : "  (failed)");
}

int run(int receipts, const std::filesystem::path& directory) {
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
    Measure backup = measure("backup", directory);
    double megabytes = static_cast<double>(std::filesystem::file_size(document_file(directory))) / 1e6;
    Measure restore = measure("restore", directory);
    Measure restore_over = measure("restore-over", directory);

    std::printf("%-13s %10s %8s %10s %10s %10s\n", "", "MB", "seconds", "MB/s", "peak MB", "heap MB");
    print_row("backup", megabytes, backup);
    print_row("restore", megabytes, restore);
    print_row("restore-over", megabytes, restore_over);
    return backup.ok && restore.ok && restore_over.ok ? 0 : 1;
}

} // namespace

} // namespace brindle::bench

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 3 && arguments[0] == "--run")
        return brindle::bench::run_operation(arguments[1], arguments[2]);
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
            (std::filesystem::temp_directory_path() / "brindle-backup-bench-XXXXXX").string();
        directory = ::mkdtemp(pattern.data());
    }
    int status = brindle::bench::run(receipts, directory);
    if (temporary)
        std::filesystem::remove_all(directory);
    return status;
}
