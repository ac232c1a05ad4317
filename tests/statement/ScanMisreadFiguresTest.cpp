// Figures a low-quality scan misreads in a column whose amounts print a debit
// or credit letter ("100,48 S"): the letter read as a trailing 5, and an
// opening balance whose decimal mark was lost. Each is read only as far as the
// column and the balance prove it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "GridFixture.h"
#include "core/RuleSwitch.h"
#include "statement/TransactionExtraction.h"

namespace vx {
namespace {

using namespace StatementExtractor;
using testing::gridTable;
using R = ColumnRole;
using Grid = std::vector<std::vector<std::string>>;

const std::vector<ColumnRole> dateDetailsAmount{R::date, R::description, R::amount};

StatementSummary read(const Grid& grid) {
    return extractTransactions({gridTable(grid, 1, dateDetailsAmount)}, false, {}, std::nullopt,
                               false);
}

bool contains(const std::vector<int>& indices, int index) {
    return std::find(indices.begin(), indices.end(), index) != indices.end();
}

bool repaired(const StatementSummary& summary, int index) {
    return std::any_of(summary.repairs.begin(), summary.repairs.end(),
                       [&](const ChainRepair& repair) { return repair.index == index; });
}

// The third row's "100,48 S" read as "100,485"; `closing` ends the statement.
Grid letterColumn(const std::string& third, const std::string& closing) {
    return {{"Buchungstag", "Verwendungszweck", "Betrag"},
            {"", "Alter Kontostand vom 30.04.2023", "1.000,00 H"},
            {"02.05.2023", "Lastschrift", "10,00 S"},
            {"03.05.2023", "Bargeldauszahlung", "20,00 S"},
            {"04.05.2023", "Dauerauftrag", third},
            {"05.05.2023", "Gutschrift", "5,00 H"},
            {"", "Neuer Kontostand vom 31.05.2023", closing}};
}

struct LetterCase {
    const char* name;
    Grid grid;
    double amount; // the third transaction's amount
    bool proved;   // a repair, not an unconfirmed reading
    bool letter;   // read with the debit letter (Rule::shLetterDigit)
};

const LetterCase kLetterCases[] = {
    // Opening, rows and closing reconcile only with the letter.
    {"ProvedByTheClosingBalance", letterColumn("100,485", "874,52 H"), -100.48, true, true},
    {"SpaceKeptBeforeTheLetter", letterColumn("100,48 5", "874,52 H"), -100.48, true, true},
    {"DotDecimal", letterColumn("100.485", "874,52 H"), -100.48, true, true},
    // Without a closing balance that agrees the letter is read but stays unconfirmed.
    {"ClosingDisagrees", letterColumn("100,485", "900,00 H"), -100.48, false, true},
    // A column whose amounts print no letters: the 5 is a digit.
    {"ColumnWithoutLetters",
     {{"Buchungstag", "Verwendungszweck", "Betrag"},
      {"02.05.2023", "Lastschrift", "-10,00"},
      {"03.05.2023", "Bargeldauszahlung", "-20,00"},
      {"04.05.2023", "Dauerauftrag", "100,485"},
      {"05.05.2023", "Gutschrift", "5,00"}},
     100485,
     false,
     false},
};

class LetterReadAsFive : public ::testing::TestWithParam<LetterCase> {};

TEST_P(LetterReadAsFive, IsReadOnlyWhereTheColumnAndBalanceProveIt) {
    const auto& param = GetParam();
    const auto summary = read(param.grid);
    ASSERT_EQ(summary.transactions.size(), 4U);
    EXPECT_NEAR(summary.transactions[2].amount, param.amount, 0.001);
    EXPECT_EQ(repaired(summary, 2), param.proved);
    EXPECT_EQ(contains(summary.unconfirmed, 2), param.letter && !param.proved);
    if (!param.letter)
        return;
    RuleSwitch::withRulesOff({Rule::shLetterDigit}, [&] {
        const auto off = read(param.grid);
        EXPECT_FALSE(repaired(off, 2));
        const bool letterRead = off.transactions.size() == 4U &&
                                std::abs(off.transactions[2].amount - param.amount) < 0.001;
        EXPECT_FALSE(letterRead);
    });
}

INSTANTIATE_TEST_SUITE_P(ScanMisreadFigures, LetterReadAsFive, ::testing::ValuesIn(kLetterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "1.934,58 H" read as "1.93458 H": the opening balance is read with two
// decimals when a carry line or the closing balance proves it, else not at all.
struct OpeningCase {
    const char* name;
    std::string carryOrClosing[2];
    std::optional<double> opening;
    std::size_t transactions;
};

const OpeningCase kOpeningCases[] = {
    {"ProvedByAGarbledCarryLine", {"U bertrag auf Bla 2", "1.904,58 H"}, 1934.58, 2},
    {"ProvedByTheClosingBalance", {"Neuer Kontostand vom 31.05.2023", "1.904,58 H"}, 1934.58, 2},
    {"CarryLineOffTheReading", {"U bertrag auf Bla 2", "1.900,00 H"}, std::nullopt, 3},
};

class LostDecimalOpening : public ::testing::TestWithParam<OpeningCase> {};

TEST_P(LostDecimalOpening, IsReadWhereTheBalanceProvesIt) {
    const auto& param = GetParam();
    const Grid grid{{"Buchungstag", "Verwendungszweck", "Betrag"},
                    {"", "Alter Kontostand vom 30.04.2023", "1.93458 H"},
                    {"02.05.2023", "Lastschrift", "40,00 S"},
                    {"03.05.2023", "Gutschrift", "10,00 H"},
                    {"", param.carryOrClosing[0], param.carryOrClosing[1]}};
    const auto summary = read(grid);
    EXPECT_EQ(summary.openingBalance.has_value(), param.opening.has_value());
    if (param.opening && summary.openingBalance) {
        EXPECT_NEAR(*summary.openingBalance, *param.opening, 0.001);
    }
    EXPECT_EQ(summary.transactions.size(), param.transactions);
    RuleSwitch::withRulesOff({Rule::lostDecimalMark}, [&] {
        const auto off = read(grid);
        EXPECT_FALSE(off.openingBalance.has_value());
        EXPECT_EQ(off.transactions.size(),
                  param.name == std::string("ProvedByTheClosingBalance") ? 2U : 3U);
    });
}

INSTANTIATE_TEST_SUITE_P(ScanMisreadFigures, LostDecimalOpening, ::testing::ValuesIn(kOpeningCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A closing line a scan ran into the last transaction's row: split off where
// the running balance with the transaction's amount reaches the second amount.
TEST(ScanMisreadFigures, AClosingLineRunIntoTheRowAboveIsSplitWhereTheBalanceProvesIt) {
    const auto grid = [](const std::string& amounts) {
        return Grid{
            {"Buchungstag", "Verwendungszweck", "Betrag"},
            {"", "Alter Kontostand vom 30.04.2023", "100,00 H"},
            {"02.05.2023", "Lastschrift", "10,00 S"},
            {"31.05.2023", "Dauerauftrag Sparplan Neuer Kontostand vom 31.05.2023", amounts}};
    };
    const auto split = read(grid("20,00 S 70,00 H"));
    ASSERT_EQ(split.transactions.size(), 2U);
    EXPECT_NEAR(split.transactions[1].amount, -20.00, 0.001);
    EXPECT_EQ(split.transactions[1].description, "Dauerauftrag Sparplan");
    EXPECT_EQ(split.closingBalance, 70.00);
    EXPECT_EQ(split.reconciles, true);
    EXPECT_EQ(read(grid("20,00 S 75,00 H")).transactions.size(), 1U);
    RuleSwitch::withRulesOff({Rule::mergedBalanceLine}, [&] {
        const auto off = read(grid("20,00 S 70,00 H"));
        EXPECT_EQ(off.transactions.size(), 1U);
        EXPECT_NE(off.reconciles, true);
    });
}

} // namespace
} // namespace vx
