// Which sign convention a statement's printed figures prove: the one whose
// reading matches every figure while the other reading does not.

#include "verification/CardSignProof.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

using StatementRules::PrintedFigures;

StatementSummary reading(const std::vector<double>& amounts) {
    StatementSummary summary;
    for (const double amount : amounts)
        summary.transactions.push_back(makeStatementTransaction(
            {.date = "02/03/2026", .description = "ROW", .amount = amount, .page = 0}));
    return summary;
}

struct ProofCase {
    const char* name;
    PrintedFigures figures;
    std::vector<double> bank;
    std::vector<double> card;
    std::optional<bool> proved; // true: card, false: bank
    bool bankKept;              // the bank reading alone rules the card reading out
};

const ProofCase kProofCases[] = {
    // Previous 100 + purchases 30 - payments 50 = new 80; the payment carries a
    // credit mark, so only the card reading turns the purchase to money out.
    {"CardSummaryBox", {100.0, 80.0, 50.0, 30.0, false}, {30.0, 50.0}, {-30.0, 50.0}, true, false},
    // Every sign flips between the readings: a balance step alone proves nothing...
    {"FlippedSignsBalanceOnly",
     {100.0, 80.0, {}, {}, false},
     {30.0, -50.0},
     {-30.0, 50.0},
     {},
     true},
    // ...unless the closing figure is an amount owed.
    {"FlippedSignsAmountDue",
     {100.0, 80.0, {}, {}, true},
     {30.0, -50.0},
     {-30.0, 50.0},
     true,
     false},
    // A bank account's totals of money in and out.
    {"BankTotals", {100.0, 120.0, 50.0, 30.0, false}, {-30.0, 50.0}, {30.0, -50.0}, false, true},
    // Equal totals fit both readings.
    {"EqualTotals", {{}, {}, 40.0, 40.0, false}, {-40.0, 40.0}, {40.0, -40.0}, {}, true},
    // A figure neither reading matches (a row missing) proves nothing.
    {"RowMissing", {100.0, 80.0, 50.0, 30.0, false}, {30.0}, {-30.0}, {}, false},
    {"NoFigures", {}, {30.0}, {-30.0}, {}, false},
    // Without bank rows nothing can be proved.
    {"NoBankRows", {100.0, 80.0, {}, {}, false}, {}, {20.0}, {}, true},
};

class CardSignProof : public ::testing::TestWithParam<ProofCase> {};

TEST_P(CardSignProof, TakesTheConventionOnlyOneReadingAddsUpTo) {
    const auto& param = GetParam();
    const auto proved = StatementRules::conventionProvedByFigures(
        param.figures, reading(param.bank), reading(param.card));
    EXPECT_EQ(proved, param.proved);
    // A bank reading that rules the card reading out is never overturned by it.
    const bool kept = StatementRules::figuresKeepBankReading(param.figures, reading(param.bank));
    EXPECT_EQ(kept, param.bankKept);
    if (kept) {
        EXPECT_NE(proved, std::optional<bool>(true));
    }
}

INSTANTIATE_TEST_SUITE_P(Figures, CardSignProof, ::testing::ValuesIn(kProofCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CardSignProof, AmountDueIsTheOwedClosingButNotTheMinimumPayment) {
    const std::vector<std::string> lines{"Minimum amount due 25.00", "TOTAL AMOUNT DUE 702.10"};
    const auto figures = StatementRules::printedFigures(lines, {});
    EXPECT_EQ(figures.closing, 702.10);
    EXPECT_TRUE(figures.closingOwed);
    const auto printed = StatementRules::printedFigures(lines, PrintedTotals{{}, 650.0, {}, {}});
    EXPECT_EQ(printed.closing, 650.0);
    EXPECT_FALSE(printed.closingOwed);
}

} // namespace
} // namespace vx
