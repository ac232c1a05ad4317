#include "grid/RuledGrid.h"

#include <gtest/gtest.h>

#include "FragmentBuilder.h"
#include "grid/GridBuilder.h"

namespace vx {
namespace {

using testing::FragmentBuilder;
using testing::word;
using Grid = std::vector<std::vector<std::string>>;
using Axis = RulingLine::Axis;

// Four rows of date, description and amount in which the amount sits 0.015
// after the description: text positions alone see two columns.
FragmentBuilder ruledRows() {
    FragmentBuilder page;
    const std::vector<std::pair<std::string, std::string>> rows{
        {"Coffee", "3.50"}, {"Rent", "850.00"}, {"Books", "12.00"}, {"Tea", "2.00"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double y = 0.1 + 0.02 * static_cast<double>(i);
        page.at(0.05, y, "0" + std::to_string(i + 1) + "/02");
        page.box(rows[i].first, 0.15, y, 0.04, 0.01);
        page.box(rows[i].second, 0.205, y, 0.036, 0.01);
    }
    return page;
}

std::vector<RulingLine> frameRulings(double amountRulingTop = 0.095) {
    std::vector<RulingLine> rulings;
    for (const double x : {0.03, 0.12})
        rulings.push_back(makeRulingLine(Axis::vertical, x, 0.095, 0.175));
    rulings.push_back(makeRulingLine(Axis::vertical, 0.197, amountRulingTop, 0.175));
    rulings.push_back(makeRulingLine(Axis::vertical, 0.25, 0.095, 0.175));
    for (const double y : {0.095, 0.115, 0.135, 0.155, 0.175})
        rulings.push_back(makeRulingLine(Axis::horizontal, y, 0.03, 0.25));
    return rulings;
}

TEST(RuledGrid, TableIsRecutAlongItsRulings) {
    const GridBuilder builder;
    const auto textOnly = builder.buildTables(ruledRows(), 0);
    ASSERT_EQ(textOnly.size(), 1u);
    EXPECT_EQ(textOnly[0].columnCount(), 2);

    const auto tables = builder.buildPageTables(ruledRows(), 0, frameRulings());
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].textGrid(), (Grid{{"01/02", "Coffee", "3.50"},
                                          {"02/02", "Rent", "850.00"},
                                          {"03/02", "Books", "12.00"},
                                          {"04/02", "Tea", "2.00"}}));
    EXPECT_FALSE(tables[0].spans);
    ASSERT_TRUE(tables[0].geometry);
    ASSERT_EQ(tables[0].geometry->columns.size(), 3u);
    EXPECT_DOUBLE_EQ(tables[0].geometry->columns[1].lower, 0.12);
    EXPECT_DOUBLE_EQ(tables[0].geometry->columns[1].upper, 0.197);
    EXPECT_DOUBLE_EQ(tables[0].geometry->rows[1].lower, 0.115);
}

TEST(RuledGrid, CellsNoRulingSeparatesBecomeOneSpanningCell) {
    // The ruling before the amounts starts below the first row's centre.
    const auto tables = GridBuilder{}.buildPageTables(ruledRows(), 0, frameRulings(0.118));
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].textGrid()[0], (std::vector<std::string>{"01/02", "Coffee 3.50", ""}));
    EXPECT_EQ(tables[0].textGrid()[1][2], "850.00");
    ASSERT_TRUE(tables[0].spans);
    EXPECT_EQ(*tables[0].spans, (std::vector<CellSpan>{{0, 1, 1, 2}}));
}

TEST(RuledGrid, UnhelpfulRulingsLeaveTheTableAlone) {
    const GridBuilder builder;
    const ExtractedTable table = builder.buildTables(ruledRows(), 0).front();
    EXPECT_EQ(RuledGrid::buildRuledGrid(table, {}, false), table);
    // Rulings at the text's outer edges cut nothing.
    const std::vector<RulingLine> edges{makeRulingLine(Axis::vertical, 0.0505, 0.09, 0.18),
                                        makeRulingLine(Axis::vertical, 0.2405, 0.09, 0.18)};
    EXPECT_EQ(RuledGrid::buildRuledGrid(table, edges, false), table);
    // A ruling covering less than 30 % of the text height gives no cut.
    const std::vector<RulingLine> shortRuling{makeRulingLine(Axis::vertical, 0.197, 0.1, 0.12)};
    EXPECT_EQ(RuledGrid::buildRuledGrid(table, shortRuling, false), table);
    // Two rulings 0.004 apart are two cuts; the empty column between them
    // leaves the table as it was. 0.002 apart they are one cut.
    const auto pair = [](double gap) {
        return std::vector<RulingLine>{makeRulingLine(Axis::vertical, 0.12, 0.09, 0.18),
                                       makeRulingLine(Axis::vertical, 0.196, 0.09, 0.18),
                                       makeRulingLine(Axis::vertical, 0.196 + gap, 0.09, 0.18)};
    };
    EXPECT_EQ(RuledGrid::buildRuledGrid(table, pair(0.004), false), table);
    EXPECT_EQ(RuledGrid::buildRuledGrid(table, pair(0.002), false).columnCount(), 3);

    GridBuilder withoutRulings;
    withoutRulings.options.useRulings = false;
    EXPECT_EQ(withoutRulings.buildPageTables(ruledRows(), 0, frameRulings())[0].textGrid(),
              table.textGrid());
}

