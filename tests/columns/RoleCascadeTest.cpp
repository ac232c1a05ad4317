/*
 * Checks how column labels are settled from rule guesses, the running balance and optional model
 * answers. The rules give the starting labels; confident ones lock their columns, while weak ones,
 * and money columns whose balance does not add up, are open. Labellings of the open columns are
 * scored by how many links between neighbouring balances hold, and the model can decide where the
 * balance cannot. A Result names the source that won, with the scores before and after.
 */
#include "columns/RoleCascade.h"

#include <cmath>

#include <gtest/gtest.h>

#include "LabelPrinter.h"
#include "grid/HeaderDetector.h"
#include "grid/headerrows/TableOf.h"

namespace vx::BalanceJudge {

// GoogleTest finds PrintTo through the namespace of the argument's type, so it has to stand here
// in BalanceJudge and outside an unnamed namespace.
void PrintTo(const Score& score, std::ostream* out) {
    *out << "{checkable " << score.checkable << ", consistent " << score.consistent << "}";
}

} // namespace vx::BalanceJudge

namespace vx::RoleCascade {

void PrintTo(const Result& result, std::ostream* out) {
    *out << "{labels " << ::testing::PrintToString(result.labels) << ", source " << result.source
         << ", baseline " << ::testing::PrintToString(result.baseline) << ", chosen "
         << ::testing::PrintToString(result.chosen) << ", candidates " << result.candidates << "}";
}

namespace {

using testing::tableOf;
using testing::TextGrid;
using L = Label;

// Probabilities of the named labels, 0 for the rest.
LabelProbabilities answer(const std::vector<std::pair<Label, double>>& probabilities) {
    LabelProbabilities result{};
    for (const auto& [label, p] : probabilities)
        result.at(static_cast<std::size_t>(label)) = p;
    return result;
}

// A 0.4 from content leaves a column open, while the 0.9 from a header in sure() can lock it. The
// tests choose between the two to control which columns may change.
ColumnRoleGuess weak(ColumnRole role = ColumnRole::other) {
    return {role, 0.4, "content"};
}

ColumnRoleGuess sure(ColumnRole role) {
    return {role, 0.9, "header"};
}

// Oldest first; 25.00 and 500.00 go out, 1,000.00 and 5.00 come in.
const TextGrid kBody = {
    {"01/05/2024", "Brought forward", "", "", "100.00", "Card"},
    {"02/05/2024", "Coffee", "25.00", "", "75.00", "Card"},
    {"03/05/2024", "Salary", "", "1,000.00", "1,075.00", "Transfer"},
    {"04/05/2024", "Rent", "500.00", "", "575.00", "Direct debit"},
    {"05/05/2024", "Refund", "", "5.00", "580.00", "Card"},
};

TextGrid withHeader(std::vector<std::string> names, const TextGrid& body = kBody) {
    TextGrid grid{std::move(names)};
    grid.insert(grid.end(), body.begin(), body.end());
    return grid;
}

// The printed header swaps the money columns: "Paid in" heads the payments.
const ExtractedTable& swappedHeaderTable() {
    // Built once on first use and then shared, so the returned reference stays valid for every
    // test that holds it.
    static const ExtractedTable table =
        tableOf(withHeader({"Date", "Details", "Paid in", "Paid out", "Balance", "Channel"}), 1);
    return table;
}

// Checked against the body: 100 - 25 = 75, + 1,000 = 1,075, - 500 = 575, + 5 = 580, so all four
// links hold. With the money labels as printed the first link would read 100 + 25 = 125, and none
// of the four holds.
const Labelling kRight = {L::date, L::description, L::debit, L::credit, L::balance, L::other};
const Labelling kAsPrinted = {L::date, L::description, L::credit, L::debit, L::balance, L::other};

TEST(RoleCascade, HeaderTextAndBalanceDisagree) {
    const ExtractedTable& table = swappedHeaderTable();
    const auto rules = HeaderDetector::rolesFromHeaderText(table, 1);
    ASSERT_EQ(baseLabels(rules), kAsPrinted);
    // The printed header breaks every link, so the money columns open up,
    // and "Channel" (a weak content guess) was never locked.
    EXPECT_EQ(openColumns(table, rules, 1), (std::vector<int>{2, 3, 4, 5}));

    // Judge mode: no model, the balance decides.
    const Result judged = decideRoles(table, rules, 1, std::nullopt, false);
    EXPECT_EQ(judged.labels, kRight);
    EXPECT_EQ(judged.source, "judge");
    EXPECT_EQ(judged.baseline, (Score{4, 0}));
    EXPECT_EQ(judged.chosen, (Score{4, 4}));
    EXPECT_GT(judged.candidates, 2);

    // Cascade mode: the model reads the header as printed, the balance still wins.
    const ModelAnswers agreeWithHeader = {
        {2, answer({{L::credit, 0.8}, {L::debit, 0.1}})},
        {3, answer({{L::debit, 0.8}, {L::credit, 0.1}})},
        {4, answer({{L::balance, 0.9}})},
        {5, answer({{L::description, 0.7}, {L::other, 0.3}})},
    };
    const Result cascade = decideRoles(table, rules, 1, agreeWithHeader, true);
    Labelling withModelChannel = kRight;
    // The balance says nothing about a column of words, so the model's 0.7 for description
    // replaces the rules' other in column 5. In columns 2 and 3 its 0.8 loses to the balance.
    withModelChannel[5] = L::description;
    EXPECT_EQ(cascade.labels, withModelChannel);
    EXPECT_EQ(cascade.source, "judge");
    EXPECT_EQ(cascade.chosen, (Score{4, 4}));

    // Union mode: the judge settles the money columns, the model the channel
    // column; the source stays with the judge.
    const Result united = decideRolesUnion(table, rules, 1, agreeWithHeader);
    EXPECT_EQ(united.labels, withModelChannel);
    EXPECT_EQ(united.source, "judge");
    EXPECT_EQ(united.baseline, (Score{4, 0}));
    EXPECT_EQ(united.chosen, (Score{4, 4}));
}

TEST(RoleCascade, ConfidentRulesThatAddUpStand) {
    const ExtractedTable table =
        tableOf(withHeader({"Date", "Details", "Paid out", "Paid in", "Balance", "Channel"}), 1);
    std::vector<ColumnRoleGuess> rules = HeaderDetector::rolesFromHeaderText(table, 1);
    // Without this the Channel column would stay open on its weak guess. With it nothing is open,
    // and the rules' own labelling is the one candidate.
    rules[5] = sure(ColumnRole::other);
    EXPECT_TRUE(openColumns(table, rules, 1).empty());
    const Result expected{kRight, "rules", {4, 4}, {4, 4}, 1};
    EXPECT_EQ(decideRoles(table, rules, 1, std::nullopt, false), expected);
    EXPECT_EQ(decideRolesUnion(table, rules, 1, {}), expected);
}

TEST(RoleCascade, ABrokenChainReopensMoneyLocksOnlyBeyondTwoLinks) {
    const std::vector<ColumnRoleGuess> rules = {sure(ColumnRole::date), sure(ColumnRole::debit),
                                                sure(ColumnRole::credit),
                                                sure(ColumnRole::balance)};
    // One link of three holds.
    const ExtractedTable threeLinks = tableOf({{"01/05/2024", "", "", "100.00"},
                                               {"02/05/2024", "25.00", "", "75.00"},
                                               {"03/05/2024", "10.00", "", "50.00"},
                                               {"04/05/2024", "", "5.00", "70.00"}});
    // 100 - 25 = 75 holds, but 75 - 10 is 65, not 50, and 50 + 5 is 55, not 70. That reopens all
    // three money columns despite their confident guesses, while the date column stays locked.
    EXPECT_EQ(openColumns(threeLinks, rules, 0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(lockedColumns(threeLinks, rules, 0), (std::map<int, Label>{{0, L::date}}));
    // Two links, none holding: too little evidence to distrust the header.
    const ExtractedTable twoLinks = tableOf({{"01/05/2024", "", "", "100.00"},
                                             {"02/05/2024", "20.00", "", "75.00"},
                                             {"03/05/2024", "10.00", "", "50.00"}});
    EXPECT_TRUE(openColumns(twoLinks, rules, 0).empty());
}

TEST(RoleCascade, BaselineFollowsContent) {
    // Two date columns give a date and a value date.
    EXPECT_EQ(baseLabels({sure(ColumnRole::date), sure(ColumnRole::date), weak()}),
              (Labelling{L::date, L::valueDate, L::other}));
    // A money rule on a column of words becomes other; other labels stay.
    const ExtractedTable table =
        tableOf({{"Coffee", "Coffee", "3.50"}, {"Tea", "Tea", "2.50"}, {"Cake", "Cake", "4.00"}});
    // The debit guess is confident, but column 0 holds words, so its label drops to other. The
    // date guess on the same words stays, because this content check applies to money labels only.
    const Result result = decideRoles(
        table, {sure(ColumnRole::debit), sure(ColumnRole::date), sure(ColumnRole::amount)}, 0,
        std::nullopt, false);
    EXPECT_EQ(result.labels, (Labelling{L::other, L::date, L::amount}));
    EXPECT_EQ(restrictMoneyLabels({L::balance, L::amount}, {{L::date}}),
              (Labelling{L::other, L::other}));
}

TEST(RoleCascade, MissingGuessesArePaddedAndExtraOnesIgnored) {
    const ExtractedTable& table = swappedHeaderTable();
    // One guess for six columns: the result must still carry a label for each column, with the
    // given guess kept in first place.
    const Result padded = decideRoles(table, {sure(ColumnRole::date)}, 1, std::nullopt, false);
    ASSERT_EQ(padded.labels.size(), 6u);
    EXPECT_EQ(padded.labels[0], L::date);
    std::vector<ColumnRoleGuess> extra = HeaderDetector::rolesFromHeaderText(table, 1);
    // A seventh guess for a table of six columns must neither add a label nor change the outcome.
    extra.push_back(sure(ColumnRole::balance));
    EXPECT_EQ(decideRoles(table, extra, 1, std::nullopt, false).labels, kRight);
}

TEST(RoleCascade, SevenMoneyColumnsAreNotEnumerated) {
    TextGrid grid;
    // All seven columns look like money. Even two labels a column would give 2^7 = 128 labellings,
    // so the search is skipped: the candidate count stays at 2 and the rules stand.
    for (int r = 0; r < 4; ++r)
        grid.push_back(std::vector<std::string>(7, std::to_string(r + 1) + ".00"));
    const Result result =
        decideRoles(tableOf(grid), std::vector<ColumnRoleGuess>(7, weak()), 0, std::nullopt, false);
    EXPECT_EQ(result.source, "rules");
    EXPECT_EQ(result.candidates, 2);
}

TEST(RoleCascade, TrustedModelDecidesWhenNothingCanBeChecked) {
    // Two columns of words leave no balance to check, so the score stays at its default. The last
    // argument of decideRoles then decides: with the same answers, true adopts the model's labels
    // and false keeps the baseline.
    const ExtractedTable table = tableOf({{"Coffee", "CARD"}, {"Tea", "CASH"}, {"Cake", "CARD"}});
    const std::vector<ColumnRoleGuess> rules = {weak(), weak()};
    const ModelAnswers answers = {{0, answer({{L::description, 0.9}})},
                                  {1, answer({{L::reference, 0.8}})}};
    const Result trusted = decideRoles(table, rules, 0, answers, true);
    EXPECT_EQ(trusted.labels, (Labelling{L::description, L::reference}));
    EXPECT_EQ(trusted.source, "laya");
    EXPECT_EQ(trusted.chosen, Score{});
    const Result untrusted = decideRoles(table, rules, 0, answers, false);
    EXPECT_EQ(untrusted.labels, (Labelling{L::other, L::other}));
    EXPECT_EQ(untrusted.source, "rules");
}

TEST(RoleCascade, UnionAdoptsConfidentNonMoneyAnswersOnly) {
    // Column 1 mixes dates and words: every label is allowed, yet it holds no money.
    const ExtractedTable table = tableOf(
        {{"Coffee", "01/05/2024"}, {"Tea", "Tea"}, {"Cake", "02/05/2024"}, {"Rent", "Rent"}});
    const std::vector<ColumnRoleGuess> rules = {weak(), weak()};
    // Varies the two probabilities on a fixed table. The description needs at least 0.6, so 0.59
    // leaves the rules in place and 0.6 is adopted. The amount is refused at 0.9 both times, since
    // union mode does not take a money label here on the model's word alone.
    const auto decide = [&](double description, double amount) {
        return decideRolesUnion(
            table, rules, 0,
            {{0, answer({{L::description, description}})}, {1, answer({{L::amount, amount}})}});
    };
    const Result belowGate = decide(0.59, 0.9);
    EXPECT_EQ(belowGate.labels, (Labelling{L::other, L::other}));
    EXPECT_EQ(belowGate.source, "rules");
    const Result atGate = decide(0.6, 0.9);
    EXPECT_EQ(atGate.labels, (Labelling{L::description, L::other}));
    EXPECT_EQ(atGate.source, "laya");
}

TEST(RoleCascade, EqualBalanceScoresGoToTheLikelierLabellingInUnionMode) {
    // Two columns print the same signed amounts: either can be the amount.
    const ExtractedTable table =
        tableOf({{"01/05/2024", "Brought forward", "", "", "100.00"},
                 {"02/05/2024", "Coffee", "-25.00", "-25.00", "75.00"},
                 {"03/05/2024", "Salary", "1,000.00", "1,000.00", "1,075.00"},
                 {"04/05/2024", "Rent", "-500.00", "-500.00", "575.00"},
                 {"05/05/2024", "Refund", "5.00", "5.00", "580.00"}});
    const std::vector<ColumnRoleGuess> rules = {
        sure(ColumnRole::date), sure(ColumnRole::description), weak(), weak(), weak()};
    // Without the model the first labelling enumerated wins.
    EXPECT_EQ(decideRoles(table, rules, 0, std::nullopt, false).labels,
              (Labelling{L::date, L::description, L::amount, L::other, L::balance}));
    // Both placements of the amount fit all four links, so the model breaks the tie. Other in
    // column 2 and amount in column 3 give 0.7 * 0.7 = 0.49, the reverse 0.3 * 0.3 = 0.09. The
    // source remains judge.
    const ModelAnswers answers = {{2, answer({{L::other, 0.7}, {L::amount, 0.3}})},
                                  {3, answer({{L::amount, 0.7}, {L::other, 0.3}})}};
    const Result united = decideRolesUnion(table, rules, 0, answers);
    EXPECT_EQ(united.labels, (Labelling{L::date, L::description, L::other, L::amount, L::balance}));
    EXPECT_EQ(united.source, "judge");
    EXPECT_EQ(united.chosen, (Score{4, 4}));
}

TEST(RoleCascade, MoneyShapedColumnsAndModelScores) {
    const ExtractedTable table = tableOf({{"1,234.56", "1.234,56", "12.00"},
                                          {"12.00", "12.345", "n/a"},
                                          {"3.50", "7.50", "n/a"},
                                          {"note", "8.25", "n/a"}});
    // Three money-shaped cells of four are enough, two of four are not. In column 1 only 7.50 and
    // 8.25 count; 1.234,56 and 12.345 do not have the shape.
    EXPECT_TRUE(looksLikeMoneyColumn(table, 0, 0));
    EXPECT_FALSE(looksLikeMoneyColumn(table, 1, 0)); // two money shapes only
    EXPECT_FALSE(looksLikeMoneyColumn(table, 2, 0));

    const ProbabilityTable probabilities = {answer({{L::date, 0.5}}), answer({{L::amount, 0.25}})};
    // The score is a sum of logarithms over the open columns. The floor used below matters because
    // log(0) is minus infinity, and a single zero would otherwise rule out a labelling whatever
    // the other columns say.
    EXPECT_NEAR(modelLogScore({L::date, L::amount}, {0, 1}, probabilities),
                std::log(0.5) + std::log(0.25), 1e-12);
    // Only open columns count, and a zero probability is floored.
    EXPECT_NEAR(modelLogScore({L::other, L::amount}, {0}, probabilities), std::log(1e-6), 1e-12);
}

} // namespace
} // namespace vx::RoleCascade
