#pragma once

// Re-cutting a table built from text positions along the ruling lines printed
// on its page, and merging cells that no ruling separates into spanning cells.

#include <vector>

#include "core/Document.h"
#include "core/Table.h"

namespace vx::RuledGrid {

// The table re-cut along the rulings, or the table itself when the rulings do
// not describe a better grid. `tolerant` lets a column cut cross a few words
// and only counts crossings in a word's first 60 %, for recognised text.
ExtractedTable buildRuledGrid(const ExtractedTable& table, const std::vector<RulingLine>& rulings,
                              bool tolerant);

// The recognised-text route: the vertical rulings of a page image cut the
// table seen upright; the result keeps the page's own fragments and carries
// the skew and aspect ratio in its geometry.
ExtractedTable regridTableByRulings(const ExtractedTable& table,
                                    const std::vector<RulingLine>& rulings, double skewRadians,
                                    double aspectRatio);

// Whether horizontal rulings at these positions separate table rows, rather
// than frame blocks of several dated or amount-bearing lines.
bool rowCutsSeparateRows(const std::vector<TextFragment>& fragments,
                         const std::vector<double>& rowCuts);

// Means of runs of sorted positions no more than 0.003 apart, ascending.
std::vector<double> clusterRulingPositions(std::vector<double> positions);

} // namespace vx::RuledGrid
