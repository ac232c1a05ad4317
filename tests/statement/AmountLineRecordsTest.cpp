/*
 * Exercises the pass that joins text-only lines of a statement table to the amount line that
 * completes their transaction. Printed lines are turned into a table with column roles and row
 * positions, the pass runs on it, and the body rows are compared with the expected texts. Whether
 * lines join depends on the layout of the table as a whole: where dates or payment codes stand,
 * and how far apart the lines are. Layouts that put the amounts on the first line must come
 * through unchanged. Further checks cover the fragments, the row ranges and the switches that turn
 * the rules off.
 */
#include "statement/AmountLineRecords.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/RuleSwitch.h"
#include "grid/FragmentBuilder.h"

namespace vx {
namespace {

using StatementRules::joinLinesAboveAmounts;
using Texts = std::vector<std::string>;

// One printed line of a statement table: its top and its cell texts under
// Date | Description | Paid out | Paid in | Balance.
struct PrintedLine {
    // The printed height of a line is fixed at 0.01 by printedTable, so only the top is given
    // here.
    double y;
    // One entry per column, with an empty string for an empty cell. The position in the list picks
    // the column's x, so there may be at most five entries, or six with a code column.
    Texts texts;
};

// Left edges of the columns, indexed by the cell's place in its line.
constexpr double kColumnX[] = {0.05, 0.15, 0.55, 0.7, 0.85};
// With a payment-type code column between the date and the description.
constexpr double kCodeColumnX[] = {0.05, 0.13, 0.2, 0.55, 0.7, 0.85};

// The first line passed becomes the single header row, so callers must put a heading before the
// body lines. Set `codes` whenever the lines have six texts; it selects the wider set of column
// positions and adds a role for the extra column.
ExtractedTable printedTable(const std::vector<PrintedLine>& lines, bool codes = false) {
    std::vector<std::vector<Cell>> rows;
    std::vector<ClosedRange> rowRanges;
    for (const auto& [y, texts] : lines) {
        std::vector<Cell> row;
        // Width grows with the text at 0.006 per character: "DIRECT DEBIT AVIVA" has 18 characters
        // and is 0.108 wide, so from 0.15 it ends at 0.258, well short of the next column at 0.55.
        for (std::size_t c = 0; c < texts.size(); ++c)
            row.push_back(texts[c].empty() ? emptyCell()
                                           : cellFromFragments({testing::word(
                                                 texts[c], codes ? kCodeColumnX[c] : kColumnX[c], y,
                                                 0.006 * static_cast<double>(texts[c].size()))}));
        rows.push_back(std::move(row));
        rowRanges.push_back({y, y + 0.01});
    }
    ExtractedTable table = makeExtractedTable(Uuid::random(), {0}, std::nullopt, std::move(rows), 1,
                                              false, GridGeometry{{}, rowRanges, 0, 1});
    std::vector<ColumnRoleGuess> roles;
    // Roles are listed in column order, since their place in the list ties them to a column.
    for (const ColumnRole role : {ColumnRole::date, ColumnRole::description, ColumnRole::debit,
                                  ColumnRole::credit, ColumnRole::balance})
        roles.push_back({role, 0.9, "header"});
    // Inserting at index 1 moves description and the amount roles one place to the right, matching
    // the six-column positions. Without it the code column would be taken for the description.
    if (codes)
        roles.insert(roles.begin() + 1, {ColumnRole::other, 0.6, "rules"});
    table.columnRoles = roles;
    return table;
}

const PrintedLine kHeadingLine{0.10, {"Date", "Description", "Paid out", "Paid in", "Balance"}};

struct JoinCase {
    // Also used as the parameterised test's name, so entries of kJoinCases need unique names made
    // of letters, digits or underscores.
    std::string_view name;
    std::vector<PrintedLine> lines; // after the header line
    std::vector<Texts> expected;    // the body rows after the pass
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// JoinCase. Failure messages then show the case's name instead of its raw contents.
void PrintTo(const JoinCase& c, std::ostream* out) {
    *out << c.name;
}

// In the first case six lines become four, and the joined AVIVA row has no date because neither of
// its lines prints one. In AmountsOnTheFirstLine, "CORNER SHOP" also stands right above an undated
// amount line, yet must not join it, because there the dates stand on lines with amounts.
const JoinCase kJoinCases[] = {
    // Lines evenly spaced: the date opens a transaction, its amounts close it.
    {"DateOnTheFirstLineAmountsOnTheLast",
     {{0.12, {"01 Jul", "BALANCE BROUGHT FORWARD", "", "", "2,631.55"}},
      {0.13, {"", "DIRECT DEBIT AVIVA", "", "", ""}},
      {0.14, {"", "8YP8UBHKB", "74.64", "", "2,556.91"}},
      {0.15, {"04 Jul", "STANDING ORDER NURSERY", "", "", ""}},
      {0.16, {"", "REF VLYVKHN7F8", "246.78", "", "2,310.13"}},
      {0.17, {"08 Jul", "ARGOS LTD", "93.20", "", "2,216.93"}}},
     {{"01 Jul", "BALANCE BROUGHT FORWARD", "", "", "2,631.55"},
      {"", "DIRECT DEBIT AVIVA 8YP8UBHKB", "74.64", "", "2,556.91"},
      {"04 Jul", "STANDING ORDER NURSERY REF VLYVKHN7F8", "246.78", "", "2,310.13"},
      {"08 Jul", "ARGOS LTD", "93.20", "", "2,216.93"}}},
    // Transactions set apart by extra space, the date printed with the amounts:
    // the lines above belong to the amount line they stand closer to.
    {"SpacedTransactionsDateOnTheAmountLine",
     {{0.120, {"", "CARD PAYMENT TO", "", "", ""}},
      {0.131, {"02 Jul", "CORNER SHOP", "12.00", "", "88.00"}},
      {0.150, {"", "FASTER PAYMENT FROM", "", "", ""}},
      {0.161, {"03 Jul", "J SMITH", "", "40.00", "128.00"}},
      {0.180, {"04 Jul", "BOOKS", "8.00", "", "120.00"}}},
     {{"02 Jul", "CARD PAYMENT TO CORNER SHOP", "12.00", "", "88.00"},
      {"03 Jul", "FASTER PAYMENT FROM J SMITH", "", "40.00", "128.00"},
      {"04 Jul", "BOOKS", "8.00", "", "120.00"}}},
    // Amounts on the first line, the description wrapped below: nothing moves.
    {"AmountsOnTheFirstLine",
     {{0.12, {"01 Jul", "CARD PAYMENT TO", "12.00", "", "88.00"}},
      {0.13, {"", "CORNER SHOP", "", "", ""}},
      {0.14, {"", "DIRECT DEBIT GAS", "60.00", "", "28.00"}},
      {0.15, {"03 Jul", "SALARY", "", "500.00", "528.00"}}},
     {{"01 Jul", "CARD PAYMENT TO", "12.00", "", "88.00"},
      {"", "CORNER SHOP", "", "", ""},
      {"", "DIRECT DEBIT GAS", "60.00", "", "28.00"},
      {"03 Jul", "SALARY", "", "500.00", "528.00"}}},
    {"SpacedTransactionsAmountsOnTheFirstLine",
     {{0.120, {"01 Jul", "CARD PAYMENT TO", "12.00", "", "88.00"}},
      {0.131, {"", "CORNER SHOP", "", "", ""}},
      {0.150, {"02 Jul", "FASTER PAYMENT FROM", "", "40.00", "128.00"}},
      {0.161, {"", "J SMITH", "", "", ""}},
      {0.180, {"03 Jul", "BOOKS", "8.00", "", "120.00"}}},
     {{"01 Jul", "CARD PAYMENT TO", "12.00", "", "88.00"},
      {"", "CORNER SHOP", "", "", ""},
      {"02 Jul", "FASTER PAYMENT FROM", "", "40.00", "128.00"},
      {"", "J SMITH", "", "", ""},
      {"03 Jul", "BOOKS", "8.00", "", "120.00"}}},
    // A dated note that no amount line follows weighs against the one dated
    // opening line: the table is left as printed.
    {"DatedNoteWithoutAmounts",
     {{0.12, {"01 Jul", "STANDING ORDER NURSERY", "", "", ""}},
      {0.13, {"", "REF VLYVKHN7F8", "246.78", "", "2,310.13"}},
      {0.14, {"02 Jul", "RATE CHANGE NOTICE", "", "", ""}},
      {0.15, {"03 Jul", "ARGOS LTD", "93.20", "", "2,216.93"}}},
     {{"01 Jul", "STANDING ORDER NURSERY", "", "", ""},
      {"", "REF VLYVKHN7F8", "246.78", "", "2,310.13"},
      {"02 Jul", "RATE CHANGE NOTICE", "", "", ""},
      {"03 Jul", "ARGOS LTD", "93.20", "", "2,216.93"}}},
};

// Drops the header rows, so expected texts list body rows only.
std::vector<Texts> bodyTexts(const ExtractedTable& table) {
    const auto grid = table.textGrid();
    return {grid.begin() + table.headerRowCount, grid.end()};
}

class AmountLines : public ::testing::TestWithParam<JoinCase> {};

TEST_P(AmountLines, JoinTheLinesOfEachTransaction) {
    std::vector<PrintedLine> lines{kHeadingLine};
    lines.insert(lines.end(), GetParam().lines.begin(), GetParam().lines.end());
    const ExtractedTable table = printedTable(lines);
    const auto joined = joinLinesAboveAmounts(table);
    EXPECT_EQ(bodyTexts(joined.table), GetParam().expected);
    // The count must equal the rows lost. In the first case seven rows, header included, become
    // five, so two were joined.
    EXPECT_EQ(joined.joinedRows, table.rowCount() - joined.table.rowCount());
    // The row ranges must shrink along with the rows, or later use of the geometry would pair a
    // row with the wrong range. The assertion stops the test before an empty optional is read.
    ASSERT_TRUE(joined.table.geometry);
    EXPECT_EQ(static_cast<int>(joined.table.geometry->rows.size()), joined.table.rowCount());
}

// The prefix registers these as Layouts/AmountLines, a suite apart from the plain AmountLines
// tests below, which do not use the fixture.
INSTANTIATE_TEST_SUITE_P(Layouts, AmountLines, ::testing::ValuesIn(kJoinCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AmountLines, TheDateOfTheFirstLineStaysPrintedOnTheJoinedRow) {
    const ExtractedTable table = printedTable({kHeadingLine,
                                               {0.12, {"04 Jul", "STANDING ORDER", "", "", ""}},
                                               {0.13, {"", "REF 12", "246.78", "", "2,310.13"}},
                                               {0.14, {"05 Jul", "RENT", "", "", ""}},
                                               {0.15, {"", "FLAT 2", "500.00", "", "1,810.13"}}});
    const auto joined = joinLinesAboveAmounts(table);
    // Five rows, header included, become three. The checks below index row 1, so a wrong count
    // must end the test here.
    ASSERT_EQ(joined.table.rowCount(), 3);
    const Cell& date = joined.table.rows[1][0];
    // Only the upper line prints a date; the empty cell below it must add no fragment.
    ASSERT_EQ(date.fragments.size(), 1u);
    EXPECT_EQ(date.fragments.front().provenance.source, TextSource::textLayer);
    // The description keeps both lines' fragments, the upper one first.
    const Cell& description = joined.table.rows[1][1];
    ASSERT_EQ(description.fragments.size(), 2u);
    EXPECT_LT(description.fragments[0].bbox().y, description.fragments[1].bbox().y);
    // The joined row's grid line covers both printed lines.
    EXPECT_DOUBLE_EQ(joined.table.geometry->rows[1].lower, 0.12);
    // The lower line starts at 0.13 and is 0.01 high, giving 0.14. The comparison allows for
    // rounding in that sum.
    EXPECT_DOUBLE_EQ(joined.table.geometry->rows[1].upper, 0.14);

    RuleSwitch::withRulesOff({Rule::amountLineRecords},
                             [&] { EXPECT_EQ(joinLinesAboveAmounts(table).table, table); });
}

// One day's entries under a code column, dated once, evenly spaced: a code on
// a line without amounts opens a transaction unless the amount line below
// prints one too.
const JoinCase kCodeCases[] = {
    {"CodeOnTheFirstLineAmountsOnTheLast",
     {{0.12, {"09 Dec", "DD", "GAS BOARD", "56.59", "", ""}},
      {0.13, {"", "BP", "MOBILE", "", "", ""}},
      {0.14, {"", "", "REF 626963", "29.97", "", ""}},
      {0.15, {"", "VIS", "CORNER", "", "", ""}},
      {0.16, {"", "", "SHOP 828", "5.81", "", "1,200.00"}}},
     {{"09 Dec", "DD", "GAS BOARD", "56.59", "", ""},
      {"", "BP", "MOBILE REF 626963", "29.97", "", ""},
      {"", "VIS", "CORNER SHOP 828", "5.81", "", "1,200.00"}}},
    {"CodeOnTheAmountLineDescriptionWrappedBelow",
     {{0.12, {"09 Dec", "DD", "GAS BOARD", "56.59", "", ""}},
      {0.13, {"", "BP", "MOBILE", "29.97", "", ""}},
      {0.14, {"", "", "REF 626963", "", "", ""}},
      {0.15, {"", "VIS", "CORNER", "5.81", "", "1,200.00"}},
      {0.16, {"", "", "SHOP 828", "", "", ""}}},
     {{"09 Dec", "DD", "GAS BOARD", "56.59", "", ""},
      {"", "BP", "MOBILE", "29.97", "", ""},
      {"", "", "REF 626963", "", "", ""},
      {"", "VIS", "CORNER", "5.81", "", "1,200.00"},
      {"", "", "SHOP 828", "", "", ""}}},
    {"CodesOnTextAndAmountLines",
     {{0.12, {"09 Dec", "DD", "GAS BOARD", "56.59", "", ""}},
      {0.13, {"", "BP", "MOBILE", "", "", ""}},
      {0.14, {"", "BP", "REF 626963", "29.97", "", ""}},
      {0.15, {"", "VIS", "CORNER SHOP", "5.81", "", "1,200.00"}}},
     {{"09 Dec", "DD", "GAS BOARD", "56.59", "", ""},
      {"", "BP", "MOBILE", "", "", ""},
      {"", "BP", "REF 626963", "29.97", "", ""},
      {"", "VIS", "CORNER SHOP", "5.81", "", "1,200.00"}}},
};

// In the first case the "BP" line has no amounts and the line below prints no code, so they join
// as "MOBILE REF 626963". In the last case the amount line has a "BP" of its own, so both stay
// separate.
TEST(AmountLines, APaymentCodeOpensTheTransactionOfItsLine) {
    const PrintedLine heading{0.10, {"Date", "", "Details", "Paid out", "Paid in", "Balance"}};
    for (const JoinCase& c : kCodeCases) {
        SCOPED_TRACE(c.name);
        std::vector<PrintedLine> lines{heading};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        const ExtractedTable table = printedTable(lines, true);
        EXPECT_EQ(bodyTexts(joinLinesAboveAmounts(table).table), c.expected);
        // The one date stands on a line that already has its amounts, so without the code rule
        // nothing points to a join and the row count stays the same.
        RuleSwitch::withRulesOff({Rule::paymentCodeOpensEntry}, [&] {
            EXPECT_EQ(joinLinesAboveAmounts(table).table.rowCount(), table.rowCount());
        });
    }
}

} // namespace
} // namespace vx
