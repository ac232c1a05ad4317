#include "grid/GridBuilder.h"

#include <gtest/gtest.h>

#include "FragmentBuilder.h"
#include "core/RuleSwitch.h"

namespace vx {
namespace {

using testing::FragmentBuilder;
using testing::word;
using Grid = std::vector<std::vector<std::string>>;

// Debit amounts end at 0.448 and balances start at 0.475. In the Rent row the
// balance was set 0.022 after the debit, so both form one segment that lands
// in the debit column.
FragmentBuilder mergedDebitAndBalance(std::string balanceText = "98.10") {
    FragmentBuilder page;
    page.row(0.10, {{0.05, "Description"}, {0.40, "Debit"}, {0.475, "Balance"}})
        .row(0.12, {{0.05, "Coffee"}, {0.424, "5.00"}, {0.475, "95.00"}})
        .row(0.14, {{0.05, "Rent"}, {0.40, "1,234.50"}, {0.470, balanceText}})
        .row(0.16, {{0.05, "Books"}, {0.418, "12.00"}, {0.475, "86.10"}})
        .row(0.18, {{0.05, "Shop"}, {0.424, "1.00"}, {0.475, "85.10"}});
    return page;
}

TEST(GridRepairs, TwoNumbersMergedIntoOneCellAreSplit) {
    auto tables = GridBuilder{}.buildTables(mergedDebitAndBalance(), 0);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].textGrid()[2], (std::vector<std::string>{"Rent", "1,234.50", "98.10"}));

    // A footnote marker on the amount does not stop the split.
    tables = GridBuilder{}.buildTables(mergedDebitAndBalance("98.10*"), 0);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].textGrid()[2][2], "98.10*");

    RuleSwitch::withRulesOff({Rule::splitTrailingMerged}, [] {
        const auto unrepaired = GridBuilder{}.buildTables(mergedDebitAndBalance(), 0);
        ASSERT_EQ(unrepaired.size(), 1u);
        EXPECT_EQ(unrepaired[0].textGrid()[2],
                  (std::vector<std::string>{"Rent", "1,234.50 98.10", ""}));
    });
}

GridBuilder::Grid gridOf(std::vector<std::vector<std::vector<TextFragment>>> cells) {
    return cells;
}

TEST(GridRepairs, NumberWithDigitGroupSpaceStaysWhole) {
    // "1" and "234.50" with a gap of 0.3 of their height (0.02): one number.
    const auto cell = [](double y) {
        return std::vector<TextFragment>{word("1", 0.40, y, 0.01, 0.02),
                                         word("234.50", 0.416, y, 0.04, 0.02)};
    };
    const auto amount = [](double y) {
        return std::vector<TextFragment>{word("5.00", 0.43, y, 0.026, 0.02)};
    };
    const auto balance = [](double y) {
        return std::vector<TextFragment>{word("9.00", 0.47, y, 0.026, 0.02)};
    };
    GridBuilder::Grid grid = gridOf({{amount(0.1), balance(0.1)},
                                     {amount(0.13), balance(0.13)},
                                     {cell(0.16), {}},
                                     {amount(0.19), balance(0.19)}});
    const GridBuilder::Grid before = grid;
    GridBuilder::splitTrailingMerged(grid, 1);
    EXPECT_EQ(grid, before);

    // With one row from the data start down nothing is tried.
    GridBuilder::Grid single = gridOf({{amount(0.1), balance(0.1)}, {cell(0.13), {}}});
    const GridBuilder::Grid singleBefore = single;
    GridBuilder::splitTrailingMerged(single, 1);
    EXPECT_EQ(single, singleBefore);
}

// Date, description, amount; descriptions may wrap onto lines set close
// under the description.
FragmentBuilder wrappedStatement(const std::vector<std::string>& wrapped) {
    FragmentBuilder page;
    page.row(0.10, {{0.05, "01/02"}, {0.2, "Card payment to"}, {0.6, "12.00"}});
    double y = 0.11;
    for (const auto& line : wrapped) {
        y += 0.013;
        page.at(0.2, y - 0.01, line);
    }
    y += 0.017;
    page.row(y, {{0.05, "02/02"}, {0.2, "Salary"}, {0.6, "2,000.00"}})
        .row(y + 0.02, {{0.05, "03/02"}, {0.2, "Books"}, {0.6, "7.00"}})
        .row(y + 0.04, {{0.05, "04/02"}, {0.2, "Rent"}, {0.6, "850.00"}});
    return page;
}

