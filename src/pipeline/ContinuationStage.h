#pragma once

// Putting tables back together once header rows are settled: section signs,
// pieces of one table on a page, tables running over a page break (with the
// header rows they print again), continuation tables re-cut onto the columns
// of the table they continue, and transaction lines left outside every table.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "core/Document.h"
#include "core/Table.h"
#include "pipeline/ExtractionPipeline.h"
#include "statement/CrossPageContinuation.h"

namespace vx::ContinuationStage {

// Per page: absent, or (skew in radians, aspect ratio) of its first skewed table.
using TableSkews = std::vector<std::optional<std::pair<double, double>>>;

// Settles a page boundary the rules left undecided (previous, then next table);
// may leave it undecided.
using AskContinuation =
    std::function<ContinuationVerdict(const ExtractedTable& previous, const ExtractedTable& next)>;

// "newTable", "undecided", or "continuation(dropRepeatedHeader: true|false)".
std::string verdictText(const ContinuationVerdict& verdict);

// The debug line of the judgement at the boundary before page `page`.
std::string mergeDebugLine(int page, const ContinuationVerdict& verdict,
                           const ExtractedTable& previous, const ExtractedTable& next);

// Merges the pieces of one table on every page with at least two tables.
void mergeTablesOnEachPage(std::vector<Page>& pages);

struct CrossPageOutcome {
    // Pages whose last table absorbed a continuation.
    std::set<int> mergedPages;
    // Index of the page whose first table was judged -> text of the verdict applied.
    std::map<std::string, std::string> verdicts;
};

// Judges every page boundary where the previous table ends on the page just
// before, and joins continued tables into the table they continue. Throws
// vx::Cancelled when `stop` is set before a boundary.
CrossPageOutcome continueAcrossPages(std::vector<Page>& pages, const AskContinuation& ask,
                                     std::stop_token stop);

// Section signs, same-page merge, cross-page continuation, repeated headers,
// regrid with role inheritance, orphan lines and the merge after the regrid,
// in that order, each over the whole document, with their trace records.
void runContinuationStages(const ExtractionPipeline& pipeline, std::vector<Page>& pages,
                           const TableSkews& skews, const AskContinuation& ask,
                           std::stop_token stop);

} // namespace vx::ContinuationStage
