/*
 * Answers false, whatever summary and tables it is given.
 */
#include "tablebuilder/AsPrintedCheck.h"

namespace vx::StatementVerifier {

bool readsAsPrinted(const StatementSummary&, const std::vector<ExtractedTable>&) {
    return false;
}

} // namespace vx::StatementVerifier
