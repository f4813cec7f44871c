// Pushing and pulling the sync file through the fake Drive on loopback: a document of 1 GB (or
// --mb N) uploaded in resumable chunks of 8 MB and downloaded again, each with its time, throughput
// and the peak resident memory of this process while it ran. The fake is a Python process that
// writes each chunk to a file, so the figures say more about the client's memory and the number of
// requests than about Drive's speed.
//
//   build/bench/sync_drive_bench [--mb N] [--dir DIR]

#include "bench/number_text.h"
#include "core/google/drive_client.h"
#include "tests/fakes/fake_google_service.h"
#include "tests/support/peak_memory.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

using namespace brindle;
using Steady = std::chrono::steady_clock;

constexpr std::int64_t mb = 1024 * 1024;

double peak_resident_mb() {
    return static_cast<double>(brindle::testing::peak_resident_bytes()) / static_cast<double>(mb);
}

void write_document(const std::filesystem::path& path, std::int64_t size) {
    std::string block(static_cast<std::size_t>(mb), '\0');
    std::uint64_t state = 88172645463325252ull;
    for (char& byte : block) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<char>(state);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::int64_t at = 0; at < size; at += mb) {
        std::memcpy(block.data(), &at, sizeof at);
        out.write(block.data(), static_cast<std::streamsize>(std::min(mb, size - at)));
    }
    if (!out)
        throw std::runtime_error("the document could not be written");
}

void report(const char* what, std::int64_t size, Steady::duration took, double peak) {
    double seconds = std::chrono::duration<double>(took).count();
    std::cout << what << bench::fixed(seconds, 2, 8) << " s" << bench::fixed(size / seconds / mb, 1, 9)
              << " MB/s   peak " << bench::fixed(peak, 1) << " MB\n";
}

} // namespace

int main(int argc, char** argv) {
    std::int64_t size = 1024 * mb;
    std::filesystem::path directory;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        if (name == "--mb")
            size = std::atoll(argv[i + 1]) * mb;
        else if (name == "--dir")
            directory = argv[i + 1];
    }
    bool temporary = directory.empty();
    if (temporary)
        directory = std::filesystem::temp_directory_path() / "brindle-sync-drive-bench";
    std::filesystem::create_directories(directory);
    try {
        auto document = directory / "brindle-sync.json";
        auto pulled = directory / "pulled.json";
        write_document(document, size);

        testing::FakeGoogleService fake;
        GoogleConfig config = fake.config();
        config.stall_timeout = std::chrono::seconds(30);
        std::string token = fake.grant_access_token();
        DriveClient drive(std::make_shared<CurlTransport>(), config, [&] { return token; });
        std::cout << "sync file of " << size / mb << " MB, chunks of " << sync_upload_chunk_bytes / mb
                  << " MB, start " << bench::fixed(peak_resident_mb(), 1) << " MB\n";

        brindle::testing::reset_peak_resident_bytes();
        auto start = Steady::now();
        SyncFileInfo pushed = drive.upload_sync_file(std::nullopt, document, {{"dbVersion", "9"}}, nullptr);
        report("push", size, Steady::now() - start, peak_resident_mb());

        brindle::testing::reset_peak_resident_bytes();
        start = Steady::now();
        drive.download_sync_file(pushed.id, pulled, nullptr);
        report("pull", size, Steady::now() - start, peak_resident_mb());

        if (static_cast<std::int64_t>(std::filesystem::file_size(pulled)) != size)
            throw std::runtime_error("the pulled file has another size");
    } catch (const std::exception& failure) {
        std::cerr << "sync_drive_bench: " << failure.what() << "\n";
        if (temporary)
            std::filesystem::remove_all(directory);
        return 1;
    }
    if (temporary)
        std::filesystem::remove_all(directory);
    return 0;
}
