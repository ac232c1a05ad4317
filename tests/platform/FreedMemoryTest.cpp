#include <cstddef>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/base/FreedMemory.h"

namespace vx {
namespace {

// Documents are read side by side, and each reading gives its free memory back
// when its grids are built. The first give-back of a process is the one that
// can go wrong, so each round runs in a fresh child process. Each child first
// frees 24 MB between blocks it keeps, more than is left in place, so that
// there is memory to give back.
TEST(FreedMemory, GivingBackFromSeveralThreadsAtOnceIsSafe) {
    constexpr int rounds = 40;
    constexpr int threads = 8;
    for (int round = 0; round < rounds; ++round) {
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            constexpr std::size_t freedBytes = 24 << 20;
            constexpr std::size_t blockBytes = 64 << 10;
            std::vector<std::unique_ptr<char[]>> freed;
            std::vector<std::unique_ptr<char[]>> kept;
            for (std::size_t bytes = 0; bytes < freedBytes; bytes += blockBytes) {
                freed.push_back(std::make_unique_for_overwrite<char[]>(blockBytes));
                kept.push_back(std::make_unique_for_overwrite<char[]>(16));
            }
            freed.clear();
            std::latch start(threads);
            std::vector<std::thread> givers;
            for (int i = 0; i < threads; ++i)
                givers.emplace_back([&start] {
                    start.arrive_and_wait();
                    FreedMemory::giveBackFree();
                });
            for (std::thread& giver : givers)
                giver.join();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
}

} // namespace
} // namespace vx
