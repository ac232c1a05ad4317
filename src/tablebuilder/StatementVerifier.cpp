/*
 * Fills a verification with the number of transactions in the summary and the verdict review. The
 * other arguments have no influence on the result.
 */
#include "tablebuilder/StatementVerifier.h"

namespace vx::StatementVerifier {

StatementVerification
verifyStatement(const StatementSummary& summary, const std::vector<ExtractedTable>& /*tables*/,
                bool /*monthFirst*/, const std::optional<PrintedTotals>& /*totals*/,
                const std::unordered_set<Uuid>& /*accountStartTables*/, int /*unusedLineCount*/,
                const std::optional<StatementDate::Period>& /*period*/, bool /*cardConvention*/,
                const VerifierRules& /*rules*/) {
    StatementVerification verification;
    verification.transactions = static_cast<int>(summary.transactions.size());
    // The verdict is set here for every summary, an empty one included.
    verification.verdict = ImportVerdict::review;
    return verification;
}

} // namespace vx::StatementVerifier
