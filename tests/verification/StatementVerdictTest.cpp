/*
 * Exercises decideVerdict, which turns what the statement checks found into one verdict with its
 * reasons and marked rows. The helpers build the summary and the CheckedState separately: chain
 * counts, row flags and earlier reasons are set by hand in the state, so a fault can be staged
 * without changing a balance in the transactions. Printed totals, the rules and the
 * ConfirmationChecks callbacks are the remaining inputs, and the tests vary them one at a time to
 * show what moves a statement between safe, checkRows, asPrinted and review.
 */
#include "verification/StatementVerdict.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vx {
namespace {

using Flag = StatementVerification::Flag;
using RowFlag = StatementVerification::RowFlag;
using StatementVerifier::CheckedState;
using StatementVerifier::ConfirmationChecks;
using StatementVerifier::decideVerdict;

// Rows are numbered from 1 and lie on page 1, which is why the expected RowFlags below carry page
// 1 beside a zero-based index. Opening and closing balance and `reconciles` keep their defaults; a
// test that depends on them sets them itself.
StatementSummary summaryOf(int count) {
    StatementSummary summary;
    for (int i = 0; i < count; ++i) {
        summary.transactions.push_back(
            makeStatementTransaction({.date = "0" + std::to_string(i + 1) + " Mar",
                                      .description = "Payment",
                                      .amount = 1.0,
                                      .balance = double(i),
                                      .row = i + 1,
                                      .page = 1}));
    }
    return summary;
}

// A chain that checks every link between neighbouring rows, with no opening
// balance and nothing flagged.
CheckedState completeChain(int count) {
    // A chain of `count` rows has `count - 1` links, so 3 rows give 2 of 2. `firstRowChecked`
    // keeps its default here, and a test that wants a safe verdict under all rules has to set it.
    CheckedState state;
    state.chainChecked = count - 1;
    state.chainConsistent = count - 1;
    state.everyTableHasDateColumn = true;
    return state;
}

// A default-constructed VerifierRules has the rules switched on, so tests relax a copy of it field
// by field.
VerifierRules allRulesOn() {
    return VerifierRules{};
}

TEST(Verdict, CompleteChainWithoutOpeningBalanceAsksForTheFirstRow) {
    const auto summary = summaryOf(3);
    // The third argument holds the printed totals; none are given here. A ConfirmationChecks
    // without callbacks raises no doubts, so the missing opening balance is the single item to
    // confirm.
    const auto result =
        decideVerdict(completeChain(3), summary, std::nullopt, allRulesOn(), ConfirmationChecks{});
    EXPECT_EQ(result.verdict, ImportVerdict::checkRows);
    EXPECT_FALSE(result.verified);
    ASSERT_FALSE(result.reasons.empty());
    EXPECT_EQ(result.reasons.front(), "the balance chain checks; confirm before import: no opening "
                                      "balance checks the first transaction");
    // The page is taken from the transaction, while the index counts transactions from 0.
    EXPECT_EQ(result.rows, (std::vector<RowFlag>{{0, 1, {Flag::firstRowUnchecked}}}));
    EXPECT_EQ(result.chainChecked, 2);
    EXPECT_EQ(result.transactions, 3);

    // With direction 2 the statement runs from the newest row to the oldest, so the row no link or
    // opening balance checks is the last one: index 2 of 3.
    CheckedState newestFirst = completeChain(3);
    newestFirst.direction = 2;
    EXPECT_EQ(decideVerdict(newestFirst, summary, std::nullopt, allRulesOn(), {}).rows,
              (std::vector<RowFlag>{{2, 1, {Flag::firstRowUnchecked}}}));

    // Switching the rule off removes the row's mark as well as the doubt, so nothing is left for
    // the reader to confirm.
    VerifierRules rules;
    rules.firstRowNeedsOpening = false;
    const auto relaxed = decideVerdict(completeChain(3), summary, std::nullopt, rules, {});
    EXPECT_EQ(relaxed.verdict, ImportVerdict::safe);
    EXPECT_TRUE(relaxed.verified);
    EXPECT_TRUE(relaxed.rows.empty());

    // The other way to safe: the rule stays on, but the opening balance has checked the first row.
    CheckedState opened = completeChain(3);
    opened.firstRowChecked = true;
    EXPECT_EQ(decideVerdict(opened, summary, std::nullopt, allRulesOn(), {}).verdict,
              ImportVerdict::safe);
}

TEST(Verdict, GenuineRepairsAndDayGroupsNeedConfirmation) {
    auto summary = summaryOf(5);
    // Two of the three repairs count. "1O5.00" holds a letter O and "7,5" was taken as 75, so
    // their values came from the chain; "12.30" already reads as 12.3 and row 3 stays unmarked.
    summary.repairs = {
        {1, 2, "1O5.00", 105.0, true}, {3, 2, "12.30", 12.3, false}, {4, 2, "7,5", 75.0, false}};
    CheckedState state = completeChain(5);
    state.firstRowChecked = true;
    // Row 2 was proved only together with its neighbours, so it is counted apart from the repairs
    // and gets a flag of its own.
    state.groupRows = {2};
    const auto result = decideVerdict(state, summary, std::nullopt, allRulesOn(), {});
    EXPECT_EQ(result.verdict, ImportVerdict::checkRows);
    EXPECT_EQ(result.reasons.front(),
              "the balance chain checks; confirm before import: 2 values repaired by the balance "
              "chain; 1 row checked only as a day's total");
    // Marks from repairs and day groups are merged into one list ordered by row index: 1, 2, 4.
    EXPECT_EQ(result.rows, (std::vector<RowFlag>{{1, 1, {Flag::repairedByChain}},
                                                 {2, 1, {Flag::checkedAsGroup}},
                                                 {4, 1, {Flag::repairedByChain}}}));

    VerifierRules rules;
    // This one rule governs both doubts: `groupRows` still holds row 2, yet the verdict becomes
    // safe.
    rules.repairsAreNotSafe = false;
    EXPECT_EQ(decideVerdict(state, summary, std::nullopt, rules, {}).verdict, ImportVerdict::safe);

    summary.repairs = {{3, 2, "12.30", 12.3, false}};
    state.groupRows.clear();
    EXPECT_EQ(decideVerdict(state, summary, std::nullopt, allRulesOn(), {}).verdict,
              ImportVerdict::safe)
        << "a repair whose printed text already reads as the value needs no confirmation";
}

TEST(Verdict, MarksOnOneRowMergeOnceAndSkipRowsBeyondTheStatement) {
    auto summary = summaryOf(3);
    // Two repairs fall on row 1 and one on row 9 of a three-row statement. The reason counts all
    // 3, but row 9 has no transaction to mark and row 1 gets its flag once.
    summary.repairs = {{1, 2, "x", 5.0, false}, {1, 3, "y", 6.0, true}, {9, 2, "z", 1.0, false}};
    CheckedState state = completeChain(3);
    state.firstRowChecked = true;
    // A flag already on the row has to survive the merge. Flags within a row are sorted by their
    // raw text, so repairedByChain comes before yearFromPeriod.
    state.rows = {{1, 1, {Flag::yearFromPeriod}}};
    const auto result = decideVerdict(state, summary, std::nullopt, allRulesOn(), {});
    EXPECT_EQ(result.reasons.front(),
              "the balance chain checks; confirm before import: 3 values repaired by the balance "
              "chain");
    EXPECT_EQ(result.rows,
              (std::vector<RowFlag>{{1, 1, {Flag::repairedByChain, Flag::yearFromPeriod}}}));
}

TEST(Verdict, DateAndAlignmentItemsInOrderWithoutMarkingADateTwice) {
    const auto summary = summaryOf(4);
    CheckedState state = completeChain(4);
    state.firstRowChecked = true;
    ConfirmationChecks checks;
    // The callbacks return zero-based transaction indexes. Row 1 is reported here and again by the
    // next callback.
    checks.misreadableOCRDates = [] { return std::vector<int>{1}; };
    // Row 1 is already counted as an OCR date, so only row 2 adds to the carried dates: the reason
    // says 1, not 2, and row 1 keeps a single dateUnproven flag.
    checks.unprovenFilledDates = [] { return std::vector<int>{1, 2}; };
    // The indexes come unsorted; the result must still list row 0 before row 3.
    checks.misalignedRows = [] { return std::vector<int>{3, 0}; };
    const auto result = decideVerdict(state, summary, std::nullopt, allRulesOn(), checks);
    EXPECT_EQ(result.reasons.front(),
              "the balance chain checks; confirm before import: 1 date read by OCR that a "
              "one-digit misread could have changed; 1 date carried from the row above (no date "
              "read on the row); 2 rows whose date or description is not printed on the same line "
              "as the amounts");
    EXPECT_EQ(result.rows, (std::vector<RowFlag>{{0, 1, {Flag::rowMisaligned}},
                                                 {1, 1, {Flag::dateUnproven}},
                                                 {2, 1, {Flag::dateUnproven}},
                                                 {3, 1, {Flag::rowMisaligned}}}));

    // The callbacks still return the same rows. With their three rules off the findings neither
    // mark a row nor hold the verdict back.
    VerifierRules rules;
    rules.ocrDatesNeedProof = false;
    rules.filledDatesUnproven = false;
    rules.rowAlignment = false;
    EXPECT_EQ(decideVerdict(state, summary, std::nullopt, rules, checks).verdict,
              ImportVerdict::safe);
}

// The doubts about a row's date and line that the verdict's rules raise, each
// under the rules as the process's switches set them: with a rule switched
// off (VX_RULES_OFF) its row is taken as proved.
struct DoubtCase {
    // Becomes the suffix of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    std::string name;
    ConfirmationChecks checks;
    // The one mark expected; a second flag or a second row fails the case.
    RowFlag row;
};

class VerdictRuleChecks : public ::testing::TestWithParam<DoubtCase> {};

// Takes the rules from currentVerifierRules() instead of allRulesOn(), so switching a rule off for
// the process makes the matching case fail. That ties each switch to a visible effect.
TEST_P(VerdictRuleChecks, MarkTheRowTheirRuleDoubts) {
    CheckedState state = completeChain(4);
    state.firstRowChecked = true;
    const auto result =
        decideVerdict(state, summaryOf(4), std::nullopt, currentVerifierRules(), GetParam().checks);
    EXPECT_EQ(result.verdict, ImportVerdict::checkRows);
    EXPECT_EQ(result.rows, std::vector<RowFlag>{GetParam().row});
}

// Each case fills its callbacks in a lambda that is called on the spot, because one field is
// assigned after construction. Exactly one callback is set per case, so the expected flag can come
// from that rule alone.
const DoubtCase kDoubtCases[] = {
    {"DateReadByRecognition",
     [] {
         ConfirmationChecks checks;
         checks.misreadableOCRDates = [] { return std::vector<int>{1}; };
         return checks;
     }(),
     {1, 1, {Flag::dateUnproven}}},
    {"DateCarriedFromTheRowAbove",
     [] {
         ConfirmationChecks checks;
         checks.unprovenFilledDates = [] { return std::vector<int>{2}; };
         return checks;
     }(),
     {2, 1, {Flag::dateUnproven}}},
    {"DateOrDescriptionOffTheAmountsLine",
     [] {
         ConfirmationChecks checks;
         checks.misalignedRows = [] { return std::vector<int>{3}; };
         return checks;
     }(),
     {3, 1, {Flag::rowMisaligned}}},
};

INSTANTIATE_TEST_SUITE_P(Rules, VerdictRuleChecks, ::testing::ValuesIn(kDoubtCases),
                         [](const auto& info) { return info.param.name; });

// A default CheckedState has no links checked, so the verdict here rests on `printedTotalsMatched`
// and not on a chain.
TEST(Verdict, PrintedTotalsSettleAStatementWithoutBalances) {
    const auto summary = summaryOf(4);
    CheckedState state;
    state.printedTotalsMatched = true;
    state.everyTableHasDateColumn = true;
    for (int i = 0; i < 4; ++i)
        state.rows.push_back({i, 1, {Flag::missingBalance}});
    state.reasons = {"4 rows flagged"};
    // An account start describes a restart of the balance chain. Settled by totals, the statement
    // has no chain to restart, and the result drops the entry.
    state.accountStarts = {2};

    // With this rule off, matching totals are enough for safe although all four rows carry
    // missingBalance.
    VerifierRules rules;
    rules.repairsAreNotSafe = false;
    const auto safe = decideVerdict(state, summary, std::nullopt, rules, {});
    EXPECT_EQ(safe.verdict, ImportVerdict::safe);
    EXPECT_TRUE(safe.verified);
    EXPECT_TRUE(safe.accountStarts.empty());
    EXPECT_EQ(safe.chainChecked, 0);

    // With the rule on the same state falls to checkRows. The new reason goes in front and the
    // reason already in the state is kept behind it.
    const auto strict = decideVerdict(state, summary, std::nullopt, allRulesOn(), {});
    EXPECT_EQ(strict.verdict, ImportVerdict::checkRows);
    EXPECT_EQ(strict.reasons, (std::vector<std::string>{"the printed totals check the amounts "
                                                        "only as a whole: confirm the rows before "
                                                        "import",
                                                        "4 rows flagged"}));

    // Matching totals excuse a missing balance but say nothing about a date, so one missingDate
    // flag brings the statement down to review even under the relaxed rule.
    state.rows[1].flags.push_back(Flag::missingDate);
    EXPECT_EQ(decideVerdict(state, summary, std::nullopt, rules, {}).verdict,
              ImportVerdict::review);
}

// Flags one row per failed link, starting at index 1: 8 of 10 gives breaks on rows 1 and 2. The
// statement flag and the reason are added as well, so the state agrees with itself.
CheckedState brokenLinks(int consistent, int checked) {
    CheckedState state;
    state.chainChecked = checked;
    state.chainConsistent = consistent;
    for (int i = 0; i < checked - consistent; ++i)
        state.rows.push_back({i + 1, 1, {Flag::balanceBreak}});
    state.statementFlags = {Flag::notReconciled};
    state.reasons = {"Σ amounts ≠ closing − opening"};
    return state;
}

TEST(Verdict, TextLayerStatementThatDoesNotAddUpIsCopiedAsPrinted) {
    // Eleven rows have ten neighbouring links, matching the `checked` count passed to brokenLinks.
    auto summary = summaryOf(11);
    summary.reconciles = false;
    ConfirmationChecks textLayer;
    textLayer.readsAsPrinted = [] { return true; };
    const auto result =
        decideVerdict(brokenLinks(8, 10), summary, std::nullopt, allRulesOn(), textLayer);
    EXPECT_EQ(result.verdict, ImportVerdict::asPrinted);
    EXPECT_FALSE(result.verified);
    EXPECT_EQ(result.reasons.front(),
              "copied as printed from the PDF text (no OCR, no repair): the statement itself does "
              "not balance (8 of 10 balance links check)");
    // The asPrinted reason is put before the reason the state brought along and does not replace
    // it.
    EXPECT_EQ(result.reasons.size(), 2u);

    // Text read as printed is not enough when too few links hold: 8 of 10 is accepted and 6 of 10
    // is not.
    EXPECT_EQ(
        decideVerdict(brokenLinks(6, 10), summary, std::nullopt, allRulesOn(), textLayer).verdict,
        ImportVerdict::review);
    // The same 8 of 10 links without the printed text behind them: the breaks may come from the
    // reading, so the statement needs review.
    ConfirmationChecks ocr;
    ocr.readsAsPrinted = [] { return false; };
    EXPECT_EQ(decideVerdict(brokenLinks(8, 10), summary, std::nullopt, allRulesOn(), ocr).verdict,
              ImportVerdict::review);
}

TEST(Verdict, UnusedLinesAreLetPassOnlyByAReconcilingCompleteChain) {
    auto summary = summaryOf(4);
    summary.reconciles = true;
    summary.closingBalance = 10;
    CheckedState state = completeChain(4);
    state.firstRowChecked = true;
    // Two stray lines are tolerated without a flag here because the chain is complete, the amounts
    // reconcile and there is a closing balance. The steps below take these supports away one by
    // one.
    state.unusedLineCount = 2;
    const auto passed = decideVerdict(state, summary, std::nullopt, allRulesOn(), {});
    EXPECT_EQ(passed.verdict, ImportVerdict::safe);
    EXPECT_TRUE(passed.statementFlags.empty());

    // The chain counts still say 3 of 3; the flagged row alone is enough to have the stray lines
    // reported.
    state.rows = {{2, 1, {Flag::balanceBreak}}};
    const auto flagged = decideVerdict(state, summary, std::nullopt, allRulesOn(), {});
    EXPECT_EQ(flagged.statementFlags, std::vector<Flag>{Flag::unusedTransactionLine});
    EXPECT_EQ(flagged.reasons.back(), "2 text lines outside the transaction tables read like a "
                                      "transaction: a row may be missing");
    EXPECT_EQ(flagged.verdict, ImportVerdict::review);

    state = completeChain(4);
    state.firstRowChecked = true;
    state.unusedLineCount = 1;
    // Without a closing balance nothing shows that the rows reach the statement's end, so even one
    // stray line blocks safe.
    summary.closingBalance.reset();
    const auto one = decideVerdict(state, summary, std::nullopt, allRulesOn(), {});
    EXPECT_EQ(one.reasons.back(), "1 text line outside the transaction tables reads like a "
                                  "transaction: a row may be missing");
    EXPECT_NE(one.verdict, ImportVerdict::safe);
    // A closing balance among the printed totals, the second field, takes the place of the
    // summary's missing one, and the line is let pass again.
    EXPECT_EQ(decideVerdict(state, summary,
                            PrintedTotals{std::nullopt, 5.0, std::nullopt, std::nullopt},
                            allRulesOn(), {})
                  .verdict,
              ImportVerdict::safe);
}

TEST(Verdict, LowConfidenceRoleAloneDoesNotOutweighABrokenChain) {
    const auto summary = summaryOf(4);
    CheckedState state = completeChain(4);
    state.firstRowChecked = true;
    // Doubt about a column's role does not count against a chain that checks throughout.
    state.statementFlags = {Flag::lowConfidenceRole};
    EXPECT_EQ(decideVerdict(state, summary, std::nullopt, allRulesOn(), {}).verdict,
              ImportVerdict::safe);
    // Now 2 of 3 links hold. The text layer does not lift this to asPrinted, and the result is
    // review.
    state.chainConsistent -= 1;
    state.rows = {{1, 1, {Flag::balanceBreak}}};
    ConfirmationChecks textLayer;
    textLayer.readsAsPrinted = [] { return true; };
    EXPECT_EQ(decideVerdict(state, summary, std::nullopt, allRulesOn(), textLayer).verdict,
              ImportVerdict::review);
}

// Whatever else the checks found and whichever rules are off, a statement whose
// chain or amounts do not add up is never called safe.
TEST(Verdict, AStatementThatDoesNotAddUpIsNeverSafe) {
    // `faultCount` is no fault but the bound of the loop below; a new fault goes before it and
    // needs its own case in the switch and a higher expected count at the end.
    enum Fault { brokenLink, breakFlag, notReconciledFlag, summaryDoesNotReconcile, faultCount };
    int checkedCases = 0;
    for (int fault = 0; fault < faultCount; ++fault) {
        // Each of the seven low bits switches one setting, giving 128 variants. Variant 37 (1 + 4
        // + 32) reconciles, has matching printed totals and needs an opening for the first row;
        // its other four bits are clear, so endOfDay is legacy.
        for (unsigned variant = 0; variant < (1u << 7); ++variant) {
            auto summary = summaryOf(5);
            summary.closingBalance = 100;
            summary.reconciles = (variant & 1u) ? std::optional<bool>(true) : std::nullopt;
            CheckedState state = completeChain(5);
            state.firstRowChecked = (variant & 2u) != 0;
            state.printedTotalsMatched = (variant & 4u) != 0;
            state.unusedLineCount = (variant & 8u) ? 1 : 0;
            VerifierRules rules;
            rules.repairsAreNotSafe = (variant & 16u) != 0;
            rules.firstRowNeedsOpening = (variant & 32u) != 0;
            rules.endOfDay =
                (variant & 64u) ? VerifierRules::EndOfDay::off : VerifierRules::EndOfDay::legacy;
            // The fault is applied after the variant's settings, because it must win over them:
            // summaryDoesNotReconcile overwrites the `reconciles` value that bit 1 may have set to
            // true.
            switch (fault) {
            case brokenLink:
                // One link fails while no row is flagged, so the count alone must keep the verdict
                // from safe.
                state.chainConsistent -= 1;
                break;
            case breakFlag:
                state.rows = {{3, 1, {Flag::balanceBreak}}};
                break;
            case notReconciledFlag:
                state.statementFlags = {Flag::notReconciled};
                break;
            case summaryDoesNotReconcile:
                summary.reconciles = false;
                break;
            default:
                break;
            }
            ConfirmationChecks checks;
            // Text that reads as printed leaves asPrinted open as a result, so the test checks for
            // "not safe" and not for one particular verdict.
            checks.readsAsPrinted = [] { return true; };
            const auto result = decideVerdict(state, summary, std::nullopt, rules, checks);
            EXPECT_NE(result.verdict, ImportVerdict::safe)
                << "fault " << fault << " variant " << variant;
            EXPECT_FALSE(result.verified);
            ++checkedCases;
        }
    }
    // Proves that both loops ran in full; without it an empty loop would pass unnoticed.
    EXPECT_EQ(checkedCases, 4 * 128);
}

} // namespace
} // namespace vx
