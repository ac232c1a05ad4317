// A writer killed at any moment leaves the previous record or the new one,
// whole: never a partial file, and never its temporary file read as a record.

#include <chrono>
#include <random>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "library/DocumentStore.h"
#include "library/LibraryFixtures.h"
#include "platform/ScratchFolder.h"

namespace vx {
namespace {

using namespace libraryfixtures;

constexpr int kKillRounds = 12;

// Runs `write(round)` over and over in a child, kills it after a random
// moment, then hands the round number to `check` in the parent.
template <typename Write, typename Check> void killWriterRepeatedly(Write write, Check check) {
    std::mt19937 random(20240531);
    std::uniform_int_distribution<int> pause(1, 25);
    for (int round = 0; round < kKillRounds; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i)
                write(i);
        }
        // The wait is what is tested: the writer is killed at a moment of
        // its work no event marks, different in every round.
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        check(round);
    }
}

TEST(CrashSafety, AKilledRecordWriterLeavesAWholeVersion) {
    test::ScratchFolder scratch;
    const DocumentStore store(scratch.path());
    StoredDocument small = recordNamed("small.pdf");
    StoredDocument large = small;
    large.document = statementDocument("large.pdf", 4, 25, 5);
    large.displayName = "large";
    store.save(small);
    killWriterRepeatedly([&](int i) { store.save(i % 2 == 0 ? large : small); },
                         [&](int round) {
                             const auto records = store.loadAll();
                             ASSERT_EQ(records.size(), 1u) << "round " << round;
                             EXPECT_TRUE(records[0] == small || records[0] == large)
                                 << "round " << round;
                         });
}

TEST(CrashSafety, AKilledFolderTreeWriterLeavesAWholeVersion) {
    test::ScratchFolder scratch;
    const DocumentStore store(scratch.path());
    FolderTree few;
    few.create("Banks", std::nullopt);
    FolderTree many = few;
    for (int i = 0; i < 2000; ++i)
        many.create("Folder with a long name number " + std::to_string(i), std::nullopt);
    store.saveFolders(few);
    killWriterRepeatedly([&](int i) { store.saveFolders(i % 2 == 0 ? many : few); },
                         [&](int round) {
                             const FolderTree loaded = store.loadFolders();
                             EXPECT_TRUE(loaded == few || loaded == many) << "round " << round;
                         });
}

} // namespace
} // namespace vx
