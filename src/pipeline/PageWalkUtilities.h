#pragma once

// Small helpers of the page walk and of table assembly over fragments, pages
// and tables, and the page walk's progress in page order.

#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Document.h"
#include "core/Geometry.h"
#include "core/Table.h"
#include "pipeline/PipelineOptions.h"

namespace vx::PageWalk {

// first[i] with the role of second[i] (none when second[i] has none), for the
// positions both lists have.
std::vector<TextFragment> pairFragments(const std::vector<TextFragment>& first,
                                        const std::vector<TextFragment>& second);
// Whether the candidate, which has no grid geometry, the same row count and at
// least the reference's columns, holds the same whitespace-separated words in
// every row as the reference.
bool sameWordsPerRow(const ExtractedTable& candidate, const ExtractedTable& reference);
// (skew in radians, aspect ratio) of the page's first table whose grid is
// skewed by more than 0.002 radians.
std::optional<std::pair<double, double>> firstSkewedTableGeometry(const Page& page);
// The sum of confidence times user-perceived character count over the fragments.
double confidenceWeightedLength(const std::vector<TextFragment>& fragments);

// The texts of one column over the rows [rowBegin, rowEnd), "" for a cell
// without text. The caller keeps the range within the table and the column in
// every row of it.
std::vector<std::string> columnTexts(const ExtractedTable& table, int rowBegin, int rowEnd,
                                     int column);
// Gives each fragment the map's role where the map holds the fragment.
void applyFurnitureRoles(std::vector<TextFragment>& fragments,
                         const std::unordered_map<TextFragment, TextRole>& roles);
std::vector<std::optional<std::pair<double, double>>>
tableSkewsOfPages(const std::vector<Page>& pages);
// Every page's fragments, moved out of the pages for as long as the object
// lives and moved back when it goes: the list of them without a copy. The
// pages keep their number meanwhile; what reads their fragments waits.
class LentPageFragments {
public:
    explicit LentPageFragments(std::vector<Page>& pages);
    ~LentPageFragments();
    LentPageFragments(const LentPageFragments&) = delete;
    LentPageFragments& operator=(const LentPageFragments&) = delete;

    const std::vector<std::vector<TextFragment>>& lists() const { return lists_; }

private:
    std::vector<Page>& pages_;
    std::vector<std::vector<TextFragment>> lists_;
};
std::vector<std::vector<ExtractedTable>> tablesOfPages(const std::vector<Page>& pages);
// "row <n>: <text>" for every text, numbered from 1.
std::vector<std::string> numberedRowLines(const std::vector<std::string>& texts);
void appendBoolText(bool value, std::string& text);

// Calls body(i) for every i in [0, count): on the shared pool, started in
// order of i, or one after another in order when the reading has a trace
// callback, so that its traces come in page order. Either way the failure of
// the lowest i is rethrown.
void forEachPage(const PipelineOptions& options, int count, const std::function<void(int)>& body);

// Progress in page order while pages finish in any order: (0, count) as the
// walk starts, then whichever page
// reading finishes the next page in line reports it, and every page after it
// that is already done, one reporter at a time and never under the lock.
// Nothing more is reported once the reading is stopped.
class PagesReportedInOrder {
public:
    // Rethrows what the progress callback throws.
    PagesReportedInOrder(const PipelineOptions& options, int count, std::stop_token stop);

    // `reported`: false for a page passed over without a report. Rethrows what
    // the progress callback throws.
    void finished(int index, bool reported);

private:
    enum class State { pending, reported, silent };
    const PipelineOptions& options_;
    int count_;
    std::stop_token stop_;
    std::mutex mutex_;
    std::vector<State> states_;
    int next_ = 0;
    bool reporting_ = false;
};

} // namespace vx::PageWalk
