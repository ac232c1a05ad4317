#pragma once

// The horizontal span of each column's text, from the boxes of the fragments
// of its cells.

#include <optional>
#include <vector>

#include "core/Table.h"

namespace vx {

// One extent per column (columnCount of them), over the rows after the first
// `skippedRows`: from the least left edge to the greatest right edge of the
// column's fragments; none for a column without text or whose text has no width.
std::vector<std::optional<ClosedRange>> columnTextExtents(const ExtractedTable& table,
                                                          int skippedRows);

} // namespace vx