TEST(RuledGrid, CrossingCutsDependOnTolerance) {
    // Nine rows, two columns; a vertical ruling at 0.31 passes through the
    // first half of the wide word in the first row only.
    std::vector<std::vector<Cell>> rows;
    for (int r = 0; r < 9; ++r) {
        const double y = 0.1 + 0.02 * r;
        const double width = r == 0 ? 0.2 : 0.05;
        rows.push_back({cellFromFragments({word("name", 0.05, y, 0.05)}),
                        cellFromFragments({word("wide", 0.25, y, width)}),
                        cellFromFragments({word("1.00", 0.6, y, 0.03)})});
    }
    const ExtractedTable table =
        makeExtractedTable(Uuid::random(), {0}, std::nullopt, rows, 0, false, std::nullopt);
    const std::vector<RulingLine> rulings{makeRulingLine(Axis::vertical, 0.2, 0.09, 0.3),
                                          makeRulingLine(Axis::vertical, 0.31, 0.09, 0.3),
                                          makeRulingLine(Axis::vertical, 0.5, 0.09, 0.3)};
    EXPECT_EQ(RuledGrid::buildRuledGrid(table, rulings, false), table);
    const ExtractedTable tolerant = RuledGrid::buildRuledGrid(table, rulings, true);
    EXPECT_EQ(tolerant.columnCount(), 4);
    // Anchored at a third of its width, just past the cut, the wide word goes right of it.
    EXPECT_EQ(tolerant.textGrid()[0], (std::vector<std::string>{"name", "", "wide", "1.00"}));
    EXPECT_EQ(tolerant.textGrid()[1], (std::vector<std::string>{"name", "wide", "", "1.00"}));
}

TEST(RuledGrid, HorizontalRulingThroughWordsIsNoRowCut) {
    const ExtractedTable table = GridBuilder{}.buildTables(ruledRows(), 0).front();
    // Rulings between the rows, column rulings, and two strike-through
    // lines across the words of the first two rows.
    std::vector<RulingLine> rulings{makeRulingLine(Axis::vertical, 0.12, 0.09, 0.18),
                                    makeRulingLine(Axis::vertical, 0.197, 0.09, 0.18)};
    for (const double y : {0.107, 0.115, 0.127, 0.135, 0.155})
        rulings.push_back(makeRulingLine(Axis::horizontal, y, 0.03, 0.25));
    const ExtractedTable recut = RuledGrid::buildRuledGrid(table, rulings, false);
    ASSERT_EQ(recut.rowCount(), 4);
    ASSERT_EQ(recut.columnCount(), 3);
    ASSERT_TRUE(recut.geometry);
    EXPECT_DOUBLE_EQ(recut.geometry->rows[0].upper, 0.115);
    EXPECT_DOUBLE_EQ(recut.geometry->rows[1].upper, 0.135);
}

TEST(RuledGrid, RowCutsMustSeparateDatedLines) {
    std::vector<TextFragment> lines;
    for (int i = 0; i < 6; ++i)
        lines.push_back(word("0" + std::to_string(i + 1) + "/02", 0.05, 0.1 + 0.02 * i, 0.03));
    // Cuts between every line: rows. Cuts around blocks of three lines: frames.
    EXPECT_TRUE(RuledGrid::rowCutsSeparateRows(lines, {0.115, 0.135, 0.155, 0.175, 0.195}));
    EXPECT_FALSE(RuledGrid::rowCutsSeparateRows(lines, {0.095, 0.155, 0.215}));
    EXPECT_EQ(RuledGrid::clusterRulingPositions({0.1, 0.102, 0.104, 0.2}),
              (std::vector<double>{0.102, 0.2}));
}

