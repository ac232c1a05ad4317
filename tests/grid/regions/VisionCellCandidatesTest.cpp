/*
 * Checks how page words are matched to the cell boxes of a recognised table, and how candidate
 * tables are then built from those cells. The first two tests cover the lookup of one word, with
 * the plain search as the yardstick for the finder. The later tests share one small page of three
 * rows, whose region, words and builder tables differ from each other, so a result shows where its
 * rows, columns and text came from. Throughout, y grows downwards, so a larger y means a later
 * row.
 */
#include "grid/VisionCellCandidates.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"
#include "grid/TableFixtures.h"

namespace vx {
namespace {

using namespace RegionTables;
using testing::tableOf;
using testing::word;
using Grid = std::vector<std::vector<std::string>>;

// x and y give the corner, while the lookups go by the centre, which lies at (x + 0.02, y +
// 0.005).
TextFragment wordAt(std::string text, double x, double y) {
    return word(std::move(text), x, y, 0.04, 0.01);
}

TEST(VisionCells, WordsGoToTheSmallestHoldingCellInReadingOrder) {
    // The word's centre (0.15, 0.135) lies in both boxes, and the inner one wins with an area of
    // 0.01 against 0.25.
    const std::vector<VisionCell> nested{{0, 0, {0, 0, 0.5, 0.5}}, {1, 1, {0.1, 0.1, 0.1, 0.1}}};
    EXPECT_EQ(cellForFragment(nested, wordAt("x", 0.13, 0.13))->row, 1);
    const std::vector<VisionCell> sideBySide{{0, 0, {0, 0, 0.2, 0.1}}, {0, 1, {0.2, 0, 0.2, 0.1}}};
    // The centre falls on the shared edge x = 0.2, so both equal cells hold it and the earlier one
    // is taken. At x = 0.2 the centre is 0.22, clear of the first cell.
    EXPECT_EQ(cellForFragment(sideBySide, wordAt("x", 0.18, 0.02))->column, 0);
    EXPECT_EQ(cellForFragment(sideBySide, wordAt("x", 0.2, 0.02))->column, 1);
    // The centre y is 0.1015, below the cell's edge at 0.1 but still within the margin.
    EXPECT_EQ(cellForFragment(sideBySide, wordAt("x", 0.1, 0.0965))->column, 0);
    EXPECT_FALSE(cellForFragment(sideBySide, wordAt("x", 0.1, 0.2)));

    // "b" is 0.001 higher than "a" yet comes after it: words of nearly the same height form one
    // line, which is read by x.
    const auto ordered =
        readingOrder({wordAt("c", 0.1, 0.12), wordAt("b", 0.3, 0.1), wordAt("a", 0.1, 0.101)});
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0].text, "a");
    EXPECT_EQ(ordered[1].text, "b");
    EXPECT_EQ(ordered[2].text, "c");
}

