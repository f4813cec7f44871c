#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brindle {

namespace {

// Adds time entries without end, telling `ready` once twenty thousand are written.
void add_entries_without_end(Transaction& t, int ready) {
    for (int i = 0;; ++i) {
        t.add("timeEntries", Json{{"id", "t" + std::to_string(i)},
                                  {"clientId", "before"},
                                  {"minutes", i + 1},
                                  {"description", std::string(200, 'x')}});
        if (i == 20000) {
            char signal = 1;
            (void)!write(ready, &signal, 1);
        }
    }
}

} // namespace

// A process killed in the middle of a large write transaction leaves the store as it was before:
// an ordinary write (through the write-ahead log), and the replacement of the whole store by a
// program that holds it alone (through a rollback journal).
TEST(StoreCrash, KilledWriterLeavesThePreviousState) {
    enum class Writer { ordinary, sole_replacement };
    for (Writer writer : {Writer::ordinary, Writer::sole_replacement}) {
        SCOPED_TRACE(writer == Writer::ordinary ? "ordinary write" : "sole replacement");
        testing::TemporaryDirectory directory;
        const auto file = directory / "brindle.db";
        FixedClock clock(0);
        {
            auto store = Store::open(file, clock);
            store->add("clients", Json{{"id", "before"}, {"name", "Before"}});
        }

        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            auto store = Store::open(file, clock);
            if (writer == Writer::ordinary) {
                store->write({"timeEntries"}, [&](Transaction& t) { add_entries_without_end(t, ready[1]); });
            } else {
                store->replace_all(
                    [&](Transaction& t) {
                        t.clear("clients");
                        add_entries_without_end(t, ready[1]);
                    },
                    StoreUse::sole);
            }
            _exit(0);
        }
        close(ready[1]);
        char signal;
        ASSERT_EQ(read(ready[0], &signal, 1), 1);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(ready[0]);
        ASSERT_TRUE(WIFSIGNALED(status));

        auto store = Store::open(file, clock);
        EXPECT_TRUE(store->integrity_ok());
        store->read({"clients", "timeEntries"}, [](Transaction& t) {
            EXPECT_EQ(t.count("timeEntries"), 0);
            EXPECT_EQ(t.count("clients"), 1);
        });
    }
}

} // namespace brindle
