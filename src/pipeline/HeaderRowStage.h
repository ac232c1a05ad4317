#pragma once

// Settles the header rows and first column-role guesses of every table of a
// reading, asking the decision cascade where the header detector is unsure
// and, without a column-role classifier, about weak columns; then drops body
// rows that repeat the header.

#include <map>
#include <stop_token>
#include <vector>

#include "core/Document.h"
#include "pipeline/AssemblyQuestions.h"
#include "pipeline/ExtractionPipeline.h"

namespace vx::HeaderRowStage {

// Updates every table of `pages` in place; hands out the "headers" trace record
// when the options carry a callback. Throws Cancelled between pages and tables.
void detectHeaderRows(std::vector<Page>& pages,
                      const std::map<int, ExtractionPipeline::DeferredGrid>& deferredGrids,
                      const ExtractionPipeline& pipeline, AssemblyQuestions::State& state,
                      std::stop_token stop = {});

// The ruling lines the header detector sees on page `pageIndex`: the deferred
// grid's rulings when the page has an unturned deferred grid, else none.
std::vector<RulingLine>
headerRulings(const std::map<int, ExtractionPipeline::DeferredGrid>& deferredGrids, int pageIndex);

} // namespace vx::HeaderRowStage
