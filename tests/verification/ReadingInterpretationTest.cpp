// Which figures a reading reproduces, and which reading the figures choose
// when the layout's does not reproduce them: the one reading that does, else
// the layout's, flagged.

#include "verification/ReadingInterpretation.h"

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"

#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

using StatementRules::Figure;
using StatementRules::Interpretation;
using StatementRules::PrintedFigures;

struct Row {
    double amount;
    std::optional<double> balance;
};

StatementSummary reading(const std::vector<Row>& rows, Uuid table = Uuid()) {
    StatementSummary summary;
    for (const Row& row : rows)
        summary.transactions.push_back(makeStatementTransaction({.date = "02/03/2026",
                                                                 .description = "ROW",
                                                                 .amount = row.amount,
                                                                 .balance = row.balance,
                                                                 .table = table,
                                                                 .page = 0}));
    return summary;
}

StatementSummary amounts(const std::vector<double>& values) {
    std::vector<Row> rows;
    for (const double value : values)
        rows.push_back({value, std::nullopt});
    return reading(rows);
}

Interpretation held() {
    return StatementRules::layoutInterpretation(false, false);
}

Interpretation owed() {
    return StatementRules::layoutInterpretation(true, false);
}

// ---- The figures a reading reproduces ---------------------------------------

struct FigureCase {
    const char* name;
    PrintedFigures figures;
    StatementSummary reading;
    Interpretation interpretation;
    std::vector<Figure> reproduced;
    std::vector<Figure> contradicted;
};

const FigureCase kFigureCases[] = {
    // 100 + 30 - 50 = 80 under a held balance; the owed one falls with money in.
    {"HeldClosing",
     {100.0, 80.0, {}, {}, false},
     amounts({30.0, -50.0}),
     held(),
     {Figure::closingBalance},
     {}},
    {"OwedClosing",
     {100.0, 120.0, {}, {}, false},
     amounts({30.0, -50.0}),
     owed(),
     {Figure::closingBalance},
     {}},
    // An amount due falls with money in whichever way the balance is held.
    {"AmountDue",
     {100.0, 120.0, {}, {}, true},
     amounts({30.0, -50.0}),
     held(),
     {Figure::closingBalance},
     {}},
    {"Totals",
     {{}, {}, 30.0, 50.0, false},
     amounts({30.0, -50.0}),
     held(),
     {Figure::moneyIn, Figure::moneyOut},
     {}},
    {"TotalsSwapped",
     {{}, {}, 50.0, 30.0, false},
     amounts({30.0, -50.0}),
     held(),
     {},
     {Figure::moneyIn, Figure::moneyOut}},
    // An overdrawn opening prints bare; the balance before the first row signs it.
    {"OverdrawnOpening",
     {100.0, 50.0, {}, {}, false},
     reading({{150.0, 50.0}, {-10.0, 40.0}}),
     held(),
     {Figure::runningBalance},
     {Figure::closingBalance}},
    {"OverdrawnOpeningReached",
     {100.0, 40.0, {}, {}, false},
     reading({{150.0, 50.0}, {-10.0, 40.0}}),
     held(),
     {Figure::runningBalance, Figure::closingBalance},
     {}},
    // A running balance that moves against the amounts is an owed one.
    {"RunningBalanceAgainstTheAmounts",
     {},
     reading({{-20.0, 120.0}, {-30.0, 150.0}}),
     held(),
     {},
     {Figure::runningBalance}},
    {"RunningBalanceOwed",
     {},
     reading({{-20.0, 120.0}, {-30.0, 150.0}}),
     owed(),
     {Figure::runningBalance},
     {}},
    // Newest first: each balance less its own amount is the one below it.
    {"RunningBalanceNewestFirst",
     {},
     reading({{-30.0, 150.0}, {50.0, 180.0}}),
     held(),
     {Figure::runningBalance},
     {}},
    {"NoFigures", {}, amounts({30.0}), held(), {}, {}},
    {"NoRows", {100.0, 80.0, 30.0, 50.0, false}, amounts({}), held(), {}, {}},
};

class FigureChecks : public ::testing::TestWithParam<FigureCase> {};

