/*
 * Checks the two steps that ready recognised regions for reading: joining parts of one table
 * stacked on each other, and settling the box and word pool of each region. The fixtures are built
 * from plain coordinates, so each expected edge can be worked out by hand. prepareRegion takes the
 * boxes of all regions by reference and may write the grown box back, so tests that call it work
 * on their own copy. RuleSwitch turns a rule off for the length of one callback, to show what that
 * rule changes.
 */
#include "grid/RegionPreparation.h"

#include <gtest/gtest.h>

#include <string_view>

#include "core/RuleSwitch.h"
#include "grid/TableFixtures.h"

namespace vx {
namespace {

using namespace RegionTables;
using testing::tableOf;
using testing::word;

// A region of two rows under three columns of cell boxes at 0.1, 0.3 and 0.5;
// `shift` moves the last column's cells.
Region stackedPart(double top, std::string label, double shift = 0) {
    Region region;
    region.table = tableOf({{{word(label, 0.12, top, 0.04)}, {}, {}},
                            {{word(label + "2", 0.12, top + 0.02, 0.04)}, {}, {}}});
    region.table.bbox = BoundingBox{0.1, top, 0.6, 0.04};
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Only the cell boxes move with the shift; the words and the region's own box stay
            // put, so a refused merge can be put down to the columns.
            const double x = 0.1 + 0.2 * c + (c == 2 ? shift : 0);
            region.cells.push_back({r, c, {x, top + 0.02 * r, 0.2, 0.02}});
        }
    }
    return region;
}

TEST(RegionPreparation, StackedContinuationsAreMerged) {
    Region lower = stackedPart(0.15, "b");
    // The lower part is passed in first, so the merge has to order the parts by position. Its row
    // numbers then move down by the two rows above it: the span at row 1 ends up at row 3.
    lower.table.spans = std::vector<CellSpan>{{1, 0, 1, 2}};
    const auto merged = mergeStackedRegions({lower, stackedPart(0.1, "a")});
    ASSERT_EQ(merged.size(), 1u);
    const Region& region = merged.front();
    EXPECT_EQ(region.table.textGrid(),
              (std::vector<std::vector<std::string>>{
                  {"a", "", ""}, {"a2", "", ""}, {"b", "", ""}, {"b2", "", ""}}));
    ASSERT_TRUE(region.table.bbox);
    EXPECT_NEAR(region.table.bbox->maxY(), 0.19, 1e-12);
    EXPECT_EQ(region.table.spans, (std::vector<CellSpan>{{3, 0, 1, 2}}));
    ASSERT_EQ(region.cells.size(), 12u);
    // The upper part supplies cells 0 to 5, so cell 6 is the lower part's first, with row 0 + 2.
    EXPECT_EQ(region.cells[6].row, 2);
    EXPECT_EQ(region.cells[11].row, 3);
}

struct StackCase {
    std::string_view name;
    double secondTop; // the first region ends at 0.14
    double shift;
    std::size_t regions;
};

const StackCase kStackCases[] = {
    {"SmallGap", 0.15, 0, 1},      {"SlightOverlap", 0.135, 0, 1},  {"WideGap", 0.175, 0, 2},
    {"LargeOverlap", 0.125, 0, 2}, {"ColumnMoved", 0.15, 0.031, 2},
};

class StackedRegions : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackedRegions, MergeOnlyCloseAlignedParts) {
    const auto merged = mergeStackedRegions(
        {stackedPart(0.1, "a"), stackedPart(GetParam().secondTop, "b", GetParam().shift)});
    EXPECT_EQ(merged.size(), GetParam().regions);
}

INSTANTIATE_TEST_SUITE_P(RegionPreparation, StackedRegions, ::testing::ValuesIn(kStackCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegionPreparation, RegionBoxFallsBackOnTheCellWords) {
    Region region = stackedPart(0.1, "a");
    region.table.bbox.reset();
    const auto box = regionBox(region);
    ASSERT_TRUE(box);
    // The words run from 0.1 to 0.12 + 0.01 down and end at 0.12 + 0.04 across, well inside the
    // 0.6 wide box that was removed.
    EXPECT_NEAR(box->y, 0.1, 1e-12);
    EXPECT_NEAR(box->maxY(), 0.13, 1e-12);
    EXPECT_NEAR(box->maxX(), 0.16, 1e-12);
    for (auto& row : region.table.rows)
        row = {emptyCell(), emptyCell(), emptyCell()};
    EXPECT_FALSE(regionBox(region));
}

// Two regions side by side; the left one's last word reaches 0.005 past the
// right one's left edge.
struct SideBySide {
    TextFragment leftWord = word("Coffee", 0.12, 0.15, 0.05);
    TextFragment overhang = word("Payment", 0.38, 0.15, 0.075);
    TextFragment rightWord = word("12.50", 0.5, 0.15, 0.04);
    Region left;
    Region right;
    SideBySide() {
        left.table = tableOf({{{leftWord}}});
        left.table.bbox = BoundingBox{0.1, 0.1, 0.3, 0.2};
        right.table = tableOf({{{rightWord}}});
        right.table.bbox = BoundingBox{0.45, 0.1, 0.3, 0.2};
    }
    std::vector<TextFragment> page() const { return {leftWord, overhang, rightWord}; }
    std::vector<std::optional<BoundingBox>> boxes() const {
        return {left.table.bbox, right.table.bbox};
    }
};

TEST(RegionPreparation, NeighboursLimitGrowthAndKeepTheirWords) {
    const SideBySide page;
    auto boxes = page.boxes();
    const PreparedRegion prepared = prepareRegion(page.left, 0, boxes, page.page(), false);
    // The overhanging word ends at 0.38 + 0.075 = 0.455, but growth stops at the neighbour's left
    // edge.
    EXPECT_NEAR(prepared.box.maxX(), 0.45, 1e-12);
    EXPECT_EQ(boxes[0], prepared.box);
    EXPECT_EQ(prepared.pool, (std::vector<TextFragment>{page.leftWord, page.overhang}));
    // The word still counts as inside the capped box although it sticks out by 0.005; its centre
    // is at 0.4175.
    EXPECT_EQ(fragmentsInBox(prepared.pool, prepared.box),
              (std::vector<TextFragment>{page.leftWord, page.overhang}));

    // A fresh copy is needed because the call above has already changed its first box.
    auto unlimited = page.boxes();
    const PreparedRegion withoutRule =
        RuleSwitch::withRulesOff(RuleSet{Rule::regionWideColumn}, [&] {
            return prepareRegion(page.left, 0, unlimited, page.page(), false);
        });
    EXPECT_NEAR(withoutRule.box.maxX(), 0.455, 1e-12);
    EXPECT_EQ(unlimited, page.boxes());
    EXPECT_EQ(withoutRule.pool, page.page());
}

TEST(RegionPreparation, TrustedBoxesStayAndSeeEveryWord) {
    const SideBySide page;
    auto boxes = page.boxes();
    const PreparedRegion prepared = prepareRegion(page.left, 0, boxes, page.page(), true);
    EXPECT_EQ(prepared.box, *page.left.table.bbox);
    EXPECT_EQ(prepared.pool, page.page());
    EXPECT_EQ(boxes, page.boxes());
}

} // namespace
} // namespace vx
