#pragma once

// Small pure helpers of the page walk and of table assembly over fragments,
// pages and tables.

#include <functional>
#include <optional>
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
// first[i] keeping its own role, except that a watermark mark of second[i] is
// carried over; for the positions both lists have.
std::vector<TextFragment> pairFragmentsTagged(const std::vector<TextFragment>& first,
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
// The fragments with the map's role where the map holds the fragment.
std::vector<TextFragment>
applyFurnitureRoles(const std::vector<TextFragment>& fragments,
                    const std::unordered_map<TextFragment, TextRole>& roles);
std::vector<std::optional<std::pair<double, double>>>
tableSkewsOfPages(const std::vector<Page>& pages);
std::vector<std::vector<TextFragment>> fragmentsOfPages(const std::vector<Page>& pages);
std::vector<std::vector<ExtractedTable>> tablesOfPages(const std::vector<Page>& pages);
// "row <n>: <text>" for every text, numbered from 1.
std::vector<std::string> numberedRowLines(const std::vector<std::string>& texts);
// The indexes in [start, end) of the page's fragments that carry no role at all.
std::vector<int> bodyFragmentIndices(int start, int end, const std::vector<Page>& pages,
                                     int pageIndex);
void appendBoolText(bool value, std::string& text);

// Calls body(i) for every i in [0, count): on the shared pool, or one after
// another in order when the reading has a trace callback, so that its traces
// come in page order. Either way the failure of the lowest i is rethrown.
void forEachPage(const PipelineOptions& options, int count, const std::function<void(int)>& body);

} // namespace vx::PageWalk
