#pragma once

// The measures by which the candidate tables of one recognised table region
// are compared: filled cells, cells that join words of different columns, lost
// amount and date words, and text lines torn across rows.

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Geometry.h"
#include "core/Table.h"

namespace vx::RegionTables {

// The text line a fragment lies on, or nothing.
using LineKey = std::function<std::optional<int>(const TextFragment&)>;
using ColumnOfFragment = std::unordered_map<TextFragment, int>;
// The builder table a fragment stands in, for builder tables that stand side
// by side with another at the same height.
using TableOfFragment = std::unordered_map<TextFragment, int>;
using KeyFragments = std::unordered_set<TextFragment>;

struct Candidate {
    std::string name;
    std::vector<ExtractedTable> tables;
};

// Rows with two or more filled cells add their count, rows with one subtract 1.
int valueOfTables(const std::vector<ExtractedTable>& tables);
// Cells whose fragments the largest builder table put in different columns.
int conflatedCells(const std::vector<ExtractedTable>& tables, const ColumnOfFragment& columnOf);
// The builder's tables that stand side by side with another at the same
// height (a box of figures beside the rows), by fragment.
TableOfFragment sideBySideTableOf(const std::vector<ExtractedTable>& builderTables);
// Rows that join lines of two such builder tables.
int rowsJoiningSideTables(const std::vector<ExtractedTable>& tables,
                          const TableOfFragment& sideTableOf);
// Key fragments held by no cell of the tables.
int lostKeyFragments(const std::vector<ExtractedTable>& tables, const KeyFragments& keys);
// Lines whose fragments ended up in more than one (table, row), other than a
// line that runs through tables standing side by side, a row in each.
int tornLines(const std::vector<ExtractedTable>& tables, const LineKey& lineKey);

// The index of the line nearest to `centre` among line heights, the first of
// lines equally near. `sorted`: the heights rise and none is NaN, so that the
// line of a finite centre is found by bisection; otherwise every line is tried.
std::size_t nearestLine(const std::vector<double>& means, bool sorted, double centre);
// Lines of the fragments' vertical centres after turning by the angle, within
// half the median height; a fragment's key is its nearest line.
LineKey lineKeysForFragments(const std::vector<TextFragment>& fragments, double angleRadians,
                             double aspectRatio);
// The region's line keys: along the skew when it drifts by more than half a
// line over the region, else (Rule::tornDataLines) only lines ending a word
// in a money amount, else none.
LineKey chooseLineKey(const std::vector<TextFragment>& regionFragments,
                      std::optional<double> skewRadians, double aspectRatio);

struct CandidateScore {
    int value = 0;     // the score
    int conflated = 0; // as counted, for "vision" candidates; else 0 (with the rows
                       // that join side-by-side builder tables)
    int lost = 0;      // 0 for "vision-raw"
    int torn = 0;      // as used in the score
};

// The candidate score; `candidates` is the region's list, in which "vision-raw"
// finds the torn count of "vision-refilled" (Rule::imageDeskew).
CandidateScore scoreCandidate(const Candidate& candidate, const std::vector<Candidate>& candidates,
                              const ColumnOfFragment& columnOf, const KeyFragments& keys,
                              const LineKey& lineKey, const TableOfFragment& sideTableOf = {});
// The index of the highest score, the earliest of equal ones; nothing for none.
std::optional<std::size_t> pickCandidate(const std::vector<CandidateScore>& scores);

// The upper median of the fragments' box heights.
double medianHeight(const std::vector<TextFragment>& fragments);

} // namespace vx::RegionTables
