#include "pipeline/PageMemory.h"

#include <unistd.h>

#include <algorithm>
#include <limits>

#include "ocr/PPOCRv6Reader.h"
#include "platform/base/Error.h"

namespace vx {

namespace {

// What one more page read at once adds to the process's peak, measured on
// scans of A4 pages at 200 and 300 dpi (3.9 and 8.7 million pixels), four
// pages at once against one: about 175 and 220 MB. Most of it does not grow
// with the page: the recogniser's working memory, and small pictures are
// enlarged before they are read. What grows is the decoded page, its turned,
// rectified and enlarged copies and the line reader's copy of it. Both parts
// are rounded up.
constexpr std::int64_t bytesPerPixel = 16;
constexpr std::int64_t fixedPageBytes = 128ll << 20;
// The memory set aside for pages read at once is half the machine's, or this
// when the machine's cannot be told.
constexpr std::int64_t fallbackMemoryBytes = 4ll << 30;

// The machine's physical memory in bytes; 0 when it cannot be told.
std::int64_t machineMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::int64_t>(pages) * static_cast<std::int64_t>(pageSize);
}

} // namespace

PageMemoryBudget::Hold::Hold(PageMemoryBudget& budget, const void* document, int page,
                             std::int64_t bytes)
    : budget_(budget)
    , document_(document)
    , page_(page)
    , bytes_(bytes) {}

PageMemoryBudget::Hold::~Hold() {
    budget_.release(document_, page_, bytes_);
}

PageMemoryBudget::PageMemoryBudget(std::int64_t bytes)
    : bytes_(std::max<std::int64_t>(bytes, 0)) {}

// Half of the machine's memory, less the text detector's working memory. The
// detector's runs are taken by a few pages at a time, whatever the number of
// pages read at once, so their memory is set aside once rather than counted
// in every page's estimate.
PageMemoryBudget& PageMemoryBudget::process() {
    static PageMemoryBudget budget([] {
        const std::int64_t machine = machineMemoryBytes();
        return (machine > 0 ? machine / 2 : fallbackMemoryBytes) -
               PPOCRv6Reader::detectionWorkingBytes();
    }());
    return budget;
}

std::int64_t PageMemoryBudget::pageEstimate(int width, int height) {
    const std::int64_t pixels = static_cast<std::int64_t>(std::max(width, 0)) *
                                static_cast<std::int64_t>(std::max(height, 0));
    if (pixels > (std::numeric_limits<std::int64_t>::max() - fixedPageBytes) / bytesPerPixel)
        return std::numeric_limits<std::int64_t>::max();
    return fixedPageBytes + pixels * bytesPerPixel;
}

bool PageMemoryBudget::admits(const void* document, int page, std::int64_t bytes) const {
    if (heldBytes_ + bytes <= bytes_)
        return true;
    const auto pages = held_.find(document);
    return pages == held_.end() || pages->second.empty() || page <= pages->second.begin()->first;
}

std::shared_ptr<const PageMemoryBudget::Hold>
PageMemoryBudget::hold(const void* document, int page, std::int64_t bytes, std::stop_token stop) {
    bytes = std::max<std::int64_t>(bytes, 0);
    std::unique_lock lock(mutex_);
    if (!released_.wait(lock, stop, [&] { return admits(document, page, bytes); }))
        throw Cancelled();
    // A page read by several readings at once is one page held more than once.
    if (++held_[document][page] == 1)
        ++heldPages_;
    heldBytes_ += bytes;
    peakBytes_ = std::max(peakBytes_, heldBytes_);
    peakPages_ = std::max(peakPages_, heldPages_);
    return std::shared_ptr<const Hold>(new Hold(*this, document, page, bytes));
}

void PageMemoryBudget::release(const void* document, int page, std::int64_t bytes) {
    {
        const std::scoped_lock lock(mutex_);
        auto& pages = held_[document];
        if (--pages[page] <= 0) {
            pages.erase(page);
            --heldPages_;
        }
        if (pages.empty())
            held_.erase(document);
        heldBytes_ -= bytes;
    }
    released_.notify_all();
}

std::int64_t PageMemoryBudget::peakBytes() const {
    const std::scoped_lock lock(mutex_);
    return peakBytes_;
}

int PageMemoryBudget::peakPages() const {
    const std::scoped_lock lock(mutex_);
    return peakPages_;
}

} // namespace vx
