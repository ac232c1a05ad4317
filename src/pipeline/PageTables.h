#pragma once

// The tables of a text-layer page from its two readings: the table regions
// document recognition found in the rendered page, each given its best
// candidate table, and the grid builder's tables of the words outside every
// region, kept only when they look like transaction lists or sit beside one.

#include <optional>
#include <set>
#include <vector>

#include "core/Table.h"
#include "pipeline/ExtractionPipeline.h"

namespace vx {

// The page's tables in page orientation. `body` holds the positions in
// `grid.upright` of the fragments that count as body text; none means all.
// Never throws.
std::vector<ExtractedTable> regionAndGridTables(const ExtractionPipeline& pipeline,
                                                const ExtractionPipeline::DeferredGrid& grid,
                                                int page, const std::optional<std::set<int>>& body);

} // namespace vx