// The finder files the cells by bands of height; every fragment must get the
// cell of a full search: smallest first, the first of equal areas, cells over
// several rows and bands, edges within the margin, and heights that are no
// number, where every cell is tried.
TEST(VisionCells, TheFinderGivesTheCellOfAFullSearch) {
    // Row heights run from 0.012 to 0.018, so the row edges fall at uneven distances.
    std::vector<VisionCell> grid;
    double y = 0.1;
    for (int r = 0; r < 40; ++r) {
        const double height = 0.012 + 0.001 * (r % 7);
        for (int c = 0; c < 5; ++c)
            grid.push_back({r, c, {0.1 + 0.16 * c, y, 0.16, height}});
        y += height;
    }
    grid.push_back({40, 0, {0.1, 0.05, 0.8, 0.05}});  // a heading over every column
    grid.push_back({41, 1, {0.26, 0.15, 0.16, 0.1}}); // a cell over several rows
    grid.push_back({42, 1, {0.26, 0.15, 0.1, 0.16}}); // of the same area, later
    grid.push_back({43, 2, {0.42, 0.3, 0.0, 0.0}});   // a point
    // The cell without a usable height goes into a second list, so the first one still exercises
    // the lookup by bands.
    std::vector<VisionCell> lost = grid;
    lost.push_back({44, 0, {0.1, std::nan(""), 0.8, 0.1}});

    std::vector<std::pair<double, double>> points;
    // The lattice runs from -0.1 to 1.1 both ways, past the cells on every side, so misses are
    // compared as well as hits.
    for (int i = 0; i <= 120; ++i)
        for (int j = 0; j <= 240; ++j)
            points.emplace_back(-0.1 + 0.01 * i, -0.1 + 0.005 * j);
    // Probes 0.002 and 0.0021 beyond the top and bottom edges fall on either side of the margin,
    // where rounding in the finder would show first.
    for (const auto& cell : grid)
        for (const double edge : {cell.box.y - 0.002, cell.box.maxY() + 0.002, cell.box.y - 0.0021,
                                  cell.box.maxY() + 0.0021})
            points.emplace_back(cell.box.midX(), edge);
    for (const double odd : {std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        points.emplace_back(0.3, odd);
        points.emplace_back(odd, 0.3);
    }

    for (const auto* cells : {&grid, &lost}) {
        const CellFinder finder(*cells);
        int found = 0;
        for (const auto& [x, centreY] : points) {
            // A word's centre: half its 0.04 by 0.01 box from its corner.
            const TextFragment fragment = wordAt("x", x - 0.02, centreY - 0.005);
            // Each cell has its own row and column.
            const auto place = [](const std::optional<VisionCell>& cell) {
                return cell ? std::optional(std::pair{cell->row, cell->column}) : std::nullopt;
            };
            const auto expected = place(cellForFragment(*cells, fragment));
            EXPECT_EQ(place(finder.cellFor(fragment)), expected) << x << " " << centreY;
            found += expected ? 1 : 0;
        }
        // Two empty answers also compare equal, so this makes sure that thousands of the points
        // really hit a cell.
        EXPECT_GT(found, 5000);
    }
    EXPECT_FALSE(CellFinder({}).cellFor(wordAt("x", 0.1, 0.1)));
}

// Two recognised columns (date, description) over three rows; the first date
// cell is drawn over two rows. The amounts lie beside every cell box.
struct RecognisedRegion {
    TextFragment date1 = wordAt("01/02", 0.12, 0.105);
    TextFragment payee1 = wordAt("Coffee", 0.32, 0.105);
    TextFragment amount1 = wordAt("12.50", 0.55, 0.105);
    TextFragment payee2 = wordAt("Tea", 0.32, 0.125);
    TextFragment amount2 = wordAt("3.00", 0.55, 0.125);
    TextFragment date3 = wordAt("03/02", 0.12, 0.145);
    TextFragment payee3 = wordAt("Cake", 0.32, 0.145);
    TextFragment amount3 = wordAt("4.00", 0.55, 0.158); // just below the last row
    // Reaches to x = 0.6 and y = 0.17 and so takes in the amounts, whereas the cells end at 0.5
    // and 0.16.
    BoundingBox box{0.1, 0.1, 0.5, 0.07};

    // The table's own text is wrong in two places, "Cofee" and an empty last description, so a
    // test can tell it from the page's words. Five cells cover six places: the first date cell
    // spans y 0.1 to 0.14, and there is no cell for row 1, column 0.
    Region region() const {
        Region region;
        region.table =
            tableOf({{{date1}, {wordAt("Cofee", 0.32, 0.105)}}, {{}, {payee2}}, {{date3}, {}}});
        region.cells = {{0, 0, {0.1, 0.1, 0.2, 0.04}},
                        {0, 1, {0.3, 0.1, 0.2, 0.02}},
                        {1, 1, {0.3, 0.12, 0.2, 0.02}},
                        {2, 0, {0.1, 0.14, 0.2, 0.02}},
                        {2, 1, {0.3, 0.14, 0.2, 0.02}}};
        return region;
    }
    std::vector<TextFragment> fragments() const {
        return {date1, payee1, amount1, payee2, amount2, date3, payee3, amount3};
    }
    ExtractedTable threeColumns() const {
        return tableOf({{{date1}, {payee1}, {amount1}},
                        {{}, {payee2}, {amount2}},
                        {{date3}, {payee3}, {amount3}}});
    }
    // The rows are right, but date and description share a cell, which leaves the column split to
    // the recogniser.
    ExtractedTable oneColumn() const {
        return tableOf({{{date1, payee1}}, {{payee2}}, {{date3, payee3}}});
    }
};

TEST(VisionCells, RefilledKeepsTheGridAndTakesTheWordsInside) {
    const RecognisedRegion page;
    const Region region = page.region();
    const ExtractedTable refilled = refillVisionTable(region, page.fragments());
    EXPECT_EQ(refilled.textGrid(), (Grid{{"01/02", "Coffee"}, {"", "Tea"}, {"03/02", "Cake"}}));
    EXPECT_EQ(refilled.id, region.table.id);
    // Compares the whole fragment, so the word must come from the page and not merely read the
    // same.
    EXPECT_EQ(refilled.rows[0][1].fragments[0], page.payee1);
}

TEST(VisionCells, RowsTakeTheBuilderColumnsAndPlaceWordsBesideTheCells) {
    const RecognisedRegion page;
    const Region region = page.region();
    // The amounts belong to no cell and get their place from the builder's third column. The 3 is
    // the page index, which comes back in pages.
    const auto table =
        visionRowsTable(region, region.cells, {page.threeColumns()}, page.fragments(), 3, page.box);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->textGrid(),
              (Grid{{"01/02", "Coffee", "12.50"}, {"", "Tea", "3.00"}, {"03/02", "Cake", "4.00"}}));
    EXPECT_EQ(table->pages, (std::vector<int>{3}));
    EXPECT_EQ(table->bbox, page.box);
    EXPECT_EQ(table->headerRowCount, 0);
    EXPECT_NE(table->id, region.table.id);

    // With the rule off the third column stays, but the words beside the cells are no longer
    // placed in it.
    const auto withoutRule = RuleSwitch::withRulesOff(RuleSet{Rule::regionWideColumn}, [&] {
        return visionRowsTable(region, region.cells, {page.threeColumns()}, page.fragments(), 3,
                               page.box);
    });
    ASSERT_TRUE(withoutRule);
    EXPECT_EQ(withoutRule->textGrid(),
              (Grid{{"01/02", "Coffee", ""}, {"", "Tea", ""}, {"03/02", "Cake", ""}}));
}

