/*
 * Walks a document's pages, compares and gathers what they hold, and turns completions into
 * ordered progress. forEachPage hands out page numbers from one shared counter and keeps failures
 * per page until its readers are done. PagesReportedInOrder is independent of it: a page counts as
 * done only once finished is called for it. The other functions keep nothing between calls, except
 * that LentPageFragments holds the pages' fragments until it is destroyed.
 */
#include "pipeline/PageWalkUtilities.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <exception>
#include <utility>
#include <vector>

#include "grid/Deskew.h"
#include "platform/concurrency/Tasks.h"
#include "platform/text/Text.h"

namespace vx::PageWalk {

namespace {

// Cell borders vanish here: cells "a b" and "c" give the same words as "a" and "b c". The views
// refer to the row's own text, so the row must outlive them.
std::vector<std::string_view> rowWords(const std::vector<Cell>& row) {
    std::vector<std::string_view> words;
    for (const Cell& cell : row) {
        if (!cell.text)
            continue;
        for (std::string_view word : text::splitWhitespace(*cell.text)) {
            if (!word.empty())
                words.push_back(word);
        }
    }
    return words;
}

std::size_t index(int value) {
    return static_cast<std::size_t>(value);
}

} // namespace

std::vector<TextFragment> pairFragments(const std::vector<TextFragment>& first,
                                        const std::vector<TextFragment>& second) {
    const std::size_t count = std::min(first.size(), second.size());
    std::vector<TextFragment> result(first.begin(),
                                     first.begin() + static_cast<std::ptrdiff_t>(count));
    for (std::size_t i = 0; i < count; ++i)
        result[i].role = second[i].role;
    return result;
}

bool sameWordsPerRow(const ExtractedTable& candidate, const ExtractedTable& reference) {
    if (candidate.geometry)
        return false;
    // The loop below indexes both tables with the same r, so the row counts must agree first.
    // Extra columns do no harm, since words are compared by row and not by cell.
    if (candidate.rowCount() != reference.rowCount() ||
        candidate.columnCount() < reference.columnCount())
        return false;
    for (std::size_t r = 0; r < reference.rows.size(); ++r) {
        if (rowWords(candidate.rows[r]) != rowWords(reference.rows[r]))
            return false;
    }
    return true;
}

std::optional<std::pair<double, double>> firstSkewedTableGeometry(const Page& page) {
    for (const ExtractedTable& table : page.tables) {
        // The sign of the skew is ignored, and a table at or below the threshold is passed over in
        // favour of a later one.
        if (table.geometry && std::abs(table.geometry->skewRadians) > Deskew::noSkewRadians)
            return std::pair{table.geometry->skewRadians, table.geometry->aspectRatio};
    }
    return std::nullopt;
}

double confidenceWeightedLength(const std::vector<TextFragment>& fragments) {
    double total = 0;
    for (const TextFragment& fragment : fragments)
        total += fragment.provenance.confidence * text::graphemeCount(fragment.text);
    return total;
}

std::vector<std::string> columnTexts(const ExtractedTable& table, int rowBegin, int rowEnd,
                                     int column) {
    std::vector<std::string> texts;
    for (int r = rowBegin; r < rowEnd; ++r) {
        const Cell& cell = table.rows[index(r)][index(column)];
        texts.push_back(cell.text.value_or(""));
    }
    return texts;
}

void applyFurnitureRoles(std::vector<TextFragment>& fragments,
                         const std::unordered_map<TextFragment, TextRole>& roles) {
    if (roles.empty())
        return;
    for (TextFragment& fragment : fragments) {
        // A fragment the map lacks keeps the role it already had.
        if (const auto found = roles.find(fragment); found != roles.end())
            fragment.role = found->second;
    }
}

std::vector<std::optional<std::pair<double, double>>>
tableSkewsOfPages(const std::vector<Page>& pages) {
    std::vector<std::optional<std::pair<double, double>>> skews;
    skews.reserve(pages.size());
    // Pages without a skewed table still get an entry, so position p in the result is page p.
    for (const Page& page : pages)
        skews.push_back(firstSkewedTableGeometry(page));
    return skews;
}

LentPageFragments::LentPageFragments(std::vector<Page>& pages)
    : pages_(pages) {
    lists_.reserve(pages.size());
    for (Page& page : pages)
        lists_.push_back(std::move(page.fragments));
}

LentPageFragments::~LentPageFragments() {
    // Lists go back by position, so the pages must not be reordered meanwhile; fragments put into
    // a page in the meantime are overwritten.
    for (std::size_t p = 0; p < lists_.size() && p < pages_.size(); ++p)
        pages_[p].fragments = std::move(lists_[p]);
}

std::vector<std::vector<ExtractedTable>> tablesOfPages(const std::vector<Page>& pages) {
    std::vector<std::vector<ExtractedTable>> result;
    result.reserve(pages.size());
    // A copy, unlike the lent fragments: the pages keep their tables.
    for (const Page& page : pages)
        result.push_back(page.tables);
    return result;
}

std::vector<std::string> numberedRowLines(const std::vector<std::string>& texts) {
    std::vector<std::string> lines;
    lines.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        lines.push_back("row" + std::to_string(i + 1) + ": " + texts[i]);
    return lines;
}

void appendBoolText(bool value, std::string& text) {
    text += value ? "true" : "false";
}

void forEachPage(const PipelineOptions& options, int count, const std::function<void(int)>& body) {
    if (options.trace) {
        // A failure here leaves at once and later pages are not started, whereas the readers below
        // still go through the remaining pages.
        for (int i = 0; i < count; ++i)
            body(i);
        return;
    }
    // Pages start in page order, each reader taking the next page when it has
    // finished one, so that a page holding page memory never waits for a
    // later page; isolated, a thread waiting inside one page never starts
    // another, which could wait for what the first holds.
    std::atomic<int> next = 0;
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(count));
    // With a pool of 8, 20 pages give 8 readers and reach the 16 that huge heaps need; 12 pages
    // give 8 readers but fall short.
    const int readers = std::min(poolConcurrency(), count);
    // A reader's heap starts in a huge page when it reads several pages: the
    // readers ask for theirs all at once as they start, and with a page or so
    // each that moment is a large part of the reading.
    const bool hugeHeaps = count >= 2 * readers;
    parallelForIsolated(0, readers, [&](int) {
        if (hugeHeaps)
            startHeapInHugePage();
        for (int i = next++; i < count; i = next++) {
            try {
                body(i);
            } catch (...) {
                // Each page has its own slot, so readers store failures without a lock, and
                // catching inside the loop lets the reader go on to its next page.
                failures[static_cast<std::size_t>(i)] = std::current_exception();
            }
        }
    });
    for (const auto& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

PagesReportedInOrder::PagesReportedInOrder(const PipelineOptions& options, int count,
                                           std::stop_token stop)
    : options_(options)
    , count_(count)
    , stop_(std::move(stop))
    , states_(index(count), State::pending) {
    // The page count is known before any page is read: the progress shows
    // how many are left from the start, not only once the first is done.
    if (count_ > 0 && options_.progress && !stop_.stop_requested())
        options_.progress(0, count_);
}

// If pages finish in the order 2, 0, 1, the first call finds page 0 pending and reports nothing,
// the second reports 1, and the third reports 2 and then 3.
void PagesReportedInOrder::finished(int page, bool reported) {
    {
        const std::scoped_lock lock(mutex_);
        states_[index(page)] = reported ? State::reported : State::silent;
        // The active reporter checks the states again under this lock before it steps down, so it
        // will see the state just stored.
        if (reporting_)
            return;
        reporting_ = true;
    }
    for (;;) {
        int next = 0;
        bool report = false;
        {
            const std::scoped_lock lock(mutex_);
            if (next_ >= count_ || stop_.stop_requested() ||
                states_[index(next_)] == State::pending) {
                // Cleared under the same lock as the check; otherwise a page finishing in between
                // would count on a reporter that has already stopped.
                reporting_ = false;
                return;
            }
            next = next_++;
            // A silent page still advances next_, so the reported number can jump, say from 1 to
            // 3.
            report = states_[index(next)] == State::reported;
        }
        if (report && options_.progress) {
            try {
                options_.progress(next + 1, count_);
            } catch (...) {
                const std::scoped_lock lock(mutex_);
                // Without this reset no later call could report again. next_ has already moved on,
                // so the page whose report failed is not repeated.
                reporting_ = false;
                throw;
            }
        }
    }
}

} // namespace vx::PageWalk
