/*
 * Checks how column labellings are scored against a statement's running balance, how the best one
 * is picked, and how candidates are produced. A score pairs the number of checkable links between
 * balances with the number that hold, so a labelling can be compared without knowing the true one.
 * The picking tests reuse one statement, its correct labelling and one with the sides swapped, and
 * change copies of the rows to break chosen links. The later tests cover the sources of
 * candidates: a beam search over probabilities, permutations of money columns, and full
 * enumeration.
 */
#include "columns/BalanceJudge.h"

#include <cmath>

#include <gtest/gtest.h>

#include "LabelPrinter.h"

namespace vx::BalanceJudge {
namespace {

using L = Label;

// A table from a grid of texts; "" is a cell without text.
ExtractedTable tableOf(const std::vector<std::vector<std::string>>& texts) {
    std::vector<std::vector<Cell>> rows;
    for (const auto& row : texts) {
        auto& cells = rows.emplace_back();
        for (const auto& text : row)
            cells.push_back(text.empty() ? emptyCell() : Cell{text, {}});
    }
    // The table itself declares no header rows; the tests pass the header count to the scoring
    // functions instead.
    return makeExtractedTable(Uuid::random(), {0}, std::nullopt, std::move(rows), 0, false,
                              std::nullopt);
}

// Date | Details | Paid out | Paid in | Balance, oldest first; every link holds.
const std::vector<std::vector<std::string>> kStatement = {
    {"Date", "Details", "Paid out", "Paid in", "Balance"},
    {"01/05", "Opening", "", "", "100.00"},
    {"02/05", "Shop", "25.00", "", "75.00"},
    {"", "wrapped line of the shop", "", "", ""},
    {"03/05", "Salary", "", "1,000.00", "1,075.00"},
    {"04/05", "Rent", "500.00", "", "575.00"},
    {"05/05", "Refund", "", "5.00", "580.00"},
};
const Labelling kRight = {L::date, L::description, L::debit, L::credit, L::balance};
const Labelling kSwapped = {L::date, L::description, L::credit, L::debit, L::balance};

// Five rows with a balance make four links: 100 - 25 = 75, 75 + 1000 = 1075, 1075 - 500 = 575 and
// 575 + 5 = 580. Wrong labels keep the links checkable but failing, while a labelling with no
// amounts or no balance has nothing to check and scores zero on both counts.
TEST(BalanceJudge, ScoresLinksOfTheRunningBalance) {
    const ExtractedTable table = tableOf(kStatement);
    // The wrapped line neither counts nor breaks the chain.
    EXPECT_EQ(balanceScore(table, kRight, 1), (Score{4, 4}));
    EXPECT_EQ(balanceScore(table, kSwapped, 1), (Score{4, 0}));
    EXPECT_EQ(balanceScore(table, {L::date, L::description, L::other, L::other, L::balance}, 1),
              Score{});
    EXPECT_EQ(balanceScore(table, {L::date, L::description, L::debit, L::credit, L::other}, 1),
              Score{});
    // One body row has no neighbour to compare with, so there is no link.
    EXPECT_EQ(balanceScore(tableOf({kStatement[0], kStatement[2]}), kRight, 1), Score{});
}

TEST(BalanceJudge, NewestFirstCountsTheSame) {
    std::vector<std::vector<std::string>> reversed = {kStatement[0]};
    // The loop stops one short of the end because the header was already placed first.
    for (auto row = kStatement.rbegin(); row != kStatement.rend() - 1; ++row)
        reversed.push_back(*row);
    EXPECT_EQ(balanceScore(tableOf(reversed), kRight, 1), (Score{4, 4}));
}

TEST(BalanceJudge, ARowWithoutBalanceMakesItsPairsUncheckable) {
    auto rows = kStatement;
    // Row 4 is the salary. Without its balance both the link into it and the link out of it are
    // lost, which leaves two of the four.
    rows[4][4] = "";
    EXPECT_EQ(balanceScore(tableOf(rows), kRight, 1), (Score{2, 2}));
}

TEST(BalanceJudge, RowValuesFollowLabelsAndIndicators) {
    const Labelling labelling = {L::amount, L::other, L::balance, L::balance};
    // The indicator in a neighbouring column gives the amount its sign; case, spaces and the full
    // stop in " cr. " do not matter.
    EXPECT_EQ(rowAmountAndBalance({"25.00", "DR", "", "10.00"}, labelling, false).amount, -25.0);
    EXPECT_EQ(rowAmountAndBalance({"25.00", " cr. ", "", ""}, labelling, false).amount, 25.0);
    // The right-most balance that parses wins.
    EXPECT_EQ(rowAmountAndBalance({"", "", "7.00", "8.00"}, labelling, false).balance, 8.0);
    EXPECT_EQ(rowAmountAndBalance({"", "", "7.00", "n/a"}, labelling, false).balance, 7.0);
    EXPECT_FALSE(rowAmountAndBalance({"", "x", "", ""}, labelling, false).amount);
    const Labelling sides = {L::debit, L::credit};
    // In debit and credit columns the label decides the sign and a printed minus is ignored, so
    // -25.00 is -25 as a debit and 25 as a credit.
    EXPECT_EQ(rowAmountAndBalance({"-25.00", ""}, sides, false).amount, -25.0);
    EXPECT_EQ(rowAmountAndBalance({"", "-25.00"}, sides, false).amount, 25.0);
    // Cells past the labelling's end are not read.
    EXPECT_FALSE(rowAmountAndBalance({"", "", "5.00"}, sides, false).amount);
}

TEST(BalanceJudge, PickNeedsAStrictlyBetterMajorityOfAtLeastTwoLinks) {
    const ExtractedTable table = tableOf(kStatement);
    // The first candidate is the baseline, kept unless another one clearly beats it.
    const Pick pick = pickBestLabelling(table, {kSwapped, kRight, kRight}, 1);
    EXPECT_EQ(pick.index, 1); // the earlier of two equal candidates
    EXPECT_EQ(pick.scores, (std::vector<Score>{{4, 0}, {4, 4}, {4, 4}}));
    // One consistent link never displaces the baseline.
    const ExtractedTable oneLink = tableOf({kStatement[0], kStatement[1], kStatement[2]});
    EXPECT_EQ(pickBestLabelling(oneLink, {kSwapped, kRight}, 1).index, 0);
    // Two of five checkable links are not enough.
    auto mostlyBroken = kStatement;
    // The added row and the two changed balances leave only the links to 75.00 and 1,075.00
    // intact; 575 against 999, 1004 against 998 and 997 against 1 fail.
    mostlyBroken.push_back({"06/05", "x", "1.00", "", "1.00"});
    mostlyBroken[5][4] = "999.00";
    mostlyBroken[6][4] = "998.00";
    const ExtractedTable broken = tableOf(mostlyBroken);
    EXPECT_EQ(balanceScore(broken, kRight, 1), (Score{5, 2}));
    EXPECT_EQ(pickBestLabelling(broken, {kSwapped, kRight}, 1).index, 0);
    // An empty list also gives index 0, so the index alone does not show that a candidate exists.
    EXPECT_EQ(pickBestLabelling(broken, {}, 1).index, 0);
}

TEST(BalanceJudge, Plausibility) {
    EXPECT_TRUE(isPlausibleLabelling({L::date, L::description, L::description}, true));
    EXPECT_FALSE(isPlausibleLabelling({L::description, L::description, L::description}, false));
    EXPECT_FALSE(isPlausibleLabelling({L::balance, L::balance}, false));
    EXPECT_FALSE(isPlausibleLabelling({L::amount, L::debit}, false));
    EXPECT_TRUE(isPlausibleLabelling({L::credit, L::balance}, false));
    // The same labelling passes with false and fails with true: a credit without a debit is
    // accepted only when the caller permits one-sided labellings.
    EXPECT_FALSE(isPlausibleLabelling({L::credit, L::balance}, true));
    EXPECT_TRUE(isOneSided({L::credit, L::balance}));
    // A value date needs a date column beside it.
    EXPECT_FALSE(isPlausibleLabelling({L::valueDate, L::amount}, true));
    EXPECT_TRUE(isPlausibleLabelling({L::valueDate, L::date, L::amount}, true));
}

// Labels not named for a column get 0.01 instead of zero, so they stay possible but lose to any
// named one. The rows need not add up to 1.
ProbabilityTable probabilities(const std::vector<std::vector<std::pair<L, double>>>& columns) {
    ProbabilityTable table;
    for (const auto& column : columns) {
        auto& row = table.emplace_back();
        row.fill(0.01);
        for (const auto& [label, p] : column)
            row[static_cast<std::size_t>(label)] = p;
    }
    return table;
}

TEST(BalanceJudge, BeamSearchFollowsProbabilitiesLocksAndAllowedSets) {
    const auto table = probabilities({{{L::date, 0.9}},
                                      {{L::description, 0.8}},
                                      {{L::amount, 0.6}, {L::balance, 0.4}},
                                      {{L::balance, 0.7}, {L::amount, 0.3}}});
    const auto best = candidateLabellings(table, std::nullopt, {}, 16, 128, 10);
    ASSERT_FALSE(best.empty());
    // Amount then balance gives 0.6 × 0.7 = 0.42 for the last two columns, against 0.4 × 0.3 =
    // 0.12 the other way round.
    EXPECT_EQ(best[0], (Labelling{L::date, L::description, L::amount, L::balance}));
    EXPECT_LE(best.size(), 16u);
    for (const auto& labelling : best)
        EXPECT_TRUE(isPlausibleLabelling(labelling, true) || isOneSided(labelling));

    // A lock maps a column index to its label. With column 2 fixed as the balance, column 3 cannot
    // be a second one and falls back to amount.
    const auto locked = candidateLabellings(table, std::nullopt, {{2, L::balance}}, 16, 128, 10);
    ASSERT_FALSE(locked.empty());
    EXPECT_EQ(locked[0], (Labelling{L::date, L::description, L::balance, L::amount}));

    std::vector<LabelSet> allowed(4, LabelSet(ColumnRoleQuestion::allLabels().begin(),
                                              ColumnRoleQuestion::allLabels().end()));
    // Narrowing one column's allowed set steers the search as a lock does, though amount is the
    // likelier label there.
    allowed[2] = {L::balance};
    const auto admitted = candidateLabellings(table, allowed, {}, 16, 128, 10);
    EXPECT_EQ(admitted[0][2], L::balance);
}

TEST(BalanceJudge, OneSidedLabellingsSurviveWithALowerScore) {
    const auto table = probabilities({{{L::credit, 0.9}}, {{L::balance, 0.9}}});
    const auto result = candidateLabellings(table, std::nullopt, {}, 16, 128, 10);
    ASSERT_FALSE(result.empty());
    EXPECT_EQ(result[0], (Labelling{L::credit, L::balance}));
    // A lone value date is refused even at 0.99, because there is no date column to go with it.
    const auto valueDateOnly = probabilities({{{L::valueDate, 0.99}}});
    for (const auto& labelling : candidateLabellings(valueDateOnly, std::nullopt, {}, 16, 128, 10))
        EXPECT_NE(labelling[0], L::valueDate);
}

// The labelling given comes first and the date never moves; only the three money labels trade
// places, which makes six orders.
TEST(BalanceJudge, MoneyPermutationsInSwapOrder) {
    const Labelling base = {L::date, L::debit, L::credit, L::balance};
    EXPECT_EQ(moneyPermutations(base),
              (std::vector<Labelling>{{L::date, L::debit, L::credit, L::balance},
                                      {L::date, L::debit, L::balance, L::credit},
                                      {L::date, L::credit, L::debit, L::balance},
                                      {L::date, L::credit, L::balance, L::debit},
                                      {L::date, L::balance, L::credit, L::debit},
                                      {L::date, L::balance, L::debit, L::credit}}));
    EXPECT_EQ(moneyPermutations({L::date, L::balance}).size(), 1u);
    // Six columns with the same label give one result, not 720 equal orders.
    EXPECT_EQ(moneyPermutations(Labelling(6, L::balance)).size(), 1u);
    // Repeated labellings are merged, so two equal bases give 6 and not 12; the second argument
    // caps the total.
    EXPECT_EQ(expandMoneyPermutations({base, base}, 200).size(), 6u);
    EXPECT_EQ(expandMoneyPermutations({base}, 4).size(), 4u);
}

TEST(BalanceJudge, EnumerationCoversPlausibleMoneyLabellings) {
    const Labelling base = {L::date, L::description, L::other, L::other, L::other};
    // Only the listed columns vary, and the last argument limits how many labellings come back.
    const auto all = enumerateMoneyLabellings(base, {2, 3, 4}, 20000);
    EXPECT_NE(std::find(all.begin(), all.end(), kRight), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(),
                        Labelling{L::date, L::description, L::credit, L::other, L::balance}),
              all.end()); // one-sided
    for (const auto& labelling : all) {
        EXPECT_TRUE(isPlausibleLabelling(labelling, true) || isOneSided(labelling));
        EXPECT_EQ(labelling[0], L::date);
    }
    EXPECT_EQ(enumerateMoneyLabellings(base, {2, 3, 4}, 3).size(), 3u);
    // With seven columns to vary nothing is enumerated and the base comes back alone, which keeps
    // the number of combinations from exploding.
    const Labelling wide(8, L::other);
    EXPECT_EQ(enumerateMoneyLabellings(wide, {0, 1, 2, 3, 4, 5, 6}, 20000),
              (std::vector<Labelling>{wide}));
}

} // namespace
} // namespace vx::BalanceJudge