TEST(VisionCells, ColumnsTakeTheBuilderRowsAndTheRecogniserColumns) {
    const RecognisedRegion page;
    const Region region = page.region();
    // Splits "01/02 Coffee" at the recogniser's column edge. The amounts have no column there and
    // are left out.
    const auto table =
        visionColumnsTable(region, region.cells, {page.oneColumn()}, page.fragments(), 0, page.box);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->textGrid(), (Grid{{"01/02", "Coffee"}, {"", "Tea"}, {"03/02", "Cake"}}));
}

TEST(VisionCells, NoCandidateWithoutAUsefulBuilderTable) {
    const RecognisedRegion page;
    const Region region = page.region();
    const auto fragments = page.fragments();
    EXPECT_FALSE(visionRowsTable(region, region.cells, {}, fragments, 0, page.box));
    EXPECT_FALSE(visionRowsTable(region, region.cells, {page.oneColumn()}, fragments, 0, page.box));
    // One such table is enough in the test above, but two for the same region give no candidate.
    EXPECT_FALSE(visionColumnsTable(region, region.cells, {page.oneColumn(), page.oneColumn()},
                                    fragments, 0, page.box));
    const ExtractedTable twoColumns = tableOf({{{page.date1}, {page.payee1}}, {{}, {page.payee2}}});
    EXPECT_FALSE(visionColumnsTable(region, region.cells, {twoColumns}, fragments, 0, page.box));
    // Only the first line's words: one row of text is left.
    const std::vector<TextFragment> firstLine{page.date1, page.payee1, page.amount1};
    EXPECT_FALSE(
        visionRowsTable(region, region.cells, {page.threeColumns()}, firstLine, 0, page.box));
    EXPECT_FALSE(
        visionColumnsTable(region, region.cells, {page.oneColumn()}, firstLine, 0, page.box));
}

} // namespace
} // namespace vx
