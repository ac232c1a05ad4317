/*
 * Turns the outcome of the statement checks into one import verdict with its flags and reasons.
 * Printed totals are tried first and, if they settle the statement, end the decision early.
 * Otherwise the balance chain decides: a complete chain gives safe, or checkRows once a rule finds
 * something to confirm, and a broken one gives asPrinted or review. The checked state is taken by
 * value, gains flags and reasons along the way, and is moved into the result at the end, so the
 * order of the steps matters.
 */
#include "verification/StatementVerdict.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "verification/VerifierChecks.h"
#include "verification/VerifierRowFlags.h"

namespace vx::StatementVerifier {

namespace {

// Builds the counted phrases used in reasons, such as "1 row..." or "3 rows...". It only appends
// an "s", so the noun must form its plural that way, and rest must bring its own leading space.
std::string plural(std::size_t count, std::string_view noun, std::string_view rest) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s") +
           std::string(rest);
}

bool hasFlag(const std::vector<Flag>& flags, Flag flag) {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// The chain is complete when each step between neighbouring transactions is either a checked link
// or an account start, and no checked link failed. With 10 transactions there are 9 steps: 8
// checked links and 1 account start are enough, 7 and 1 are not. A single row flagged beyond what
// rowsFlaggedBeyond tolerates also breaks it.
bool chainComplete(const CheckedState& state, int transactionCount) {
    return transactionCount >= fewestCheckedRows && rowsFlaggedBeyond(state.rows).empty() &&
           state.chainChecked + static_cast<int>(state.accountStarts.size()) >=
               transactionCount - 1 &&
           state.chainChecked == state.chainConsistent;
}

bool settledByPrintedTotals(const CheckedState& state) {
    // The totals stand in for a running balance; balance links that were
    // checked and failed still count against the statement.
    return state.printedTotalsMatched && state.everyTableHasDateColumn &&
           state.chainChecked == state.chainConsistent &&
           std::all_of(state.rows.begin(), state.rows.end(),
                       [](const RowFlag& row) {
                           // A row without flags passes; one flag that allowsTotalsCheck refuses,
                           // on any row, rules out the totals for the whole statement.
                           return std::all_of(row.flags.begin(), row.flags.end(),
                                              allowsTotalsCheck);
                       }) &&
           !hasFlag(state.statementFlags, Flag::notReconciled) &&
           !hasFlag(state.statementFlags, Flag::tooFewRows);
}

// Leftover lines that look like transactions are harmless only if a missing row would have shown
// up in the sums. That takes a reconciliation known to have succeeded (an unknown one is not
// enough), a complete chain, a single account, and a closing balance from the summary or the
// printed totals.
bool unusedLinesExplained(const CheckedState& state, const StatementSummary& summary,
                          const std::optional<PrintedTotals>& totals, bool complete) {
    if (summary.reconciles != true || !complete || !state.accountStarts.empty())
        return false;
    return summary.closingBalance.has_value() || (totals && totals->closing);
}

// Calling an empty std::function throws, so a check the caller did not supply counts as finding no
// rows.
std::vector<int> rowsOrNone(const std::function<std::vector<int>()>& rows) {
    return rows ? rows() : std::vector<int>();
}

// A statement whose only flags are on printed text reads as printed when at
// least this many of its chain's links hold, and this share of those checked.
// Reasons for the values not recorded.
constexpr int fewestAsPrintedLinks = 2;
constexpr double asPrintedLinkShare = 0.7;

} // namespace

StatementVerification decideVerdict(CheckedState state, const StatementSummary& summary,
                                    const std::optional<PrintedTotals>& totals,
                                    const VerifierRules& rules, const ConfirmationChecks& checks) {
    const auto& transactions = summary.transactions;
    const int count = static_cast<int>(transactions.size());
    StatementVerification result;
    result.transactions = count;

    // An unknown reconciliation is accepted here; only one that failed sends the statement on to
    // the chain. This path returns early, so the link counts and account starts are not copied
    // into the result.
    if (settledByPrintedTotals(state) && summary.reconciles != false) {
        result.rows = std::move(state.rows);
        result.statementFlags = std::move(state.statementFlags);
        result.reasons = std::move(state.reasons);
        // Totals cannot tell which row is wrong: two errors of +5 and -5 cancel out. Under this
        // rule the verdict therefore stops at checkRows, with the reason put ahead of the others.
        if (rules.repairsAreNotSafe) {
            result.reasons.insert(result.reasons.begin(),
                                  "the printed totals check the amounts only as a whole: confirm "
                                  "the rows before import");
            result.verdict = ImportVerdict::checkRows;
        } else {
            result.verified = true;
            result.verdict = ImportVerdict::safe;
        }
        return result;
    }

    // Must be computed before the state is moved from. The flag added just below is not one the
    // verified test tolerates, so unexplained lines alone keep a complete chain from safe.
    const bool complete = chainComplete(state, count);
    if (state.unusedLineCount >= 1 && !unusedLinesExplained(state, summary, totals, complete)) {
        const auto lines = static_cast<std::size_t>(state.unusedLineCount);
        state.statementFlags.push_back(Flag::unusedTransactionLine);
        // The verb takes the opposite ending to the noun: "1 text line ... reads like", "2 text
        // lines ... read like".
        state.reasons.push_back(plural(lines, "text line", " outside the transaction tables read") +
                                (lines == 1 ? "s" : "") +
                                " like a transaction: a row may be missing");
    }

    // A reconciliation that failed keeps the statement from safe even if the
    // flag that says so went missing on the way here.
    bool verified = complete && summary.reconciles != false &&
                    std::all_of(state.statementFlags.begin(), state.statementFlags.end(),
                                [](Flag flag) { return flag == Flag::lowConfidenceRole; });

    std::vector<std::string> confirmations;
    std::vector<FlagEntry> marks;
    // Keeps each confirmation text together with the row marks behind it. An empty row list adds
    // neither, so callers may pass a text built from a count of 0.
    auto confirm = [&](const std::vector<int>& rows, Flag flag, std::string text) {
        if (rows.empty())
            return;
        confirmations.push_back(std::move(text));
        const auto entries = flagEntries(rows, flag);
        marks.insert(marks.end(), entries.begin(), entries.end());
    };
    if (verified) {
        if (rules.repairsAreNotSafe) {
            const auto repairs = unconfirmedRepairs(summary.repairs);
            std::vector<int> repairRows;
            for (const ChainRepair& repair : repairs)
                repairRows.push_back(repair.index);
            confirm(repairRows, Flag::repairedByChain,
                    plural(repairs.size(), "value", " repaired by the balance chain"));
            confirm(state.groupRows, Flag::checkedAsGroup,
                    plural(state.groupRows.size(), "row", " checked only as a day's total"));
        }
        // Links compare neighbours, so the first transaction needs an opening balance to be
        // checked. When direction is 2 or more the row marked is the last in the list: index 11 of
        // 12 transactions, instead of 0.
        if (rules.firstRowNeedsOpening && !state.firstRowChecked && state.accountStarts.empty())
            confirm({state.direction >= 2 ? count - 1 : 0}, Flag::firstRowUnchecked,
                    "no opening balance checks the first transaction");
        if (rules.ocrDatesNeedProof) {
            const auto rows = rowsOrNone(checks.misreadableOCRDates);
            confirm(rows, Flag::dateUnproven,
                    plural(rows.size(), "date",
                           " read by OCR that a one-digit misread could have changed"));
        }
        // Has to follow the OCR check, because rows it already marked dateUnproven are skipped and
        // not counted twice. If OCR marked rows 3 and 7 and the filled dates are 7 and 9, only row
        // 9 is reported here.
        if (rules.filledDatesUnproven) {
            std::vector<int> rows;
            for (const int row : rowsOrNone(checks.unprovenFilledDates)) {
                if (std::find(marks.begin(), marks.end(), FlagEntry{row, Flag::dateUnproven}) ==
                    marks.end())
                    rows.push_back(row);
            }
            confirm(rows, Flag::dateUnproven,
                    plural(rows.size(), "date",
                           " carried from the row above (no date read on the row)"));
        }
        if (rules.rowAlignment) {
            const auto rows = rowsOrNone(checks.misalignedRows);
            confirm(rows, Flag::rowMisaligned,
                    plural(rows.size(), "row",
                           " whose date or description is not printed on the same line as the "
                           "amounts"));
        }
    }

    if (verified && confirmations.empty()) {
        result.verdict = ImportVerdict::safe;
    } else if (verified) {
        // The chain holds, yet open confirmations withdraw verified. Their texts are joined with
        // "; " into one leading reason, and the marks are merged into the rows so that each doubt
        // can be found.
        verified = false;
        result.verdict = ImportVerdict::checkRows;
        std::string leading = "the balance chain checks; confirm before import: ";
        for (std::size_t i = 0; i < confirmations.size(); ++i)
            leading += (i == 0 ? "" : "; ") + confirmations[i];
        state.reasons.insert(state.reasons.begin(), std::move(leading));
        mergeFlagEntries(state.rows, marks, transactions);
    } else {
        // Flags on the statement count too, including one added above for unused lines. Having no
        // flags at all also passes.
        const bool onlyPrintedFlags =
            std::all_of(state.rows.begin(), state.rows.end(),
                        [](const RowFlag& row) {
                            return std::all_of(row.flags.begin(), row.flags.end(),
                                               isPrintedTextFlag);
                        }) &&
            std::all_of(state.statementFlags.begin(), state.statementFlags.end(),
                        isPrintedTextFlag);
        // Both limits must be met: 3 of 4 links pass (0.7 * 4 = 2.8), 2 of 3 do not (2.1), and
        // with no links checked the minimum of 2 fails.
        const bool enoughLinksHold =
            state.chainConsistent >= fewestAsPrintedLinks &&
            state.chainConsistent >= asPrintedLinkShare * state.chainChecked;
        // The callback runs last, only once the flags and links allow it; without a callback the
        // verdict is review.
        if (onlyPrintedFlags && enoughLinksHold && checks.readsAsPrinted &&
            checks.readsAsPrinted()) {
            result.verdict = ImportVerdict::asPrinted;
            // Picks the wording only, not the verdict: one failed link or a notReconciled flag
            // makes the reason say that the statement itself does not balance.
            const bool balances = state.chainConsistent == state.chainChecked &&
                                  !hasFlag(state.statementFlags, Flag::notReconciled);
            state.reasons.insert(state.reasons.begin(),
                                 std::string("copied as printed from the PDF text (no OCR, no "
                                             "repair): ") +
                                     (balances ? "the flagged rows are how the statement prints"
                                               : "the statement itself does not balance") +
                                     " (" + std::to_string(state.chainConsistent) + " of " +
                                     std::to_string(state.chainChecked) + " balance links check)");
        } else {
            result.verdict = ImportVerdict::review;
        }
    }

    // On this path verified is true only together with safe; checkRows, asPrinted and review all
    // leave it false.
    result.verified = verified;
    result.chainChecked = state.chainChecked;
    result.chainConsistent = state.chainConsistent;
    result.rows = std::move(state.rows);
    result.statementFlags = std::move(state.statementFlags);
    result.reasons = std::move(state.reasons);
    result.accountStarts = std::move(state.accountStarts);
    return result;
}

} // namespace vx::StatementVerifier
