#pragma once

// How many pages are read at once is bounded by memory as well as by cores:
// every page being read holds an estimate of what its reading takes, made from
// its pixel count, against a budget from the machine's memory. A page waits
// until its estimate fits beside those already held. Pages of one document
// are held in page order of need: a page at or below every page its document
// holds is let in at once (a page may hold twice, once for each picture of
// it), and so is any page of a document that holds none, so a reading never
// waits on pages that wait for it, and a page larger than the whole budget is
// still read.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>

namespace vx {

class PageMemoryBudget {
public:
    // A page's hold on the budget; given back when the last copy goes. The
    // budget must outlive its holds.
    class Hold {
    public:
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        friend class PageMemoryBudget;
        Hold(PageMemoryBudget& budget, const void* document, int page, std::int64_t bytes);
        PageMemoryBudget& budget_;
        const void* document_;
        int page_;
        std::int64_t bytes_;
    };

    explicit PageMemoryBudget(std::int64_t bytes);
    PageMemoryBudget(const PageMemoryBudget&) = delete;
    PageMemoryBudget& operator=(const PageMemoryBudget&) = delete;

    // The process's budget, shared by every reading: half of the machine's
    // memory (4 GiB when it cannot be told), less the text detector's
    // working memory.
    static PageMemoryBudget& process();

    // What reading a page of `width` x `height` pixels takes at most, its
    // images and the engines' working memory together.
    static std::int64_t pageEstimate(int width, int height);

    // Waits until page `page` of `document` may be read with `bytes`, and
    // holds them. Throws vx::Cancelled when `stop` is set first.
    std::shared_ptr<const Hold> hold(const void* document, int page, std::int64_t bytes,
                                     std::stop_token stop);

    std::int64_t bytes() const { return bytes_; }
    // The most bytes, and the most pages (a page held by several readings
    // counting once), held at once since the budget was made.
    std::int64_t peakBytes() const;
    int peakPages() const;

private:
    bool admits(const void* document, int page, std::int64_t bytes) const;
    void release(const void* document, int page, std::int64_t bytes);

    const std::int64_t bytes_;
    mutable std::mutex mutex_;
    std::condition_variable_any released_;
    // Pages held, by document, with how many holds each page has.
    std::map<const void*, std::map<int, int>> held_;
    std::int64_t heldBytes_ = 0;
    int heldPages_ = 0;
    std::int64_t peakBytes_ = 0;
    int peakPages_ = 0;
};

} // namespace vx
