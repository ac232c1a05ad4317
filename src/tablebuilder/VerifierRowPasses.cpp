/*
 * Holds row helpers of the verifier. The month order is decided by dateOrderVote, the working copy
 * is the table as passed, and the other helpers answer with empty results.
 */
#include "tablebuilder/VerifierRowPasses.h"

#include "tablebuilder/DateOrder.h"

namespace vx::StatementVerifier {

ExtractedTable workingCopy(const ExtractedTable& table,
                           const std::optional<StatementExtractor::StatementLayout>&) {
    // Returned by value, so the caller holds a table object of its own.
    return table;
}

std::unordered_map<Uuid, WorkingTable> workingTables(const std::vector<ExtractedTable>&) {
    return {};
}

std::vector<double> amountsPrintedInRow(const std::vector<Cell>&, bool) {
    return {};
}

std::vector<int> findMisalignedRows(const std::vector<StatementTransaction>&,
                                    const std::vector<ExtractedTable>&, bool,
                                    const std::optional<StatementDate::Period>&) {
    return {};
}

std::optional<bool> inferMonthFirst(const std::vector<std::string>& texts, int minimumVotes) {
    return dateOrderVote(texts, minimumVotes);
}

} // namespace vx::StatementVerifier
