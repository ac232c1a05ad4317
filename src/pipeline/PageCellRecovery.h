#pragma once

// The last stage of reading a page by OCR: the empty cells of the page's tables
// read a second time, with the default reading publishing the page's tables
// and alternative readings leaving alone the tables the default reading has.

#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "core/Geometry.h"
#include "core/Table.h"
#include "pipeline/ExtractionPipeline.h"
#include "pipeline/SelectiveCellRecovery.h"
#include "platform/image/Image.h"

namespace vx {

// The tables with re-read cells filled in (never added, removed or reordered)
// and the number of cells filled. `words` are the page's fragments, used only
// for the trace; `ppocrWords` whether they came from the PP-OCR reader.
// Throws only vx::Cancelled.
std::pair<std::vector<ExtractedTable>, int>
recoverPageCells(const ExtractionPipeline& pipeline, std::vector<ExtractedTable> tables,
                 const std::vector<TextFragment>& words, const std::optional<Image>& image,
                 int page, bool ppocrWords, std::stop_token stop,
                 const RegionReader& reader = pageRegionReader());

} // namespace vx
