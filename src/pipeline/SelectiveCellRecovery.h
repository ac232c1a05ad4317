#pragma once

// A second OCR pass over the empty cells of a scanned table: each empty body
// cell of the chosen columns is cut out of the page image, boxes without ink
// are passed over, the rest are read enlarged, and only numbers that a second
// reading at another magnification confirms are written into the cells.
// Readings that share work share the reads and the crops already inspected.

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

#include "core/Geometry.h"
#include "core/Table.h"
#include "pipeline/ExtractionPipeline.h"
#include "platform/image/Image.h"

namespace vx {

// Reads the given boxes of `image` enlarged by `upscale`, `perBatch` crops to a
// request: one fragment list per box, in box order. May throw.
using RegionReader = std::function<std::vector<std::vector<TextFragment>>(
    const Image& image, const std::vector<BoundingBox>& boxes, int page, double upscale,
    int perBatch, std::stop_token stop)>;

// The reader of the page walk: the platform's region recogniser.
RegionReader pageRegionReader();

// Fills empty body cells of `table` and returns how many it filled; sets the
// table's needsReview when it filled any. `columnIndexes` none means the
// table's recoverable columns, `perColumnLimit` none the option
// maxRecoveryCellsPerColumn; `useGridEdges` cuts cells along the grid's edges
// instead of padded row bands. Never throws: a stop returns the count of the
// columns finished, a failed read counts as a read without text.
int recoverEmptyCells(const ExtractionPipeline& pipeline, ExtractedTable& table, const Image& image,
                      int page, const std::optional<std::vector<int>>& columnIndexes,
                      std::optional<int> perColumnLimit, bool useGridEdges, std::stop_token stop,
                      const RegionReader& reader = pageRegionReader());

} // namespace vx
