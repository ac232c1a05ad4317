#pragma once

// The last stage of the statement check: from what the chain, date and period
// checks found, the import verdict, its leading reason and the rows a user must
// confirm before import.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "statement/PrintedTotals.h"
#include "statement/StatementTransaction.h"
#include "verification/StatementVerification.h"

namespace vx::StatementVerifier {

// What the checks before the verdict leave behind.
struct CheckedState {
    std::vector<StatementVerification::RowFlag> rows; // flagged rows, ascending by index
    int chainChecked = 0;
    int chainConsistent = 0;
    std::vector<int> accountStarts; // ascending
    std::vector<Flag> statementFlags;
    std::vector<std::string> reasons;
    bool firstRowChecked = false;
    std::vector<int> groupRows; // rows checked only as part of a day's total, ascending
    int direction = 0;          // the chain's step rule: 0 and 1 oldest first, 2 and 3 newest first
    bool printedTotalsMatched = false;
    bool everyTableHasDateColumn = false;
    int unusedLineCount = 0;
};

// The rows and tests the confirmation items need from other checks. They are
// asked only when the chain is complete, and each only while its rule is on.
struct ConfirmationChecks {
    // Dates that a one-digit OCR misread could have changed.
    std::function<std::vector<int>()> misreadableOCRDates;
    // Dates carried from the row above without proof.
    std::function<std::vector<int>()> unprovenFilledDates;
    // Rows whose date or description stands on another line than its amounts.
    std::function<std::vector<int>()> misalignedRows;
    // The statement is the PDF's own text, untouched by OCR or repairs.
    std::function<bool()> readsAsPrinted;
};

// Decides the verdict and completes the verification. A statement whose chain
// does not hold, or whose amounts do not reconcile, is never safe.
StatementVerification decideVerdict(CheckedState state, const StatementSummary& summary,
                                    const std::optional<PrintedTotals>& totals,
                                    const VerifierRules& rules, const ConfirmationChecks& checks);

} // namespace vx::StatementVerifier
