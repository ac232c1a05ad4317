/*
 * Checks how boxes, fragments, rulings, whole pages and vision regions move under quarter turns of
 * a frame whose width and height are both 1. The box tests pin the arithmetic with worked numbers,
 * and the later ones check that nested copies in table cells move along with the lists beside
 * them. Direction matters: unrotatePage undoes unrotateFragments when both get the same count, and
 * unrotatedVisionRegions with a count of 1 moves a table box as unrotateBox does with 3.
 */
#include "pipeline/TurnedPage.h"

#include "ocr/OrientationDetector.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx {
namespace {

using namespace TurnedPage;

TextFragment fragment(std::string text, BoundingBox box) {
    return TextFragment{std::move(text), Provenance(0, box, TextSource::ocr, 0.9), {}, {}, {}};
}

// The turned values come from sums such as 1 - 0.2 - 0.05, which binary floating point need not
// give as exactly 0.75, hence a tolerance in place of equality.
void expectNear(const BoundingBox& actual, const BoundingBox& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.width, expected.width, 1e-12);
    EXPECT_NEAR(actual.height, expected.height, 1e-12);
}

TEST(QuarterTurns, MapBoxesAsTheFrameTurns) {
    const BoundingBox box{0.1, 0.2, 0.3, 0.05};
    expectNear(OrientationDetector::unrotateBox(0, box), box);
    // One turn takes x from 1 - y - height, here 1 - 0.2 - 0.05 = 0.75, takes y from the old x,
    // and swaps width and height. Three turns take x from the old y and y from 1 - x - width, here
    // 1 - 0.1 - 0.3 = 0.6.
    expectNear(OrientationDetector::unrotateBox(1, box), {0.75, 0.1, 0.05, 0.3});
    expectNear(OrientationDetector::unrotateBox(2, box), {0.6, 0.75, 0.3, 0.05});
    expectNear(OrientationDetector::unrotateBox(3, box), {0.2, 0.6, 0.05, 0.3});
    expectNear(OrientationDetector::unrotateBox(4, box), box);
    // Counts wrap modulo 4, so a negative count is a turn the other way and -1 equals 3.
    expectNear(OrientationDetector::unrotateBox(-1, box), OrientationDetector::unrotateBox(3, box));
    expectNear(OrientationDetector::unrotateBox(3, OrientationDetector::unrotateBox(1, box)), box);
}

TEST(QuarterTurns, CountsOfZeroOrFourLeaveInputsAsTheyAre) {
    const std::vector<TextFragment> fragments{fragment("a", {0.1, 0.1, 0.2, 0.1})};
    const std::vector<RulingLine> rulings{
        makeRulingLine(RulingLine::Axis::horizontal, 0.3, 0.1, 0.9)};
    // The comparison is exact here, so a count of 4 has to hand back the very same numbers; four
    // rounded turns could differ in the last bits.
    EXPECT_EQ(unrotateFragments(fragments, 0), fragments);
    EXPECT_EQ(unrotateFragments(fragments, 4), fragments);
    EXPECT_EQ(unrotateRulings(rulings, 0), rulings);
    EXPECT_EQ(unrotateRulings(rulings, 4), rulings);
}

class TurnedBack : public ::testing::TestWithParam<int> {};

TEST_P(TurnedBack, UnrotatePageUndoesUnrotateFragments) {
    const std::vector<TextFragment> original{fragment("12 Mar", {0.1, 0.2, 0.15, 0.02}),
                                             fragment("4.00", {0.7, 0.2, 0.1, 0.02})};
    Page page;
    page.fragments = unrotateFragments(original, GetParam());
    // The cells are built from the fragments already turned, so the page holds each box twice: in
    // its own list and inside the table. The loop below checks both places.
    page.tables.push_back(makeExtractedTable(
        Uuid::random(), {0}, BoundingBox{0.1, 0.2, 0.7, 0.02},
        {{cellFromFragments({page.fragments[0]}), cellFromFragments({page.fragments[1]})}}, 0,
        false, GridGeometry{{}, {}, 0.01, 1.4}));
    const Page back = unrotatePage(page, GetParam());
    for (std::size_t i = 0; i < original.size(); ++i) {
        expectNear(back.fragments[i].bbox(), original[i].bbox());
        expectNear(back.tables[0].rows[0][i].fragments[0].bbox(), original[i].bbox());
    }
    // The grid geometry describes the layout before the turn, and the turned table is expected to
    // drop it while keeping its cell texts.
    EXPECT_EQ(back.tables[0].geometry, std::nullopt);
    EXPECT_EQ(back.tables[0].rows[0][0].text, "12 Mar");
}

