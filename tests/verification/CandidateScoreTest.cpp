/*
 * Pins the rules by which competing readings of one statement are scored, ranked and chosen.
 * Hand-built summaries and verification results go into the scoring functions, so no document is
 * read and every expected number can be worked out from the case itself. A score carries what
 * checked out in a reading, the order on scores decides which reading is stronger, and the row
 * keys tell whether two equally strong readings really say the same. The choice at the end rests
 * on both: scores find the best readings, keys decide whether a tie among them matters.
 */
#include "verification/CandidateScore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

using namespace ScoredCandidates;
using Flag = StatementVerification::Flag;
using Keys = std::vector<std::string>;

// Only date, amount and balance vary; the description and page are fixed filler. Leaving out the
// balance gives a row with none, which is not the same as a balance of 0.
StatementTransaction scoredTransaction(std::optional<std::string> date, double amount,
                                       std::optional<double> balance = std::nullopt) {
    return makeStatementTransaction({.date = std::move(date),
                                     .description = "x",
                                     .amount = amount,
                                     .balance = balance,
                                     .page = 0});
}

// Every row gets the same date and no balance, so only the amounts and the reconciliation result
// can affect a score. An unset result means that reconciliation gave no answer, which is different
// from false.
StatementSummary summaryOfAmounts(const std::vector<double>& amounts,
                                  std::optional<bool> reconciles = std::nullopt) {
    StatementSummary summary;
    for (const double amount : amounts)
        summary.transactions.push_back(scoredTransaction("01/03/2024", amount));
    summary.reconciles = reconciles;
    return summary;
}

// The flagged count defaults to 0 because it takes no part in the order of scores.
CandidateScore score(int links, int totals, int repairs, int flagged = 0) {
    return CandidateScore{links, totals, repairs, flagged};
}

// ---- scoreReading --------------------------------------------------------

struct TotalsCase {
    std::string_view name;
    // The sign gives the direction: positive amounts add up to the credits, negative ones to the
    // debits.
    std::vector<double> amounts;
    std::optional<bool> reconciles;
    // Unset means that the figure was not printed and cannot earn a point. A printed 0.0 is a
    // figure like any other and can match.
    std::optional<double> credits;
    std::optional<double> debits;
    int totals;
};

// A reconciled summary, matching credits and matching debits earn one point each. In
// ReconcilesWithBothTotals, 100 + 50.25 = 150.25 in and 150 + 0.5 = 150.5 out, which with the
// reconciliation makes 3. Debits are compared by size, so -150 and 150 both match. The tolerance
// is strict: against a sum of 0, a printed 0.0049 counts and 0.005 does not.
const TotalsCase totalsCases[] = {
    {"NothingPrintedNothingReconciled", {10, -5}, std::nullopt, std::nullopt, std::nullopt, 0},
    {"FailedReconciliation", {10, -5}, false, std::nullopt, std::nullopt, 0},
    {"ReconcilesWithBothTotals", {100, 50.25, -150, -0.5}, true, 150.25, 150.5, 3},
    {"DebitsPrintedNegative", {100, -100, -50}, std::nullopt, std::nullopt, -150.0, 1},
    {"DebitsPrintedPositive", {100, -100, -50}, std::nullopt, std::nullopt, 150.0, 1},
    {"ZeroCreditsWithoutMoneyIn", {-20, 0}, std::nullopt, 0.0, std::nullopt, 1},
    {"ZeroAmountsCountInNeither", {0, -20}, std::nullopt, 0.0, 20.0, 2},
    {"CreditsJustInside", {-1}, std::nullopt, 0.0049, std::nullopt, 1},
    {"CreditsOffByExactlyTheTolerance", {-1}, std::nullopt, 0.005, std::nullopt, 0},
    {"DebitsOffByExactlyTheTolerance", {1}, std::nullopt, std::nullopt, -0.005, 0},
};

class ScoreReadingTotals : public ::testing::TestWithParam<TotalsCase> {};

// Runs each case through both ways of passing the printed totals, as two separate values and as
// one PrintedTotals, which must agree.
TEST_P(ScoreReadingTotals, CountsWhatChecksOut) {
    const auto& param = GetParam();
    const auto summary = summaryOfAmounts(param.amounts, param.reconciles);
    // Left at its defaults, since only the totals part of the score is read here.
    const StatementVerification verification;
    EXPECT_EQ(scoreReading(summary, verification, param.credits, param.debits).totals,
              param.totals);
    PrintedTotals printed;
    printed.credits = param.credits;
    printed.debits = param.debits;
    EXPECT_EQ(scoreReading(summary, verification, printed).totals, param.totals);
}

