#include "pipeline/PageMemory.h"

#include <atomic>
#include <chrono>
#include <limits>
#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

#include "platform/base/Error.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

// True when a hold asked on another thread is still waiting after a while.
bool stillWaiting(const std::atomic<bool>& done) {
    std::this_thread::sleep_for(50ms);
    return !done;
}

TEST(PageMemory, APageWaitsUntilItsEstimateFitsBesideTheOthers) {
    PageMemoryBudget budget(100);
    const int document = 0;
    auto first = budget.hold(&document, 0, 60, {});
    std::atomic<bool> done = false;
    std::jthread second([&] {
        auto hold = budget.hold(&document, 1, 60, {});
        done = true;
    });
    EXPECT_TRUE(stillWaiting(done));
    first.reset();
    second.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(budget.peakPages(), 1);
    EXPECT_EQ(budget.peakBytes(), 60);
}

// A page is never kept out for ever: a page larger than the whole budget is
// read when its document holds nothing, and a page below every page its
// document holds goes in over the budget (those pages may wait for it).
TEST(PageMemory, ThePageBelowEveryHeldPageOfItsDocumentGoesIn) {
    PageMemoryBudget budget(100);
    const int document = 0;
    const int other = 0;
    auto large = budget.hold(&document, 3, 500, {});
    auto below = budget.hold(&document, 1, 60, {});
    auto otherDocument = budget.hold(&other, 7, 60, {});
    EXPECT_EQ(budget.peakPages(), 3);

    std::atomic<bool> done = false;
    std::jthread above([&] {
        auto hold = budget.hold(&document, 2, 10, {});
        done = true;
    });
    EXPECT_TRUE(stillWaiting(done)) << "page 2 is above page 1, which is held";
    large.reset();
    below.reset();
    otherDocument.reset();
    above.join();
    EXPECT_TRUE(done);
}

TEST(PageMemory, AWaitingPageIsCancelled) {
    PageMemoryBudget budget(100);
    const int document = 0;
    auto first = budget.hold(&document, 0, 100, {});
    std::stop_source stop;
    std::atomic<bool> cancelled = false;
    std::jthread waiting([&] {
        try {
            budget.hold(&document, 1, 10, stop.get_token());
        } catch (const Cancelled&) {
            cancelled = true;
        }
    });
    std::this_thread::sleep_for(20ms);
    stop.request_stop();
    waiting.join();
    EXPECT_TRUE(cancelled);
}

// Not below what one more page read at once was measured to take: A4 scans at
// 200 and 300 dpi, and a tiny picture, which is enlarged before it is read.
TEST(PageMemory, TheEstimateCoversWhatAPageWasMeasuredToTake) {
    constexpr std::int64_t megabyte = 1 << 20;
    const auto a4At200 = PageMemoryBudget::pageEstimate(1654, 2339);
    const auto a4At300 = PageMemoryBudget::pageEstimate(2481, 3508);
    EXPECT_GE(a4At200, 175 * megabyte);
    EXPECT_GE(a4At300, 220 * megabyte);
    EXPECT_GT(a4At300, a4At200);
    EXPECT_GE(PageMemoryBudget::pageEstimate(1, 1), 100 * megabyte);
    EXPECT_EQ(PageMemoryBudget::pageEstimate(1 << 30, 1 << 30),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(PageMemoryBudget::pageEstimate(-5, 10), PageMemoryBudget::pageEstimate(0, 0));
    EXPECT_GT(PageMemoryBudget::process().bytes(), 0);
}

} // namespace
} // namespace vx
