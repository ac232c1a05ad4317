#pragma once

// Growing a recognised table region's box before its words are collected, on
// PDF pages read by recognition: sideways over words that stick out of it and,
// with the Rule::regionWideColumn, over a narrow money column left outside;
// downwards over amount lines cut off at the bottom. The top edge never moves.

#include <map>
#include <vector>

#include "core/Geometry.h"
#include "core/Table.h"

namespace vx::RegionTables {

// Each cell column's horizontal extent, by column index.
std::map<int, ClosedRange> cellColumnSpans(const std::vector<VisionCell>& cells);

// The box with its left and right edges grown over the pool (the page's words
// that lie in no other region); with the rule on the edges stop at the limits
// set by the neighbouring regions.
BoundingBox widenRegionBox(const std::vector<TextFragment>& pool, const BoundingBox& box,
                           double leftLimit, double rightLimit);

// The box grown downwards over lines just below it that hold an amount and
// fall into at least two of the region's columns (its cell columns and, with
// the rule on, the word columns the widening took in beside them).
BoundingBox extendRegionBox(const std::vector<VisionCell>& cells,
                            const std::vector<TextFragment>& pool, const BoundingBox& box);

} // namespace vx::RegionTables
