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
#include "bench/whole_store_copies.h"
#include "core/exchange/backup.h"
#include "core/store/data_directory.h"
#include "core/store/store_copy.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace brindle::bench {

namespace {

std::filesystem::path document_file(const std::filesystem::path& directory) {
    return directory / "backup.json";
}

// One operation, in this process; prints the peak heap and the seconds it took.
int run_operation(const std::string& operation, const std::filesystem::path& directory) {
    return run_sampled([&](std::chrono::steady_clock::time_point& start) {
        try {
            if (operation == "backup") {
                auto store = Store::open(directory / "store" / "brindle.db", bench_clock());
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
                auto store = Store::open(store_file(target), bench_clock());
                DocumentSource source = DocumentSource::file(document_file(directory));
                DocumentOutline outline;
                preview_restore(source, outline);
                restore_from_document(*store, source, outline, target, bench_clock().now());
            }
            return 0;
        } catch (const std::exception& error) {
            std::cerr << operation << " failed: " << error.what() << "\n";
            return 1;
        }
    });
}

CopyFigures measure(const std::string& operation, const std::filesystem::path& directory) {
    return measure_in_child({"--run", operation, directory.string()});
}

void print_row(const char* what, double megabytes, const CopyFigures& m) {
    std::printf("%-13s %s %s %s %s %s%s\n", what, fixed(megabytes, 1, 10).c_str(),
                fixed(m.seconds, 2, 8).c_str(), fixed(megabytes / m.seconds, 1, 10).c_str(),
                fixed(m.peak_mb, 1, 10).c_str(), fixed(m.heap_mb, 1, 10).c_str(), m.ok ? "" : "  (failed)");
}

int run(int receipts, const std::filesystem::path& directory) {
    ensure_copy_store(directory, receipts);
    CopyFigures backup = measure("backup", directory);
    double megabytes = static_cast<double>(std::filesystem::file_size(document_file(directory))) / 1e6;
    CopyFigures restore = measure("restore", directory);
    CopyFigures restore_over = measure("restore-over", directory);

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
    return brindle::bench::run_in_bench_directory(arguments, "brindle-backup-bench-", brindle::bench::run);
}