TEST_P(FigureChecks, NameWhatHoldsAndWhatNot) {
    const auto& param = GetParam();
    const auto check =
        StatementRules::checkFigures(param.figures, param.reading, param.interpretation, {});
    EXPECT_EQ(check.reproduced, param.reproduced);
    EXPECT_EQ(check.contradicted, param.contradicted);
}

INSTANTIATE_TEST_SUITE_P(Readings, FigureChecks, ::testing::ValuesIn(kFigureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The rows of a second account restart the chain; the printed figures, of one
// account, are not held against rows of two.
TEST(FigureChecks, ANewAccountRestartsTheChainAndSetsThePrintedFiguresAside) {
    const Uuid current = Uuid::random();
    const Uuid savings = Uuid::random();
    StatementSummary summary = reading({{-20.0, 80.0}, {-10.0, 70.0}}, current);
    const StatementSummary second = reading({{5.0, 505.0}, {5.0, 510.0}}, savings);
    summary.transactions.insert(summary.transactions.end(), second.transactions.begin(),
                                second.transactions.end());
    const PrintedFigures figures{100.0, 70.0, 99.0, 99.0, false};
    const auto check = StatementRules::checkFigures(figures, summary, held(), {savings});
    EXPECT_EQ(check.reproduced, std::vector{Figure::runningBalance});
    EXPECT_TRUE(check.contradicted.empty());
    // Without the account start the jump to the savings balance breaks the chain.
    EXPECT_NE(StatementRules::checkFigures(figures, summary, held(), {}).contradicted,
              std::vector<Figure>{});
}

// ---- The sign convention the figures choose ---------------------------------

struct ConventionCase {
    const char* name;
    PrintedFigures figures;
    std::vector<double> bank; // the rows with unmarked amounts as money in
    std::vector<double> card; // the rows with unmarked amounts as money out
    bool layoutCard;
    bool chosenCard;
    bool unsettled;
};

const ConventionCase kConventionCases[] = {
    // Previous 100 + purchases 30 - payments 50 = new 80; the payment carries a
    // credit mark, so only the card reading turns the purchase to money out.
    {"CardSummaryBox",
     {100.0, 80.0, 50.0, 30.0, false},
     {30.0, 50.0},
     {-30.0, 50.0},
     false,
     true,
     false},
    // Every sign flips between the readings: a balance step alone proves
    // nothing, and the layout's reading stands...
    {"FlippedSignsBalanceOnlyBank",
     {100.0, 80.0, {}, {}, false},
     {30.0, -50.0},
     {-30.0, 50.0},
     false,
     false,
     false},
    {"FlippedSignsBalanceOnlyCard",
     {100.0, 80.0, {}, {}, false},
     {30.0, -50.0},
     {-30.0, 50.0},
     true,
     true,
     false},
    // ...unless the closing figure is an amount owed.
    {"FlippedSignsAmountDue",
     {100.0, 80.0, {}, {}, true},
     {30.0, -50.0},
     {-30.0, 50.0},
     false,
     true,
     false},
    // A bank account's totals of money in and out overturn the layout's card.
    {"BankTotals",
     {100.0, 120.0, 50.0, 30.0, false},
     {-30.0, 50.0},
     {30.0, -50.0},
     true,
     false,
     false},
    // Equal totals fit both readings: the layout's stands.
    {"EqualTotals", {{}, {}, 40.0, 40.0, false}, {-40.0, 40.0}, {40.0, -40.0}, false, false, false},
    // A new balance printed in whole units (80.00 for 80.48) disagrees with the
    // other figures: the totals alone choose the reading.
    {"ClosingRoundedDownAgainstItsTotals",
     {100.0, 80.0, 50.0, 30.48, true},
     {30.48, 50.0},
     {-30.48, 50.0},
     false,
     true,
     false},
    // A figure neither reading matches (a row missing) proves nothing: flagged.
    {"RowMissing", {100.0, 80.0, 50.0, 30.0, false}, {30.0}, {-30.0}, false, false, true},
    {"NoFigures", {}, {30.0}, {-30.0}, false, false, false},
    {"NoBankRows", {100.0, 80.0, {}, {}, false}, {}, {20.0}, false, false, false},
};

class FiguresChooseTheConvention : public ::testing::TestWithParam<ConventionCase> {};

TEST_P(FiguresChooseTheConvention, OnlyWhereOneReadingAloneAddsUp) {
    const auto& param = GetParam();
    const StatementRules::StatementReader read = [&](const Interpretation& interpretation) {
        return amounts(interpretation.unmarkedMoneyOut ? param.card : param.bank);
    };
    const Interpretation layout = StatementRules::layoutInterpretation(param.layoutCard, false);
    const auto chosen =
        StatementRules::chooseReading(param.figures, layout, read(layout), {}, {}, read);
    EXPECT_EQ(chosen.interpretation.balanceOwed, param.chosenCard);
    EXPECT_EQ(chosen.interpretation.unmarkedMoneyOut, param.chosenCard);
    EXPECT_EQ(chosen.summary.transactions, read(chosen.interpretation).transactions);
    EXPECT_EQ(chosen.reason.has_value(), param.chosenCard != param.layoutCard);
    EXPECT_EQ(chosen.unsettled.has_value(), param.unsettled);
}

INSTANTIATE_TEST_SUITE_P(Figures, FiguresChooseTheConvention, ::testing::ValuesIn(kConventionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A reading that reproduces its figures, or a statement that prints none, is
// never read again.
TEST(FiguresChooseTheConvention, NothingIsTriedWhileTheLayoutsReadingHolds) {
    const StatementRules::StatementReader read = [](const Interpretation&) -> StatementSummary {
        ADD_FAILURE() << "read again";
        return {};
    };
    for (const PrintedFigures& figures :
         {PrintedFigures{100.0, 80.0, {}, {}, false}, PrintedFigures{}}) {
        const auto chosen =
            StatementRules::chooseReading(figures, held(), amounts({30.0, -50.0}), {}, {}, read);
        EXPECT_EQ(chosen.tried, 0);
        EXPECT_FALSE(chosen.reason);
        EXPECT_FALSE(chosen.unsettled);
    }
}

TEST(PrintedFigures, AmountDueIsTheOwedClosingButNotTheMinimumPayment) {
    const std::vector<std::string> lines{"Minimum amount due 25.00", "TOTAL AMOUNT DUE 702.10"};
    const auto figures = StatementRules::printedFigures(lines, {});
    EXPECT_EQ(figures.closing, 702.10);
    EXPECT_TRUE(figures.closingOwed);
    const auto printed = StatementRules::printedFigures(lines, PrintedTotals{{}, 650.0, {}, {}});
    EXPECT_EQ(printed.closing, 650.0);
    EXPECT_FALSE(printed.closingOwed);
}

// A German card box: previous balance, new debits and credits, and the amount
// due where the new balance would stand.
TEST(PrintedFigures, AmountDueClosesACardBoxWithoutANewBalance) {
    const std::vector<std::string> lines{
        "Saldovortrag letzte Rechnung CHF 206.85", "Neue Belastungen CHF 540.15",
        "Ihre Zahlung/neue Gutschriften CHF 206.85", "Mindestbetrag bei Teilzahlung CHF 50.00",
        "Rechnungsbetrag CHF 540.15"};
    const PrintedTotals opening{206.85, {}, {}, {}};
    EXPECT_EQ(StatementRules::printedFigures(lines, opening),
              (PrintedFigures{206.85, 540.15, 206.85, 540.15, true}));
    RuleSwitch::withRulesOff({Rule::amountDueClosesBox}, [&] {
        EXPECT_EQ(StatementRules::printedFigures(lines, opening),
                  (PrintedFigures{206.85, 540.15, {}, {}, true}));
    });
}

// Interest the box adds to the purchases closes it; the rows may not list it.
TEST(PrintedFigures, ChargesInACardBoxLeaveNoTotalOfTheRows) {
    const std::vector<std::string> lines{"Previous balance 500.00", "Payments 500.00",
                                         "Purchases 900.00", "Interest charged 33.00",
                                         "New balance 933.00"};
    const PrintedTotals found{500.0, 933.0, {}, {}};
    EXPECT_EQ(StatementRules::printedFigures(lines, found),
              (PrintedFigures{500.0, 933.0, 500.0, {}, false}));
    RuleSwitch::withRulesOff({Rule::cardChargesApart}, [&] {
        EXPECT_EQ(StatementRules::printedFigures(lines, found),
                  (PrintedFigures{500.0, 933.0, 500.0, 933.0, false}));
    });
}

} // namespace
} // namespace vx