TEST(RuledGrid, RowCutsMustNotJoinTextAboveADataLine) {
    struct Case {
        const char* name;
        std::vector<double> cuts;
        bool separates;
    };
    // A header line at 0.08 over dated lines at 0.10, 0.12 and 0.14.
    std::vector<TextFragment> lines{word("Date", 0.05, 0.08, 0.03)};
    for (int i = 0; i < 3; ++i)
        lines.push_back(word("0" + std::to_string(i + 1) + "/02", 0.05, 0.1 + 0.02 * i, 0.03));
    lines.push_back(word("wrapped", 0.05, 0.15, 0.03));
    const std::vector<Case> cases{
        {"a rule under the header and under every row", {0.095, 0.115, 0.135}, true},
        {"no rule under the header", {0.115, 0.135}, false},
        {"a wrapped line in a band of its own", {0.095, 0.115, 0.135, 0.152}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RuledGrid::rowCutsSeparateRows(lines, c.cuts), c.separates) << c.name;
}

// Rules under every row but none under the column names, with a section
// heading set close under them: the names keep a row of their own.
TEST(RuledGrid, ColumnNamesKeepTheirRowOverAHeadingWithNoRuleBetween) {
    FragmentBuilder page;
    page.row(0.080, {{0.05, "Date"}, {0.2, "Description"}, {0.8, "Amount"}})
        .row(0.092, {{0.05, "PAYMENTS AND OTHER CREDITS"}});
    std::vector<RulingLine> rulings{makeRulingLine(Axis::horizontal, 0.075, 0.03, 0.95)};
    for (int i = 0; i < 4; ++i) {
        const double y = 0.11 + 0.02 * i;
        page.row(y, {{0.05, "0" + std::to_string(i + 1) + "/03"},
                     {0.2, "Return"},
                     {0.8, std::to_string(10 + i) + ".00 CR"}});
        rulings.push_back(makeRulingLine(Axis::horizontal, y - 0.005, 0.03, 0.95));
    }
    rulings.push_back(makeRulingLine(Axis::horizontal, 0.185, 0.03, 0.95));
    const auto tables = GridBuilder{}.buildPageTables(page, 0, rulings);
    ASSERT_EQ(tables.size(), 1u);
    const Grid grid = tables[0].textGrid();
    ASSERT_GE(grid.size(), 3u);
    EXPECT_EQ(grid[0], (std::vector<std::string>{"Date", "Description", "Amount"}));
    EXPECT_EQ(grid[1][0], "PAYMENTS AND OTHER CREDITS");
    EXPECT_EQ(grid[2], (std::vector<std::string>{"01/03", "Return", "10.00 CR"}));
}

// Ruled cells centred vertically: a description of three lines with the date
// and amount on its middle line, the two other lines under the description.
TEST(RuledGrid, RowsWithCentredCellsAreCut) {
    std::vector<TextFragment> lines;
    for (int row = 0; row < 3; ++row) {
        const double top = 0.1 + 0.04 * row;
        lines.push_back(word("CARD PAYMENT TO", 0.12, top, 0.06));
        lines.push_back(word("0" + std::to_string(row + 1) + "/02", 0.05, top + 0.012, 0.03));
        lines.push_back(word("CORNER SHOP", 0.12, top + 0.012, 0.05));
        lines.push_back(word("12.50", 0.4, top + 0.012, 0.03));
        lines.push_back(word("LONDON", 0.12, top + 0.024, 0.03));
    }
    EXPECT_TRUE(RuledGrid::rowCutsSeparateRows(lines, {0.137, 0.177}));
}

TEST(RuledGrid, RegridByRulingsKeepsThePagesFragments) {
    // A skewed page: the table's fragments are turned upright, cut, and given back.
    const double skew = 0.01;
    const ExtractedTable table = GridBuilder{}.buildTables(ruledRows(), 0).front();
    std::vector<RulingLine> verticals;
    for (const auto& ruling : frameRulings())
        if (ruling.axis == Axis::vertical)
            verticals.push_back(ruling);
    // Rulings found in the image stand in the grid frame; with no skew they match the text.
    const ExtractedTable level = RuledGrid::regridTableByRulings(table, verticals, 0, 1.3);
    EXPECT_EQ(level.columnCount(), 3);
    EXPECT_EQ(level.geometry->aspectRatio, 1.3);

    const ExtractedTable turned = RuledGrid::regridTableByRulings(table, verticals, skew, 1.0);
    for (const auto& row : turned.rows)
        for (const auto& cell : row)
            for (const auto& fragment : cell.fragments)
                EXPECT_NE(std::find(ruledRows().fragments().begin(), ruledRows().fragments().end(),
                                    fragment),
                          ruledRows().fragments().end());
    EXPECT_EQ(RuledGrid::regridTableByRulings(table, {}, skew, 1.0), table);
}

} // namespace
} // namespace vx
