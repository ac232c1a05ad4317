#pragma once

// Money and date cells that recognition left empty on a page that also has a
// PDF text layer: the text layer's line through a row is found by an amount
// the row and the text layer both print, and each empty money or date cell
// takes the one value of that line lying in its column.

#include <vector>

#include "columns/ColumnGeometry.h"
#include "core/Geometry.h"
#include "core/Table.h"

namespace vx::TextLayerRefill {

// Refills empty cells of money and date columns in tables of at least three
// columns with single text-layer fragments and returns how many it filled.
// Once a cell is filled, that table and every later table of at least three
// columns is marked for review. Tables without a usable anchor stay as they were.
int refillFromTextLayer(std::vector<ExtractedTable>& tables,
                        const std::vector<TextFragment>& textLayer, const ColumnExtents& extentsOf);
// The same over the tables' own column text spans.
int refillFromTextLayer(std::vector<ExtractedTable>& tables,
                        const std::vector<TextFragment>& textLayer);

} // namespace vx::TextLayerRefill
