#pragma once

// Running headers, footers and boilerplate repeated on every page are found
// over the whole document at once, marked on the page text, cut out of the
// tables already built, and kept out of the grids that were waiting for them.
// Their statement facts start the document's metadata.

#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/PageReport.h"
#include "core/Table.h"
#include "pipeline/ExtractionPipeline.h"
#include "statement/PageFurniture.h"

namespace vx::FurnitureStage {

// Lines within this fraction of the page height at the top or bottom may be furniture.
inline constexpr double furnitureBand = 0.13;

// The lines of one page judged furniture (role other than body), in order.
std::vector<PageFurniture::Line> nonBodyFurnitureLines(std::vector<PageFurniture::Line> lines);

// The page's tables with the text of the furniture lines cut out; a table left
// with fewer than two rows is dropped. The others keep their order.
std::vector<ExtractedTable> tablesWithoutFurniture(const std::vector<ExtractedTable>& tables,
                                                   const std::vector<PageFurniture::Line>& lines);

// The debug line listing furniture line `item` of page `page`.
std::string furnitureDebugLine(int page, int item, const PageFurniture::Line& line);

// Runs the stage over the working pages while `detectPageFurniture` is on:
// tags furniture fragments with their role, builds the deferred grids' tables
// (updating the page report's gridBuilderTables) and cuts furniture out of the
// other pages' tables. A grid once built keeps only its rulings and turns, which
// header detection reads. Returns the metadata found in the furniture, absent
// when detection is off or nothing was found. Throws vx::Cancelled when `stop`
// is set before a page.
std::optional<DocumentMetadata> runFurnitureStage(
    const ExtractionPipeline& pipeline, std::vector<Page>& pages, std::vector<PageReport>& reports,
    std::map<int, ExtractionPipeline::DeferredGrid>& deferredGrids, std::stop_token stop);

} // namespace vx::FurnitureStage
