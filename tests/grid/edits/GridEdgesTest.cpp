/*
 * Checks how the edges of a table grid are derived, edited, hit-tested, placed on the page and
 * stored as JSON. Edges start as closed ranges, taken from a table's geometry or from the extents
 * of its words; neighbouring ranges share one edge, so n ranges give n + 1 edges, and no ranges
 * give none. The editing tests build a grid by hand, in the order xs, ys, skew, aspect ratio, and
 * often run several calls on one object, so an expectation can depend on the calls before it.
 */
#include "grid/GridEdges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "core/Json.h"
#include "grid/Deskew.h"
#include "grid/TableFixtures.h"

namespace vx {
namespace {

using testing::tableOf;
using testing::word;
using Edges = std::vector<double>;

// A failed ASSERT_EQ leaves this helper but not the calling test. It has to come before the loop,
// which would otherwise read past the end of a shorter expected list.
void expectEdges(const Edges& actual, const Edges& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << "edge " << i;
}

struct RangesCase {
    std::string_view name;
    std::vector<ClosedRange> ranges;
    Edges expected;
};

const RangesCase kRangesCases[] = {
    {"Empty", {}, {}},
    {"One", {{0.2, 0.4}}, {0.2, 0.4}},
    {"GapsAtMidpoints", {{0.1, 0.3}, {0.35, 0.6}, {0.6, 0.9}}, {0.1, 0.325, 0.6, 0.9}},
    {"TouchingShareOneEdge", {{0.1, 0.5}, {0.5, 0.9}}, {0.1, 0.5, 0.9}},
    {"OverlapsAreSpread", {{0.1, 0.5}, {0.2, 0.3}, {0.25, 0.9}}, {0.1, 0.35, 0.3501, 0.9}},
};

class EdgesFromRanges : public ::testing::TestWithParam<RangesCase> {};

TEST_P(EdgesFromRanges, PlaceEdgesBetweenRanges) {
    expectEdges(edgesFromRanges(GetParam().ranges), GetParam().expected);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(GridEdges, EdgesFromRanges, ::testing::ValuesIn(kRangesCases),
                         [](const auto& info) { return std::string(info.param.name); });

ExtractedTable twoByTwo() {
    return tableOf({{{word("Date", 0.1, 0.1, 0.05)}, {word("Amount", 0.3, 0.1, 0.08)}},
                    {{word("01/02", 0.1, 0.13, 0.05)}, {word("12.00", 0.32, 0.13, 0.06)}}});
}

TEST(GridEdges, OfTableComeFromGeometryOrFragments) {
    ExtractedTable table = twoByTwo();
    const auto fromFragments = gridEdgesOfTable(table);
    ASSERT_TRUE(fromFragments);
    // The first column's words end at 0.1 + 0.05 = 0.15 and the second's start at 0.3, which puts
    // the shared edge at 0.225.
    expectEdges(fromFragments->xs, {0.1, 0.225, 0.38});
    expectEdges(fromFragments->ys, {0.1, 0.12, 0.14});
    EXPECT_EQ(fromFragments->skewRadians, 0.0);
    EXPECT_EQ(fromFragments->aspectRatio, 1.0);

    // This geometry differs from the words: it ends at 0.4 instead of 0.38 and has one row instead
    // of two. The expectations below therefore tell which source was used.
    table.geometry = GridGeometry{{{0.1, 0.2}, {0.25, 0.4}}, {{0.1, 0.12}}, 0.01, 0.75};
    table.pages = {0, 1}; // not looked at when there is a geometry
    const auto fromGeometry = gridEdgesOfTable(table);
    ASSERT_TRUE(fromGeometry);
    expectEdges(fromGeometry->xs, {0.1, 0.225, 0.4});
    expectEdges(fromGeometry->ys, {0.1, 0.12});
    EXPECT_EQ(fromGeometry->skewRadians, 0.01);
    EXPECT_EQ(fromGeometry->aspectRatio, 0.75);
}

TEST(GridEdges, OfTableAreAbsentWithoutEvidence) {
    ExtractedTable twoPages = twoByTwo();
    twoPages.pages = {0, 1};
    EXPECT_FALSE(gridEdgesOfTable(twoPages));

    ExtractedTable noRows = twoByTwo();
    noRows.rows.clear();
    EXPECT_FALSE(gridEdgesOfTable(noRows));

    // With both cells empty the column has no words to take an extent from, and the whole result
    // is absent rather than one edge short.
    ExtractedTable emptyColumn = twoByTwo();
    emptyColumn.rows[0][1] = emptyCell();
    emptyColumn.rows[1][1] = emptyCell();
    EXPECT_FALSE(gridEdgesOfTable(emptyColumn));

    ExtractedTable emptyRow = twoByTwo();
    emptyRow.rows[1] = {emptyCell(), emptyCell()};
    EXPECT_FALSE(gridEdgesOfTable(emptyRow));
}

GridEdges threeColumns() {
    return GridEdges{{0.1, 0.5, 0.9}, {0.1, 0.2}, 0, 1};
}

// Outer edges stop at the page bounds 0 and 1, and neighbours keep 0.004 between them: asking for
// 0.95 next to the edge at 0.9 gives 0.896.
TEST(GridEdges, MovesStayInsideTheirLimits) {
    GridEdges edges = threeColumns();
    edges.moveColumnEdge(0, -0.2);
    expectEdges(edges.xs, {0, 0.5, 0.9});
    edges.moveColumnEdge(1, 0.95);
    expectEdges(edges.xs, {0, 0.896, 0.9});
    edges.moveColumnEdge(2, 1.3);
    expectEdges(edges.xs, {0, 0.896, 1});
    // Indexes 3 and -1 name no edge, and such moves change nothing.
    edges.moveColumnEdge(3, 0.5);
    edges.moveColumnEdge(-1, 0.5);
    expectEdges(edges.xs, {0, 0.896, 1});
    edges.moveRowEdge(1, 0.15);
    expectEdges(edges.ys, {0.1, 0.15});

    // The middle edge would have to be at least 0.104 and at most 0.103. No position fits, so it
    // stays where it is.
    GridEdges crowded{{0.1, 0.105, 0.107}, {}, 0, 1};
    crowded.moveColumnEdge(1, 0.2);
    expectEdges(crowded.xs, {0.1, 0.105, 0.107});
}

TEST(GridEdges, InsertsOnlyWellApartFromOtherEdges) {
    GridEdges edges = threeColumns();
    // The first two are 0.0035 and 0.0039 from an existing edge, under the 0.004 gap. The third
    // lies outside the grid, which an insert does not widen.
    EXPECT_FALSE(edges.insertColumnEdge(0.1035));
    EXPECT_FALSE(edges.insertColumnEdge(0.5039));
    EXPECT_FALSE(edges.insertColumnEdge(0.95));
    EXPECT_EQ(edges.insertColumnEdge(0.3), 1);
    expectEdges(edges.xs, {0.1, 0.3, 0.5, 0.9});
    EXPECT_EQ(edges.columnCount(), 3);
    EXPECT_EQ(edges.insertRowEdge(0.15), 1);
    EXPECT_EQ(edges.rowCount(), 2);

    // Without outer edges there is no inside to insert into, and the count is 0 rather than edges
    // minus one.
    GridEdges none;
    EXPECT_FALSE(none.insertColumnEdge(0.5));
    EXPECT_EQ(none.columnCount(), 0);
}

TEST(GridEdges, RemovesOnlyInnerEdges) {
    GridEdges edges{{0.1, 0.3, 0.5, 0.9}, {0.1, 0.2, 0.3}, 0, 1};
    // The outer edges hold the extent of the grid, so removing 0 or 3 does nothing, like the
    // unknown index 7.
    edges.removeColumnEdge(0);
    edges.removeColumnEdge(3);
    edges.removeColumnEdge(7);
    expectEdges(edges.xs, {0.1, 0.3, 0.5, 0.9});
    edges.removeColumnEdge(1);
    expectEdges(edges.xs, {0.1, 0.5, 0.9});
    edges.removeRowEdge(1);
    expectEdges(edges.ys, {0.1, 0.3});
}

TEST(GridEdges, HitTestPrefersColumnEdgesAndStaysNearTheGrid) {
    // Binary fractions, so that equal distances compare equal.
    const GridEdges edges{{0.125, 0.5, 0.875}, {0.25, 0.375, 0.625}, 0, 1};
    using Line = GridEdges::Line;
    // This is 1/256, so the point below is exactly as far from the column edge as from the row
    // edge, and the tie goes to the column.
    const double d = 0.00390625;
    EXPECT_EQ(edges.lineNear({0.5 + d, 0.375 + d}, 0.005), Line(GridEdges::Vertical{1}));
    // Distance comes before the preference for columns: the row edge is 0.002 away, the column
    // edge 0.004.
    EXPECT_EQ(edges.lineNear({0.504, 0.377}, 0.005), Line(GridEdges::Horizontal{1}));
    EXPECT_EQ(edges.lineNear({0.3, 0.622}, 0.005), Line(GridEdges::Horizontal{2}));
    EXPECT_FALSE(edges.lineNear({0.3, 0.3}, 0.005));
    // Beside the row span by more than the tolerance, however close in x.
    EXPECT_FALSE(edges.lineNear({0.5, 0.635}, 0.005));
    // 0.629 is 0.004 past the last row edge, within the tolerance, so the column line can still be
    // hit.
    EXPECT_EQ(edges.lineNear({0.5, 0.629}, 0.005), Line(GridEdges::Vertical{1}));

    // With no row edges to bound them, column lines can be hit at any height of the page.
    const GridEdges noRows{{0.1, 0.5}, {}, 0, 1};
    EXPECT_EQ(noRows.lineNear({0.1, 0.95}, 0.01), Line(GridEdges::Vertical{0}));
}

TEST(GridEdges, CellBoxesFollowTheSkew) {
    // A skew of 0.002 is small enough to be treated as none, so the box comes out unrotated; the
    // 0.01 set below is applied.
    GridEdges edges{{0.2, 0.4}, {0.3, 0.35}, 0.002, 0.75};
    const BoundingBox plain = edges.cellBox(0, 0);
    EXPECT_DOUBLE_EQ(plain.x, 0.2);
    EXPECT_DOUBLE_EQ(plain.y, 0.3);
    EXPECT_NEAR(plain.width, 0.2, 1e-12);
    EXPECT_NEAR(plain.height, 0.05, 1e-12);

    edges.skewRadians = 0.01;
    const BoundingBox turned = edges.cellBox(0, 0);
    EXPECT_EQ(turned, Deskew::rotateBox(0.2, 0.3, 0.2, 0.05, 0.01, 0.75));
    EXPECT_GT(turned.height, 0.05 + 0.001);
    // The corner of the cell goes to the page and back unchanged.
    const auto corner = edges.gridToPage({0.2, 0.3});
    const auto back = edges.pageToGrid(corner);
    EXPECT_NEAR(back.x, 0.2, 1e-12);
    EXPECT_NEAR(back.y, 0.3, 1e-12);
    // Shows that the skew really moved the corner; otherwise the round trip would also pass if
    // both conversions did nothing.
    EXPECT_GT(std::abs(corner.y - 0.3), 1e-4);
}

TEST(GridEdges, LinesRunAcrossTheGridOrThePage) {
    const GridEdges edges{{0.1, 0.5}, {0.2, 0.6}, 0, 1};
    const auto [top, bottom] = edges.columnLine(1);
    EXPECT_EQ(top, (GridEdges::Point{0.5, 0.2}));
    EXPECT_EQ(bottom, (GridEdges::Point{0.5, 0.6}));
    // With no column edges to end at, a row line runs over the full page width, from 0 to 1.
    const GridEdges noColumns{{}, {0.3}, 0, 1};
    const auto [left, right] = noColumns.rowLine(0);
    EXPECT_EQ(left, (GridEdges::Point{0, 0.3}));
    EXPECT_EQ(right, (GridEdges::Point{1, 0.3}));

    const GridGeometry geometry = edges.gridGeometry();
    EXPECT_EQ(geometry.columns, (std::vector<ClosedRange>{{0.1, 0.5}}));
    EXPECT_EQ(geometry.rows, (std::vector<ClosedRange>{{0.2, 0.6}}));
}

TEST(GridEdges, JsonRoundTripNeedsEveryKey) {
    const GridEdges edges{{0.1, 0.9}, {0.2, 0.8}, 0, 0.75};
    const Json json = edges;
    EXPECT_EQ(json::dump(json), R"({"xs":[0.1,0.9],"ys":[0.2,0.8],"skewRadians":0.0,)"
                                R"("aspectRatio":0.75})");
    EXPECT_EQ(json.get<GridEdges>(), edges);

    Json extra = json;
    extra["note"] = "ignored";
    EXPECT_EQ(extra.get<GridEdges>(), edges);

    // Decoding fills in no default for an absent key, whereas an unknown key is ignored.
    Json missing = json;
    missing.erase("aspectRatio");
    EXPECT_THROW((void)missing.get<GridEdges>(), DecodingError);
    Json wrongType = json;
    wrongType["xs"] = "0.1";
    EXPECT_THROW((void)wrongType.get<GridEdges>(), DecodingError);
}

} // namespace
} // namespace vx
