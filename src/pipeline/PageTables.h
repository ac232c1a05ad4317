#pragma once

// The tables of a text-layer page from its two readings: the table regions
// document recognition found in the rendered page, each given its best
// candidate table, and the grid builder's tables of the words outside every
// region, kept only when they look like transaction lists or sit beside one.

#include <optional>
#include <string_view>
#include <vector>

#include "core/Table.h"
#include "grid/RegionTables.h"
#include "pipeline/ExtractionPipeline.h"

namespace vx {

// A section of a few dated transactions printed apart from the others (a
// card's payments, credits or fees) is kept with the transaction lists
// (Rule::datedSectionTable).

// The page's tables in page orientation, read from `fragments`, the page's
// fragments in page orientation: those without a role are its body text and
// the rest stay out of the grid. Never throws.
std::vector<ExtractedTable> regionAndGridTables(const ExtractionPipeline& pipeline,
                                                const ExtractionPipeline::DeferredGrid& grid,
                                                const std::vector<TextFragment>& fragments,
                                                int page);

// The options' grid preference as the region builder takes it.
std::optional<std::string_view> gridPreferenceOf(const PipelineOptions& options);
// A sink that gathers the region builder's records into `candidates` while the
// options trace; none otherwise, so that nothing is gathered for nobody.
RegionTables::TraceSink collectingTraceSink(const PipelineOptions& options,
                                            std::vector<RegionTables::Trace>& candidates);

} // namespace vx
