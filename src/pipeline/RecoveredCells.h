#pragma once

// An alternative reading of a scanned document does not re-read the cells the
// default reading already recovered from the page image: where one of its
// tables reads like a default table, it takes the recovered cells over.

#include <stop_token>
#include <vector>

#include "core/Document.h"
#include "core/Table.h"
#include "pipeline/ExtractionPipeline.h"

namespace vx::RecoveredCells {

// Fills the cells of `table` that are empty in it and in `pre` but hold text in
// `post` with post's cell (text and fragments). Cells beyond pre's or post's
// rows and columns stay as they are. The caller has matched the tables.
void takeOverCells(ExtractedTable& table, const ExtractedTable& pre, const ExtractedTable& post);

// For an alternative reading that shares work with the default reading while
// the Rule::selectiveCellRecovery is on: waits for the default tables of
// every OCR page in order and takes over their recovered cells into each
// gridded table that matches one of them with equal column counts. Does
// nothing otherwise. Throws vx::Cancelled when `stop` is set before a wait.
void takeOverRecoveredCells(const ExtractionPipeline& pipeline, std::vector<Page>& pages,
                            std::stop_token stop);

} // namespace vx::RecoveredCells