INSTANTIATE_TEST_SUITE_P(Counts, TurnedBack, ::testing::Values(1, 2, 3));

TEST(QuarterTurns, AHorizontalRulingTurnsVerticalAndAPointStaysHorizontal) {
    const auto turned =
        unrotateRulings({makeRulingLine(RulingLine::Axis::horizontal, 0.3, 0.1, 0.9),
                         RulingLine{RulingLine::Axis::vertical, 0.4, 0.5, 0.5}},
                        1);
    ASSERT_EQ(turned.size(), 2u);
    EXPECT_EQ(turned[0].axis, RulingLine::Axis::vertical);
    // The position tells the direction of the turn: 0.3 stays 0.3 one way and would become 0.7 the
    // other. The span from 0.1 to 0.9 mirrors onto itself, so it cannot tell them apart.
    EXPECT_NEAR(turned[0].position, 0.3, 1e-12);
    EXPECT_NEAR(turned[0].start, 0.1, 1e-12);
    EXPECT_NEAR(turned[0].end, 0.9, 1e-12);
    // Start and end of this ruling are both 0.5, so it has no length from which an axis could be
    // read.
    EXPECT_EQ(turned[1].axis, RulingLine::Axis::horizontal);
}

TEST(QuarterTurns, UnrotatePageKeepsGlyphBoxesAndEmptiesBlankCells) {
    Page page;
    page.index = 3;
    page.discardedGlyphs.push_back(DiscardedGlyph{"x", {0.1, 0.1, 0.01, 0.01}, "invisible", 3});
    page.unreadableRegions.push_back({0.0, 0.0, 0.5, 0.25});
    page.tables.push_back(makeExtractedTable(
        Uuid::random(), {3}, std::nullopt,
        {{Cell{" ", {fragment("", {0.1, 0.1, 0.1, 0.1}), fragment(" ", {0.3, 0.1, 0.1, 0.1})}}}}, 0,
        false, std::nullopt));
    const Page turned = unrotatePage(page, 2);
    // Discarded glyphs keep their boxes as they were, unlike the unreadable regions, which do
    // turn: the corner region moves to x = 1 - 0 - 0.5 and y = 1 - 0 - 0.25.
    EXPECT_EQ(turned.discardedGlyphs, page.discardedGlyphs);
    expectNear(turned.unreadableRegions[0], {0.5, 0.75, 0.5, 0.25});
    // A cell whose fragments hold nothing but blanks comes back with no text and no fragments,
    // even though it went in with the text " ".
    EXPECT_EQ(turned.tables[0].rows[0][0].text, std::nullopt);
    EXPECT_TRUE(turned.tables[0].rows[0][0].fragments.empty());
    EXPECT_EQ(turned.index, 3);
}

TEST(QuarterTurns, VisionRegionsTurnAsTheFragmentsDoAndPairCellBoxesByTable) {
    const BoundingBox tableBox{0.1, 0.2, 0.6, 0.3};
    const BoundingBox wordBox{0.15, 0.25, 0.1, 0.02};
    ExtractedTable table = makeExtractedTable(Uuid::random(), {0}, tableBox,
                                              {{cellFromFragments({fragment("9.99", wordBox)})}}, 0,
                                              false, std::nullopt);
    const std::vector<std::vector<VisionCell>> cellBoxes{{VisionCell{0, 0, wordBox}}};
    // Two tables meet one list of cell boxes. Lists are paired with tables by index, so the second
    // table gets no cells instead of an error or the first table's boxes.
    const auto regions = unrotatedVisionRegions({table, table}, cellBoxes, 1);
    ASSERT_EQ(regions.size(), 2u);
    const auto turnedWord = unrotateFragments({fragment("9.99", wordBox)}, 1).front().bbox();
    expectNear(*regions[0].table.bbox, OrientationDetector::unrotateBox(3, tableBox));
    expectNear(regions[0].table.rows[0][0].fragments[0].bbox(), turnedWord);
    ASSERT_EQ(regions[0].cells.size(), 1u);
    expectNear(regions[0].cells[0].box, turnedWord);
    EXPECT_TRUE(regions[1].cells.empty());
    EXPECT_EQ(unrotatedVisionRegions({table}, cellBoxes, 4).front().table, table);
}

} // namespace
} // namespace vx
