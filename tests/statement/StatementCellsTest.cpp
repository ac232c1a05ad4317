// Indicator columns, money-cell unstacking, balance-pair splits and column
// text extents: the cell-level repairs made before a row is read.

#include <gtest/gtest.h>

#include "GridFixture.h"
#include "columns/ContinuationRegrid.h"
#include "core/RuleSwitch.h"
#include "statement/BalancePairSplit.h"
#include "statement/IndicatorColumns.h"
#include "statement/MoneyCellUnstacking.h"

namespace vx {
namespace {

using namespace StatementExtractor;
using testing::gridTable;
using testing::word;
using R = ColumnRole;

// The column under test is index 1, beside "Details", and row 0 is the header. The data therefore
// starts at row 1, the number the callers pass on.
ExtractedTable withColumn(const std::string& header, const std::vector<std::string>& values) {
    std::vector<std::vector<std::string>> rows{{"Details", header}};
    for (const auto& value : values)
        rows.push_back({"Tea", value});
    return gridTable(rows);
}

TEST(IndicatorColumns, FoundByItsValues) {
    EXPECT_EQ(findIndicatorColumn(withColumn("", {"CR", "DR", "CR", "Cr"}), 1), 1);
    // One stray figure among five values is tolerated, as four of them are marks. In the next case
    // two of three are not enough.
    EXPECT_EQ(findIndicatorColumn(withColumn("", {"CR", "DR", "CR", "12.50", "DR"}), 1), 1);
    EXPECT_EQ(findIndicatorColumn(withColumn("", {"CR", "DR", "x"}), 1), std::nullopt);
}

TEST(IndicatorColumns, ShortColumnNeedsItsHeaderAndTheRule) {
    const ExtractedTable table = withColumn("Type", {"D"});
    // A single value does not settle it; the header "Type" has to back it up. With the rule off,
    // or under "Notes", the same "D" is not accepted.
    EXPECT_EQ(findIndicatorColumn(table, 1), 1);
    RuleSwitch::withRulesOff({Rule::shortIndicatorColumn},
                             [&] { EXPECT_EQ(findIndicatorColumn(table, 1), std::nullopt); });
    EXPECT_EQ(findIndicatorColumn(withColumn("Notes", {"D"}), 1), std::nullopt);
}

TEST(IndicatorColumns, LeftmostWins) {
    EXPECT_EQ(
        findIndicatorColumn(
            gridTable({{"a", "b", "c"}, {"C", "CR", "x"}, {"D", "DR", "y"}, {"C", "CR", "z"}}), 1),
        0);
}

TEST(IndicatorColumns, HeaderlessColumnTrustsOnlyInheritedOrHeaderGuesses) {
    // Both tables made from these rows have the same cells and roles and differ just in the source
    // of the guesses: "inherited" is believed, "content" is not.
    const std::vector<std::vector<std::string>> rows{{"Tea", "C"}, {"Gas", "D"}};
    EXPECT_TRUE(isIndicatorColumn(
        gridTable(rows, 0, std::vector{R::description, R::other}, "inherited"), 1, 0));
    EXPECT_FALSE(isIndicatorColumn(
        gridTable(rows, 0, std::vector{R::description, R::other}, "content"), 1, 0));
    // A header that names the marks is enough by itself, even over a value that is no mark.
    EXPECT_TRUE(isIndicatorColumn(withColumn("Cr/Dr", {"x"}), 1, 1));
}

// A stacked cell: two amount fragments one line apart.
Cell stacked(const std::string& upper, const std::string& lower, double x, double y,
             double gap = 0.012) {
    // The lower fragment starts gap further down than the upper one, so a small gap makes the two
    // lines overlap. The refused case below uses 0.004 for that.
    return cellFromFragments({word(upper, x, y, 0.03), word(lower, x, y + gap, 0.03)});
}

Cell single(const std::string& text, double x, double y) {
    return cellFromFragments({word(text, x, y, 0.03)});
}

// Builds the layout to be repaired: row 1 holds nothing but the date cell, and row 2 holds the
// description, debit and balance, where the upper line of a stack belongs to row 1. The credit
// cell stays empty.
ExtractedTable stackedTable(const Cell& dateCell, const Cell& debit, const Cell& balance) {
    return makeExtractedTable(
        Uuid::random(), {0}, std::nullopt,
        {{single("Date", 0.1, 0.1), single("Details", 0.2, 0.1), single("Debit", 0.5, 0.1),
          single("Credit", 0.6, 0.1), single("Balance", 0.7, 0.1)},
         {dateCell, emptyCell(), emptyCell(), emptyCell(), emptyCell()},
         {emptyCell(), stacked("Tea", "Gas", 0.2, 0.14), debit, emptyCell(), balance}},
        1, false, std::nullopt);
}

const std::vector<R> stackedRoles{R::date, R::description, R::debit, R::credit, R::balance};

TEST(MoneyCellUnstacking, UpperValuesMoveToTheDatedRowAbove) {
    const ExtractedTable table =
        stackedTable(single("02 Mar", 0.1, 0.13), stacked("12.00", "30.00", 0.5, 0.14),
                     stacked("500.00", "470.00", 0.7, 0.14));
    // Kept to show at the end that the input is untouched and the repair is made in a new table.
    const ExtractedTable copy = table;
    const auto unstacked = unstackedMoneyCells(table, stackedRoles, 1);
    ASSERT_TRUE(unstacked.has_value());
    const ExtractedTable& result = *unstacked;
    EXPECT_EQ(result.rows[1][2].text, "12.00");
    EXPECT_EQ(result.rows[1][4].text, "500.00");
    EXPECT_EQ(result.rows[1][1].text, "Tea"); // a two-line description moves with them
    EXPECT_EQ(result.rows[2][2].text, "30.00");
    EXPECT_EQ(result.rows[2][4].text, "470.00");
    EXPECT_EQ(table, copy);
}

TEST(MoneyCellUnstacking, NothingMovesWithoutADateAStackOrTwoAmounts) {
    // In the last two cases just the debit cell is spoilt, by lines too close together or by a
    // text that is no amount. The balance cell is still a proper stack, yet it does not move on
    // its own.
    const std::vector<std::pair<std::string, ExtractedTable>> cases{
        {"no date", stackedTable(emptyCell(), stacked("12.00", "30.00", 0.5, 0.14),
                                 stacked("500.00", "470.00", 0.7, 0.14))},
        {"overlapping",
         stackedTable(single("02 Mar", 0.1, 0.13), stacked("12.00", "30.00", 0.5, 0.14, 0.004),
                      stacked("500.00", "470.00", 0.7, 0.14))},
        {"not an amount",
         stackedTable(single("02 Mar", 0.1, 0.13), stacked("12.00", "Ref 7781", 0.5, 0.14),
                      stacked("500.00", "470.00", 0.7, 0.14))},
    };
    for (const auto& [name, table] : cases) {
        SCOPED_TRACE(name);
        // Nothing split: no copy, the table reads as it is.
        EXPECT_EQ(unstackedMoneyCells(table, stackedRoles, 1), std::nullopt);
    }
    const ExtractedTable table =
        stackedTable(single("02 Mar", 0.1, 0.13), stacked("12.00", "30.00", 0.5, 0.14),
                     stacked("500.00", "470.00", 0.7, 0.14));
    // With the balance column's role hidden, the debit is the one money stack left, and one is not
    // enough.
    EXPECT_EQ(
        unstackedMoneyCells(table, {R::date, R::description, R::debit, R::other, R::other}, 1),
        std::nullopt);
}

struct PairCase {
    std::string name;
    std::vector<std::string> texts;
    std::vector<R> roles;
    std::vector<std::string> expected;
};

// A pair can move either way. In an amount cell the second value goes right into the empty
// balance; in a balance cell the first goes left into the empty amount, so "50.00 1,250.00" ends
// as "50.00" and "1,250.00".
TEST(BalancePairSplit, MovesTheSecondValueIntoTheEmptyNeighbour) {
    const std::vector<R> money{R::description, R::amount, R::balance};
    const std::vector<R> dates{R::date, R::date, R::description};
    for (const PairCase& c : {
             // A letter between the figures, a word after the date or a first figure without
             // decimals, such as "50", keeps the text whole. Figures grouped by spaces part after
             // the decimals: "12 345,60 1 234,00" gives "12 345,60" and "1 234,00". In the last
             // case the debit column already holds 9.00, so the pair stays although the credit
             // cell is free.
             PairCase{"amount and balance",
                      {"Tea", "1,234.56 12,345.67", ""},
                      money,
                      {"Tea", "1,234.56", "12,345.67"}},
             PairCase{"stray bar",
                      {"Tea", "1,234.56 | 12,345.67", ""},
                      money,
                      {"Tea", "1,234.56", "12,345.67"}},
             PairCase{"side mark kept",
                      {"Tea", "1,234.56 C 12,345.67", ""},
                      money,
                      {"Tea", "1,234.56 C 12,345.67", ""}},
             PairCase{"two dates",
                      {"03/01/2024 04/01/2024", "", "Tea"},
                      dates,
                      {"03/01/2024", "04/01/2024", "Tea"}},
             PairCase{"date and word",
                      {"03/01/2024 Coffee", "", "Tea"},
                      dates,
                      {"03/01/2024 Coffee", "", "Tea"}},
             PairCase{"balance pair",
                      {"Tea", "", "50.00 1,250.00"},
                      money,
                      {"Tea", "50.00", "1,250.00"}},
             PairCase{"balance pair without decimals",
                      {"Tea", "", "50 1,250.00"},
                      money,
                      {"Tea", "", "50 1,250.00"}},
             PairCase{"space-grouped figures",
                      {"Tea", "12 345,60 1 234,00", ""},
                      money,
                      {"Tea", "12 345,60", "1 234,00"}},
             PairCase{"balance pair with currency",
                      {"Tea", "", "CHF 33.03 CHF 8'191.21"},
                      money,
                      {"Tea", "CHF 33.03", "CHF 8'191.21"}},
             PairCase{"balance pair beside a debit",
                      {"Tea", "", "50.00 1,250.00", "9.00"},
                      {R::description, R::credit, R::balance, R::debit},
                      {"Tea", "", "50.00 1,250.00", "9.00"}},
         }) {
        SCOPED_TRACE(c.name);
        // The empty lists give no cells and no column ranges, so the texts and roles decide alone.
        EXPECT_EQ(splitBalancePairs(c.texts, c.roles, {}, {}, {}, {}), c.expected);
    }
    RuleSwitch::withRulesOff({Rule::balancePairSplit}, [&] {
        EXPECT_EQ(splitBalancePairs({"Tea", "", "50.00 1,250.00"}, money, {}, {}, {}, {}),
                  (std::vector<std::string>{"Tea", "", "50.00 1,250.00"}));
    });
}

TEST(BalancePairSplit, ValuesPrintedInsideTheirOwnColumnStay) {
    const std::vector<R> roles{R::description, R::amount, R::balance};
    // The words span 0.40 to 0.44 and 0.46 to 0.50. Both lie inside the amount column's range of
    // 0.35 to 0.55 and short of the balance column at 0.6, so the second value belongs where it
    // stands.
    const Cell amounts =
        cellFromFragments({word("1,234.56", 0.40, 0.1, 0.04), word("12,345.67", 0.46, 0.1, 0.04)});
    const std::vector<std::optional<ClosedRange>> ranges{
        ClosedRange{0.0, 0.3}, ClosedRange{0.35, 0.55}, ClosedRange{0.6, 0.8}};
    const std::vector<std::string> texts{"Tea", "1,234.56 12,345.67", ""};
    EXPECT_EQ(splitBalancePairs(texts, roles, {emptyCell(), amounts, emptyCell()}, ranges, {}, {}),
              texts);
    // Without the balance column's range nothing proves where they stand: split.
    EXPECT_EQ(splitBalancePairs(texts, roles, {emptyCell(), amounts, emptyCell()},
                                {ranges[0], ranges[1], std::nullopt}, {}, {}),
              (std::vector<std::string>{"Tea", "1,234.56", "12,345.67"}));
}

TEST(ColumnTextExtents, SpanOfEachColumnsFragments) {
    const ExtractedTable table =
        gridTable({{"Date", "Amount", ""}, {"01/02", "", ""}, {"03/02", "12.00", ""}});
    const auto all = ContinuationRegrid::columnTextExtents(table, 0);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_NEAR(all[0]->lower, testing::columnX(0), 1e-12);
    // The widest text sets the upper edge, at 0.006 per character: "01/02" with 5 characters
    // outdoes "Date" with 4.
    EXPECT_NEAR(all[0]->upper, testing::columnX(0) + 0.006 * 5, 1e-12);
    EXPECT_NEAR(all[1]->upper, testing::columnX(1) + 0.006 * 6, 1e-12);
    EXPECT_EQ(all[2], std::nullopt);
    // Starting at row 1 leaves out the header "Amount" with its 6 characters, so the 5 of "12.00"
    // set the edge.
    const auto body = ContinuationRegrid::columnTextExtents(table, 1);
    EXPECT_NEAR(body[1]->upper, testing::columnX(1) + 0.006 * 5, 1e-12);
    // Starting past the last row still gives one entry per column, each without a range, so the
    // result can be indexed by column.
    EXPECT_EQ(ContinuationRegrid::columnTextExtents(table, 3),
              (std::vector<std::optional<ClosedRange>>(3)));
    // A fragment without width gives no range at all, rather than one whose ends coincide.
    const ExtractedTable zeroWidth = makeExtractedTable(
        Uuid::random(), {0}, std::nullopt, {{cellFromFragments({word("x", 0.2, 0.1, 0.0)})}}, 0,
        false, std::nullopt);
    EXPECT_EQ(ContinuationRegrid::columnTextExtents(zeroWidth, 0),
              (std::vector<std::optional<ClosedRange>>(1)));
    EXPECT_TRUE(ContinuationRegrid::columnTextExtents(ExtractedTable{}, 0).empty());
}

} // namespace
} // namespace vx
