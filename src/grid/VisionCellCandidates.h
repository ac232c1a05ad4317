#pragma once

// Candidate tables of a recognised table region rebuilt from the region's
// words rather than from the recogniser's cell texts: its grid refilled, its
// rows with the grid builder's columns, and the builder's rows with its columns.

#include <cstddef>
#include <optional>
#include <vector>

#include "core/Geometry.h"
#include "core/Table.h"
#include "grid/RegionScores.h"
#include "grid/RegionTables.h"

namespace vx::RegionTables {

// The smallest cell whose box, widened by 0.002, holds the fragment's centre;
// the first of equal areas.
std::optional<VisionCell> cellForFragment(const std::vector<VisionCell>& cells,
                                          const TextFragment& fragment);

// The cell `cellForFragment` gives, found among the cells that reach the
// fragment's height: the cells are filed once by the bands of the page they
// reach. Refers to `cells`, which must outlive it.
class CellFinder {
public:
    explicit CellFinder(const std::vector<VisionCell>& cells);
    std::optional<VisionCell> cellFor(const TextFragment& fragment) const;

private:
    const std::vector<VisionCell>& cells_;
    double top_ = 0;
    double bandHeight_ = 0; // none when a cell reaches no finite height: every cell is tried
    std::size_t bandCount_ = 0;
    // The cells of band b are filed[begins[b]] up to filed[begins[b + 1]].
    std::vector<std::size_t> begins_;
    std::vector<std::size_t> filed_;
    std::size_t bandOf(double y) const;
};

// The builder table with the most cells (rows times columns), the first of
// equal ones; nothing without tables.
const ExtractedTable* largestTable(const std::vector<ExtractedTable>& builderTables);
// Each fragment of the largest builder table's cells with its column index.
ColumnOfFragment columnOfFragment(const std::vector<ExtractedTable>& builderTables);
// The columns by which a candidate's cells count as conflated: the column each
// fragment stands in over every builder table, one table's columns numbered
// after the other's, since a region the builder parts into tables (at a
// heading between the rows) has columns in each of them
// (Rule::conflatedCellsEveryTable); else those of the largest table.
ColumnOfFragment conflationColumns(const std::vector<ExtractedTable>& builderTables);

// Lines from the top (centres within half the line's first height, at least
// 0.003), each line left to right.
std::vector<TextFragment> readingOrder(std::vector<TextFragment> fragments);

// "vision-refilled": the recogniser's table with every cell rebuilt from the
// words inside its box; shape and other fields unchanged.
ExtractedTable refillVisionTable(const Region& region, const std::vector<TextFragment>& fragments);

// "vision-rows": rows of the recogniser's cells, columns of the largest builder
// table. With the Rule::regionWideColumn a word beside every cell box takes
// the row of the flattest cell level with it. Nothing when the builder found
// at most one column or fewer than two rows keep text.
std::optional<ExtractedTable> visionRowsTable(const Region& region,
                                              const std::vector<VisionCell>& cells,
                                              const std::vector<ExtractedTable>& builderTables,
                                              const std::vector<TextFragment>& fragments, int page,
                                              const BoundingBox& box);

// "vision-columns": rows of the builder's only table, columns of the
// recogniser's cells; only when the builder found fewer columns.
std::optional<ExtractedTable> visionColumnsTable(const Region& region,
                                                 const std::vector<VisionCell>& cells,
                                                 const std::vector<ExtractedTable>& builderTables,
                                                 const std::vector<TextFragment>& fragments,
                                                 int page, const BoundingBox& box);

} // namespace vx::RegionTables