INSTANTIATE_TEST_SUITE_P(Totals, ScoreReadingTotals, ::testing::ValuesIn(totalsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The overload for a whole analysis must gather its numbers from three places: the summary, the
// verification and the printed totals.
TEST(ScoreReading, TakesLinksRepairsAndFlaggedRows) {
    StatementAnalysis analysis;
    analysis.summary = summaryOfAmounts({40, -10, -30}, true);
    analysis.summary.repairs = {ChainRepair{1, 2, "1O.00", 10.0, false},
                                ChainRepair{2, 2, "3O.00", 30.0, false}};
    // Checked and consistent links differ on purpose: the 3 expected below shows that only the
    // links that held are counted.
    analysis.verification.chainChecked = 4;
    analysis.verification.chainConsistent = 3;
    // The middle row is listed but carries no flag, so three entries give a flagged count of 2.
    analysis.verification.rows = {
        {0, 0, {Flag::balanceBreak}}, {1, 0, {}}, {2, 0, {Flag::missingDate}}};
    // Credits are 40 and debits 10 + 30 = 40, so both match and, with the reconciliation, give 3
    // totals.
    analysis.totals.credits = 40;
    analysis.totals.debits = 40;
    const CandidateScore result = scoreReading(analysis);
    EXPECT_EQ(result.links, 3);
    EXPECT_EQ(result.totals, 3);
    EXPECT_EQ(result.repairs, 2);
    EXPECT_EQ(result.flagged, 2);
    EXPECT_EQ(result.description(), "links 3 totals 3 repairs 2 flagged 2");
}

// ---- order ---------------------------------------------------------------

TEST(CandidateScoreOrder, ComparesTotalsThenNetLinksThenLinks) {
    const CandidateScore moreLinks = score(10, 1, 2);
    const CandidateScore fewerLinks = score(8, 1, 0);
    const CandidateScore fewerRepairs = score(9, 1, 0);
    // Its net links are 3 - 5 = -2, far below the others, yet its second total puts it first:
    // links are looked at only when totals are equal.
    const CandidateScore moreTotals = score(3, 2, 5);
    EXPECT_GT(moreLinks, fewerLinks);   // 8 net links each; more links
    EXPECT_GT(fewerRepairs, moreLinks); // 9 net links against 8
    EXPECT_LT(moreLinks, fewerRepairs);
    EXPECT_GE(fewerRepairs, moreLinks);
    EXPECT_LE(fewerLinks, moreLinks);
    for (const auto& other : {moreLinks, fewerLinks, fewerRepairs})
        EXPECT_GT(moreTotals, other);
    // Equal net links do not make equal scores, because the plain link count still separates them.
    EXPECT_NE(moreLinks, fewerLinks);
}

TEST(CandidateScoreOrder, IgnoresFlaggedRows) {
    // Equality and order must ignore the same field. If only one of them looked at flagged rows,
    // two scores could be unequal with neither below the other.
    EXPECT_EQ(score(5, 1, 0, 0), score(5, 1, 0, 7));
    EXPECT_FALSE(score(5, 1, 0, 0) < score(5, 1, 0, 7));
    EXPECT_FALSE(score(5, 1, 0, 7) < score(5, 1, 0, 0));
    // The earlier of two equal readings is kept.
    EXPECT_EQ(pickReading({score(5, 1, 0, 3), score(5, 1, 0, 0)}, {{"a"}, {"b"}}).index, 0);
}

// ---- isComplete ----------------------------------------------------------

// A chain of five transactions with one account start: three links to test,
// all tested and holding, no printed totals and no reconciliation result.
StatementAnalysis completeChainOfFive() {
    StatementAnalysis analysis;
    // The amounts add up to 50 of money in and no money out, which the cases with printed totals
    // below rely on.
    for (int i = 0; i < 5; ++i)
        analysis.summary.transactions.push_back(scoredTransaction("01/03/2024", 10, 10.0 * i));
    // Five rows make four neighbouring pairs. The account start at row 2 removes the pair of rows
    // 1 and 2, which leaves the three links counted here.
    analysis.verification.chainChecked = 3;
    analysis.verification.chainConsistent = 3;
    analysis.verification.accountStarts = {2};
    return analysis;
}

struct CompleteCase {
    std::string_view name;
    // Alters the complete chain in place before the check, so a case names just what differs from
    // it.
    void (*change)(StatementAnalysis&);
    bool complete;
};

// Most cases spoil a single condition. With no link tested, 0 of 0 holding is not enough. Clearing
// the account starts raises the links to test from 3 to 4, so the 3 tested ones fall short. An
// unset reconciliation result is accepted, but a failed one is not. Printed credits of 50 match
// the chain's 5 x 10, while 49 does not, and printed debits of 5 meet a sum of 0.
const CompleteCase completeCases[] = {
    {"ChainOfFiveWithOneAccountStart", [](StatementAnalysis&) {}, true},
    {"NoTestedLink",
     [](StatementAnalysis& a) { a.verification.chainChecked = a.verification.chainConsistent = 0; },
     false},
    {"BrokenLink", [](StatementAnalysis& a) { a.verification.chainConsistent = 2; }, false},
    {"UntestedLink", [](StatementAnalysis& a) { a.verification.accountStarts.clear(); }, false},
    {"OneRepair",
     [](StatementAnalysis& a) {
         a.summary.repairs.push_back(ChainRepair{1, 2, "", 1.0, false});
     },
     false},
    {"FailedReconciliation", [](StatementAnalysis& a) { a.summary.reconciles = false; }, false},
    {"Reconciled", [](StatementAnalysis& a) { a.summary.reconciles = true; }, true},
    {"OneUnconfirmedRead", [](StatementAnalysis& a) { a.summary.unconfirmed = {3}; }, false},
    {"PrintedCreditsMatch", [](StatementAnalysis& a) { a.totals.credits = 50.0; }, true},
    {"PrintedCreditsDiffer", [](StatementAnalysis& a) { a.totals.credits = 49.0; }, false},
    {"PrintedDebitsWithoutMoneyOut", [](StatementAnalysis& a) { a.totals.debits = 5.0; }, false},
};

class IsComplete : public ::testing::TestWithParam<CompleteCase> {};

TEST_P(IsComplete, NeedsEveryCheckToHold) {
    StatementAnalysis analysis = completeChainOfFive();
    GetParam().change(analysis);
    EXPECT_EQ(isComplete(analysis), GetParam().complete);
}

INSTANTIATE_TEST_SUITE_P(Checks, IsComplete, ::testing::ValuesIn(completeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- transactionKey ------------------------------------------------------

struct KeyCase {
    std::string_view name;
    std::optional<std::string> date;
    double amount;
    std::optional<double> balance;
    // Decides how a date such as 03/04 is read: 3 April when false, 4 March when true.
    bool monthFirst;
    std::string key;
};

// A key is month-day, amount and balance, the numbers with two decimals and "-" for a missing
// part. So 03/04/2024 read day first, with 10 and 1234.567, gives "4-3|10.00|1234.57". The year is
// dropped, which makes 2023 and 2024 share a key, and a text that is no date stands in the key as
// it is.
const KeyCase keyCases[] = {
    {"NoDateNoBalance", std::nullopt, -42.5, std::nullopt, false, "-|-42.50|-"},
    {"DayFirstWithYear", "03/04/2024", 10, 1234.567, false, "4-3|10.00|1234.57"},
    {"MonthFirst", "03/04/2024", 10, 0.0, true, "3-4|10.00|0.00"},
    {"OtherYearSameKey", "03/04/2023", 10, 0.0, true, "3-4|10.00|0.00"},
    {"MonthName", "5 Mar", -0.1, std::nullopt, false, "3-5|-0.10|-"},
    {"NotADate", "Balance", 7, std::nullopt, false, "Balance|7.00|-"},
};

class TransactionKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TransactionKey, IsDayAmountAndBalance) {
    const auto& param = GetParam();
    EXPECT_EQ(transactionKey(scoredTransaction(param.date, param.amount, param.balance),
                             param.monthFirst),
              param.key);
}

INSTANTIATE_TEST_SUITE_P(Keys, TransactionKey, ::testing::ValuesIn(keyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// There must be one key for each transaction, in the same order, because differingRows reports
// positions in the key list as rows.
TEST(TransactionKeys, KeepTransactionOrder) {
    EXPECT_EQ(
        transactionKeys({scoredTransaction(std::nullopt, 1), scoredTransaction("x", 2)}, false),
        (Keys{"-|1.00|-", "x|2.00|-"}));
}

// ---- differingRows -------------------------------------------------------

struct DifferingCase {
    std::string_view name;
    Keys a;
    Keys b;
    // Positions in a, in ascending order; rows found only in b have no number of their own here.
    std::vector<int> rows;
};

// A row of a is listed when no unused equal key is left in b, and the first position where the
// lists part is listed too. In {a, b, c, d} against {a, c, b, e} they part at 1 and d has no
// match, giving {1, 3}. When a is a prefix of b they part past the end of a, so its last row is
// reported. An empty a has no row to report.
const DifferingCase differingCases[] = {
    {"Equal", {"x", "y"}, {"x", "y"}, {}},
    {"EmptyA", {}, {"x"}, {}},
    {"SwappedRowsReportTheFirstDivergence", {"x", "y"}, {"y", "x"}, {0}},
    {"ExtraRowInA", {"x", "y", "z"}, {"x", "y"}, {2}},
    {"APrefixOfB", {"x"}, {"x", "y"}, {0}},
    {"OneMisreadRow", {"x", "y", "z"}, {"x", "q", "z"}, {1}},
    {"RepeatedKeyMatchedOnce", {"x", "x", "y"}, {"x", "y", "y"}, {1}},
    {"UnmatchedAfterDivergence", {"a", "b", "c", "d"}, {"a", "c", "b", "e"}, {1, 3}},
    {"EmptyB", {"x", "y"}, {}, {0, 1}},
};

class DifferingRows : public ::testing::TestWithParam<DifferingCase> {};

// The arguments are not interchangeable: an empty a gives no rows, an empty b gives every row of
// a.
TEST_P(DifferingRows, ListUnmatchedRowsAndTheFirstDivergence) {
    EXPECT_EQ(differingRows(GetParam().a, GetParam().b), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Rows, DifferingRows, ::testing::ValuesIn(differingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- pickReading ---------------------------------------------------------

struct PickCase {
    std::string_view name;
    // Runs parallel to keys: the same position in both lists describes one reading, and position 0
    // is the default reading.
    std::vector<CandidateScore> scores;
    std::vector<Keys> keys;
    ReadingPick pick;
};

// Totals and repairs are equal, so the links alone, 8 against 10, decide between the two.
const CandidateScore weakerScore = score(8, 1, 0);
const CandidateScore strongerScore = score(10, 1, 0);

// The expected pick holds the chosen index, whether the choice is contested, and the rivals. Two
// best readings with different keys fall back to the default and are both listed, as {0, true, {1,
// 2}}; with the same keys the earlier one wins outright. A default that ties for best is kept, and
// only its rival is listed. With no readings the index is still 0, so it points at nothing.
const PickCase pickCases[] = {
    {"NoReading", {}, {}, {0, false, {}}},
    {"DefaultAlone", {weakerScore}, {{"a"}}, {0, false, {}}},
    {"DefaultBest", {strongerScore, weakerScore}, {{"a"}, {"b"}}, {0, false, {}}},
    {"BetterCandidate", {weakerScore, strongerScore}, {{"a"}, {"b"}}, {1, false, {}}},
    {"TieThatContests",
     {weakerScore, strongerScore, strongerScore},
     {{"a"}, {"b"}, {"c"}},
     {0, true, {1, 2}}},
    {"TieThatReadsAlike",
     {weakerScore, strongerScore, strongerScore},
     {{"a"}, {"b"}, {"b"}},
     {1, false, {}}},
    {"EqualToDefaultReadingDifferently",
     {strongerScore, strongerScore},
     {{"a"}, {"b"}},
     {0, true, {1}}},
    {"EqualToDefaultReadingAlike", {strongerScore, strongerScore}, {{"a"}, {"a"}}, {0, false, {}}},
    {"TieOnlyFlaggedDiffers",
     {weakerScore, score(10, 1, 0, 4), score(10, 1, 0, 0)},
     {{"a"}, {"b"}, {"c"}},
     {0, true, {1, 2}}},
    {"WeakerRivalIgnored",
     {weakerScore, strongerScore, weakerScore},
     {{"a"}, {"b"}, {"c"}},
     {1, false, {}}},
};

class PickReading : public ::testing::TestWithParam<PickCase> {};

// Compares the whole pick, so a right index with a wrong contest mark or rival list fails too.
TEST_P(PickReading, KeepsTheDefaultUnlessAClearWinner) {
    EXPECT_EQ(pickReading(GetParam().scores, GetParam().keys), GetParam().pick);
}

INSTANTIATE_TEST_SUITE_P(Picks, PickReading, ::testing::ValuesIn(pickCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