TEST(GridRepairs, WrappedDescriptionLinesJoinTheRowAbove) {
    auto tables = GridBuilder{}.buildTables(wrappedStatement({"Corner Shop"}), 0);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].textGrid(), (Grid{{"01/02", "Card payment to Corner Shop", "12.00"},
                                          {"02/02", "Salary", "2,000.00"},
                                          {"03/02", "Books", "7.00"},
                                          {"04/02", "Rent", "850.00"}}));
    // The band of the joined row takes in the wrapped line.
    EXPECT_NEAR(tables[0].geometry->rows[0].upper, 0.123, 1e-9);

    tables = GridBuilder{}.buildTables(wrappedStatement({"Corner Shop", "High Street"}), 0);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].textGrid()[0][1], "Card payment to Corner Shop High Street");
    EXPECT_EQ(tables[0].rowCount(), 4);

    // A wrapped line holding a number stays a row of its own.
    tables = GridBuilder{}.buildTables(wrappedStatement({"Ref 123456"}), 0);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].rowCount(), 5);
    EXPECT_EQ(tables[0].textGrid()[1][1], "Ref 123456");

    GridBuilder unjoined;
    unjoined.options.joinWrappedLines = false;
    // Without joining, the wrapped line ends the region above it, whose single row is no table.
    tables = unjoined.buildTables(wrappedStatement({"Corner Shop"}), 0);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].textGrid()[0][0], "02/02");
}

TEST(GridRepairs, ContinuationUnderAFigureIsNotJoined) {
    const auto cell = [](std::string text, double y) {
        return std::vector<TextFragment>{word(std::move(text), 0.2, y, 0.05)};
    };
    GridBuilder::Grid grid{{cell("Date", 0.1), cell("Amount", 0.1)},
                           {cell("01/02", 0.12), cell("12.00", 0.12)},
                           {{}, cell("note", 0.131)},
                           {cell("02/02", 0.15), cell("13.00", 0.15)}};
    std::vector<ClosedRange> bands{{0.1, 0.11}, {0.12, 0.13}, {0.131, 0.141}, {0.15, 0.16}};
    std::vector<CellSpan> spans;
    GridBuilder::joinWrappedRows(grid, bands, spans, 1, {});
    EXPECT_EQ(grid.size(), 4u);
}

// Category labels set on their own lines, centred beside blocks of two item rows.
FragmentBuilder labelledBlocks(bool extraRow) {
    FragmentBuilder page;
    page.row(0.18, {{0.05, "Category"}, {0.25, "Item"}, {0.45, "Qty"}, {0.6, "Amount"}})
        .row(0.20, {{0.25, "Apples"}, {0.45, "2"}, {0.6, "3.50"}})
        .at(0.05, 0.21, "Food")
        .row(0.22, {{0.25, "Pears"}, {0.45, "1"}, {0.6, "1.20"}})
        .row(0.24, {{0.25, "Bus"}, {0.45, "1"}, {0.6, "2.00"}})
        .at(0.05, 0.25, "Travel")
        .row(0.26, {{0.25, "Train"}, {0.45, "2"}, {0.6, "9.00"}});
    if (extraRow)
        page.row(0.28, {{0.25, "Taxi"}, {0.45, "1"}, {0.6, "15.00"}});
    return page;
}

TEST(GridRepairs, LabelsCentredBesideBlocksBecomeRowSpans) {
    auto tables = GridBuilder{}.buildTables(labelledBlocks(false), 0);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].textGrid(), (Grid{{"Category", "Item", "Qty", "Amount"},
                                          {"Food", "Apples", "2", "3.50"},
                                          {"", "Pears", "1", "1.20"},
                                          {"Travel", "Bus", "1", "2.00"},
                                          {"", "Train", "2", "9.00"}}));
    ASSERT_TRUE(tables[0].spans);
    EXPECT_EQ(*tables[0].spans, (std::vector<CellSpan>{{1, 0, 2, 1}, {3, 0, 2, 1}}));
    EXPECT_EQ(tables[0].geometry->rows.size(), 5u);

    // A detail row below the last block with no label of its own: no change.
    tables = GridBuilder{}.buildTables(labelledBlocks(true), 0);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].rowCount(), 8);
    EXPECT_FALSE(tables[0].spans);
}

TEST(GridRepairs, NumericLabelStopsTheRowSpanRepair) {
    FragmentBuilder page = labelledBlocks(false);
    // Replace the Travel label by a date written with digits.
    FragmentBuilder dated;
    for (auto fragment : page.fragments()) {
        if (fragment.text == "Travel")
            fragment.text = "12/05";
        dated.add(fragment);
    }
    const auto tables = GridBuilder{}.buildTables(dated, 0);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].rowCount(), 7);
    EXPECT_FALSE(tables[0].spans);
}

} // namespace
} // namespace vx
