// A 1 GB sync file pushed to the fake Drive and pulled back, with the process's peak memory flat: the
// upload reads its chunks from the file as they go and the download writes as it arrives.
// DRIVE_LARGE_BYTES sets another size.

#include "core/google/drive_client.h"
#include "tests/fakes/fake_google_service.h"
#include "tests/support/peak_memory.h"
#include "tests/support/temporary_directory.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace brindle {
namespace {

using testing::peak_resident_bytes;
using testing::reset_peak_resident_bytes;

constexpr std::int64_t block_bytes = 1024 * 1024;

// Block `index` of the content: the same random bytes, with the index at its start, so that a block
// sent from the wrong place shows.
void fill_block(std::string& block, std::int64_t index) {
    std::memcpy(block.data(), &index, sizeof index);
}

TEST(DriveLargeTransfer, AGigabyteGoesUpAndComesBackInFlatMemory) {
    std::int64_t size = 1024 * block_bytes;
    if (const char* wanted = std::getenv("DRIVE_LARGE_BYTES"))
        size = std::stoll(wanted);
    brindle::testing::TemporaryDirectory directory;
    // The content, Drive's copy and the pulled one.
    auto free = std::filesystem::space(directory.path()).available;
    if (free < static_cast<std::uintmax_t>(3 * size))
        GTEST_SKIP() << "needs " << (3 * size >> 20) << " MB of free disk, " << (free >> 20) << " MB free";

    std::string block(static_cast<std::size_t>(block_bytes), '\0');
    std::uint64_t state = 88172645463325252ull;
    for (char& byte : block) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<char>(state);
    }
    auto content = directory / "brindle-sync.json";
    {
        std::ofstream out(content, std::ios::binary);
        for (std::int64_t at = 0, index = 0; at < size; at += block_bytes, ++index) {
            fill_block(block, index);
            out.write(block.data(), static_cast<std::streamsize>(std::min(block_bytes, size - at)));
        }
        ASSERT_TRUE(out.good());
    }

    testing::FakeGoogleService fake;
    std::string token = fake.grant_access_token();
    DriveClient drive(std::make_shared<CurlTransport>(), fake.config(), [&] { return token; });
    reset_peak_resident_bytes();
    std::int64_t before = peak_resident_bytes();
    SyncFileInfo pushed = drive.upload_sync_file(std::nullopt, content, {{"dbVersion", "9"}}, nullptr);
    auto pulled = directory / "pulled.json";
    drive.download_sync_file(pushed.id, pulled, nullptr);
    std::int64_t growth = peak_resident_bytes() - before;
    EXPECT_LT(growth, 64 * block_bytes) << "the peak grew by " << (growth >> 20) << " MB";

    ASSERT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(pulled)), size);
    std::ifstream in(pulled, std::ios::binary);
    std::string read(block.size(), '\0');
    for (std::int64_t at = 0, index = 0; at < size; at += block_bytes, ++index) {
        auto length = static_cast<std::size_t>(std::min(block_bytes, size - at));
        in.read(read.data(), static_cast<std::streamsize>(length));
        fill_block(block, index);
        ASSERT_EQ(std::memcmp(read.data(), block.data(), length), 0) << "block " << index << " differs";
    }
}

} // namespace
} // namespace brindle
