#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace brindle {

namespace {

Json client(int number) {
    return Json{{"id", "c" + std::to_string(number)}, {"name", "Client " + std::to_string(number)}};
}

// The bound only turns a read or write that waits for the other into a failure instead of a hang.
bool finishes(std::future<std::int64_t>& work) {
    return work.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

class StoreThreadsTest : public ::testing::Test {
  protected:
    testing::TemporaryDirectory directory;
    FixedClock clock{1767225600000};
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);
};

} // namespace

// A save's commit waits for the disk; reads must not wait for it, and must not see it before it commits.
TEST_F(StoreThreadsTest, AReadIsAnsweredWhileAWriteIsOpen) {
    store->add("clients", client(1));
    std::promise<void> inside;
    std::promise<void> release;
    std::thread writer([&] {
        store->write({"clients"}, [&](Transaction& t) {
            t.add("clients", client(2));
            inside.set_value();
            release.get_future().wait();
        });
    });
    inside.get_future().wait();

    auto read = std::async(std::launch::async, [&] {
        return store->read({"clients"}, [](Transaction& t) { return t.count("clients"); });
    });
    bool answered_during_write = finishes(read);
    release.set_value();
    writer.join();
    EXPECT_TRUE(answered_during_write);
    EXPECT_EQ(read.get(), 1);
    EXPECT_EQ(store->read({"clients"}, [](Transaction& t) { return t.count("clients"); }), 2);
}

// A read transaction sees one state throughout, however many commits land while it runs.
TEST_F(StoreThreadsTest, AReadSeesOneStateWhileWritesCommit) {
    store->add("clients", client(1));
    std::promise<void> first_read;
    std::promise<void> written;
    auto reader = std::async(std::launch::async, [&] {
        return store->read({"clients"}, [&](Transaction& t) {
            std::int64_t before = t.count("clients");
            first_read.set_value();
            written.get_future().wait();
            return t.count("clients") * 10 + before;
        });
    });
    first_read.get_future().wait();
    auto write = std::async(std::launch::async, [&] {
        store->add("clients", client(2));
        return std::int64_t{0};
    });
    bool committed_during_read = finishes(write);
    written.set_value();
    EXPECT_TRUE(committed_during_read);
    EXPECT_EQ(reader.get(), 11);
    EXPECT_EQ(store->read({"clients"}, [](Transaction& t) { return t.count("clients"); }), 2);
}

// Readers on several threads while one thread writes pairs of records in single transactions: every
// read sees whole transactions only, and nothing acknowledged is missing at the end.
TEST_F(StoreThreadsTest, ConcurrentReadersSeeOnlyWholeTransactions) {
    constexpr int writes = 100;
    std::atomic<bool> writing = true;
    std::atomic<int> torn = 0;
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&] {
            while (writing) {
                store->read({"clients", "timeEntries"}, [&](Transaction& t) {
                    std::int64_t clients = t.count("clients");
                    std::int64_t entries = t.count("timeEntries");
                    if (clients != entries)
                        ++torn;
                });
            }
        });
    for (int i = 0; i < writes; ++i)
        store->write({"clients", "timeEntries"}, [&](Transaction& t) {
            t.add("clients", client(i));
            t.add("timeEntries",
                  Json{{"id", "t" + std::to_string(i)}, {"clientId", "c" + std::to_string(i)}});
        });
    writing = false;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(store->read({"clients"}, [](Transaction& t) { return t.count("clients"); }), writes);
}

} // namespace brindle
