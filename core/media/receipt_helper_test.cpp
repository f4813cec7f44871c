/*
 * Runs make_receipt_image_in against small shell scripts that play the filter, each written to a
 * temporary directory. One test covers a good answer to a large file, the other the ends that must
 * become a Failure with the right message. No image is decoded: the file is a run of one letter.
 */
#include "core/base/failure.h"
#include "core/media/receipt_helper.h"
#include "tests/support/temporary_directory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace brindle {

namespace {

// Stands in for the receipt filter: a shell script with the given body.
std::filesystem::path filter(const testing::TemporaryDirectory& directory, const std::string& name,
                             const std::string& body) {
    std::filesystem::path path = directory / name;
    // The unnamed stream closes the file at the end of this statement; a script still open for
    // writing could not be run.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

// Gives the message of the Failure, or an empty string when none was thrown, which matches no
// message expected below.
std::string refusal(const std::filesystem::path& program, std::string_view file) {
    try {
        make_receipt_image_in(program, file);
        return "";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::invalid);
        return failure.what();
    }
}

} // namespace

// The script exits with status 9 if it gets an argument, so this also holds that the program is
// run without any.
TEST(ReceiptHelper, ReadsTheReceiptTheFilterWrites) {
    testing::TemporaryDirectory directory;
    // Answers the number of bytes it was given as the width: the whole file reaches the filter.
    auto counting = filter(directory, "counting",
                           "[ $# = 0 ] || exit 9\n"
                           "printf '%s 7\\ndata:image/jpeg;base64,AAAA' \"$(wc -c | tr -d ' ')\"");
    std::string file(3 * 1024 * 1024 + 5, 'x'); // more than a pipe holds
    ReceiptImage receipt = make_receipt_image_in(counting, file);
    EXPECT_EQ(receipt.width, static_cast<int>(file.size()));
    EXPECT_EQ(receipt.height, 7);
    EXPECT_EQ(receipt.data_url, "data:image/jpeg;base64,AAAA");
}

TEST(ReceiptHelper, EveryOtherEndIsARefusal) {
    testing::TemporaryDirectory directory;
    struct Case {
        const char* name;
        std::filesystem::path program;
        std::string_view message;
    };
    // The `early` script exits without reading, so writing the file can meet a closed pipe, and
    // its message must still arrive. The other scripts empty their input first, so that only the
    // way they end decides the result.
    const Case cases[] = {
        {"refused with its message",
         filter(directory, "refusing", "cat >/dev/null; printf 'Too big.'; exit 3"), "Too big."},
        {"refused without reading the file", filter(directory, "early", "printf 'No.'; exit 3"), "No."},
        {"a crash", filter(directory, "crashing", "cat >/dev/null; kill -SEGV $$"),
         receipt_unreadable_message},
        {"another status", filter(directory, "failing", "cat >/dev/null; printf 'x'; exit 1"),
         receipt_unreadable_message},
        {"an answer that is not a receipt",
         filter(directory, "garbled", "cat >/dev/null; printf '10 10\\n<script>'"),
         receipt_unreadable_message},
        {"no program", directory / "missing", receipt_unreadable_message},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.program, std::string(1024 * 1024, 'x')), c.message) << c.name;
    // The program is missing here too, yet the size message is expected: the size is checked
    // before anything is started.
    EXPECT_EQ(refusal(directory / "missing", std::string(largest_receipt_bytes + 1, 'x')),
              receipt_file_too_large_message);
}

} // namespace brindle
