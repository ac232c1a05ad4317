#include "pipeline/PageMemory.h"

#include <atomic>
#include <limits>
#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

#include "platform/base/Error.h"

namespace vx {
namespace {

// Whether page `page` of `document` would wait for the budget now: a hold
// asked with its stop already set is refused exactly when it would wait.
bool wouldWait(PageMemoryBudget& budget, const void* document, int page, std::int64_t bytes) {
    std::stop_source stopped;
    stopped.request_stop();
    try {
        budget.hold(document, page, bytes, stopped.get_token());
        return false;
    } catch (const Cancelled&) {
        return true;
    }
}

TEST(PageMemory, APageWaitsUntilItsEstimateFitsBesideTheOthers) {
    PageMemoryBudget budget(100);
    const int document = 0;
    auto first = budget.hold(&document, 0, 60, {});
    EXPECT_TRUE(wouldWait(budget, &document, 1, 60));
    // A page asked on another thread goes in once the first is given back.
    std::atomic<bool> done = false;
    std::jthread second([&] {
        auto hold = budget.hold(&document, 1, 60, {});
        done = true;
    });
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

    EXPECT_TRUE(wouldWait(budget, &document, 2, 10)) << "page 2 is above page 1, which is held";
    EXPECT_FALSE(wouldWait(budget, &document, 0, 10)) << "page 0 is below every held page";
    std::atomic<bool> done = false;
    std::jthread above([&] {
        auto hold = budget.hold(&document, 2, 10, {});
        done = true;
    });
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
    // Whether the stop comes before or while the page waits, its hold is refused.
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
