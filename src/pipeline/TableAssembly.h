#pragma once

// The second half of one reading: with every page read, the tables of the
// whole document are put together (page furniture cut out, header rows
// settled, tables joined on a page and across page breaks, column roles and
// document kind decided, statement rules applied) and the reading's result is
// built.

#include <map>
#include <stop_token>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/PageReport.h"
#include "pipeline/ExtractionPipeline.h"
#include "pipeline/ExtractionResult.h"

namespace vx {

// Assembles the pages of one reading, in document order, with one report per
// page. The maps are keyed by page index (position in `pages`). Blocks while it
// waits for the default reading's tables, the decision cascade or the on-device
// model; throws vx::Cancelled, without a partial result, when `stop` is set at
// one of its cancellation points. Nothing else escapes it.
ExtractionResult assembleTables(const ExtractionPipeline& pipeline, std::vector<Page> pages,
                                std::vector<PageReport> reports, const std::string& sourceName,
                                std::map<int, ExtractionPipeline::DeferredGrid> deferredGrids,
                                const std::map<int, std::vector<RulingLine>>& pageRulings,
                                const std::map<int, double>& pageAspectRatios,
                                std::stop_token stop);

} // namespace vx
