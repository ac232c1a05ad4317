#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <utility>

#include <unistd.h>

#include "vx-extract/Driver.h"
#include "vx-extract/StopSignals.h"

namespace vx::extractdriver {
namespace {

// Waits, a bounded while, until the run's stop is set.
bool stopArrives(const std::stop_source& stopping) {
    for (int i = 0; i < 10'000 && !stopping.stop_requested(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return stopping.stop_requested();
}

// Each case runs in a fresh process, whose only threads are its main thread
// and the watcher, both with the signals blocked.
class StopSignals : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StopSignals, TheFirstSignalStopsTheRunAndTheSecondEndsTheProcess) {
    for (const auto& [first, second] : {std::pair{SIGINT, SIGTERM}, std::pair{SIGTERM, SIGINT}}) {
        EXPECT_EXIT(
            {
                std::stop_source stopping;
                const StopSignalWatcher watcher(stopping);
                ::kill(::getpid(), first);
                if (!stopArrives(stopping))
                    std::_Exit(2);
                ::kill(::getpid(), second);
                std::this_thread::sleep_for(std::chrono::seconds(10));
                std::_Exit(3);
            },
            ::testing::ExitedWithCode(cancelledStatus), "");
    }
}

// The watcher sleeps without a timer: it must end when the run does, and leave
// the run's stop unset.
TEST_F(StopSignals, TheWatcherEndsWithTheRunWhenNoSignalCame) {
    EXPECT_EXIT(
        {
            std::stop_source stopping;
            { const StopSignalWatcher watcher(stopping); }
            std::_Exit(stopping.stop_requested() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace vx::extractdriver
