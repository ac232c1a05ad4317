#pragma once

// The table side of re-reading empty cells: which columns are worth a second
// reading, which of their body cells are empty, where to crop the page around
// them, and writing the numbers read there back into the empty cells. The
// caller owns the page image, the recognition of the crops and the agreement
// between readings; these operations never recognise anything themselves.
//
// Column and row ranges are those of the table's grid geometry, in its grid
// frame (the page turned back by the geometry's skew).

#include <vector>

#include "core/Geometry.h"
#include "core/Table.h"

namespace vx::CellRecovery {

// Columns whose body has empty cells and is either mostly empty or mostly
// figures (with at least one text made of digits alone); ascending.
std::vector<int> recoverableColumns(const ExtractedTable& table);

// Body rows whose cell in `column` has no text, ascending.
std::vector<int> emptyCellRows(const ExtractedTable& table, int column);

// The column widened by 0.04 on each side but stopping 0.004 short of its
// neighbours, over the whole table height plus 0.01; clamped to the page.
// `column` must index `columns`.
BoundingBox columnBandRect(const std::vector<ClosedRange>& columns,
                           const std::vector<ClosedRange>& rows, int column);

// The column band across one row, padded above and below by 35% of the row's
// height (at least 0.004); not clamped vertically. Indexes must be valid.
BoundingBox cellCropRect(const std::vector<ClosedRange>& columns,
                         const std::vector<ClosedRange>& rows, int row, int column);

// Writes each recognised number into the empty body cell of `column` that holds
// its centre, the first fitting fragment winning a cell. Fragments are in page
// coordinates; words, low-confidence readings and fragments outside the column
// band fill nothing. Returns the number of cells filled; a table without a grid
// geometry is left alone.
int recoverEmptyCells(ExtractedTable& table, int column, const std::vector<TextFragment>& fragments,
                      double minimumConfidence);

} // namespace vx::CellRecovery
