/*
 * Checks that text is read back from chosen regions of a rendered page, with results kept per
 * region and positions given as fractions of the whole page. The reading tests run the recogniser
 * on three known cells, while the last two check line assignment and cache tags on plain numbers.
 */
#include "ocr/VisionTextRecognizer.h"

#include <gtest/gtest.h>

#include "ocr/PageRenderer.h"

namespace vx {
namespace {

// Three cells' worth of text on a page, at known places.
Image cellsPage() {
    testing::PageCanvas canvas(800, 400);
    canvas.text("1,207.83", 100, 100, 14);
    canvas.text("Salary", 400, 100, 14);
    canvas.text("-950.00", 100, 300, 14);
    return canvas.image();
}

// Pixels divided by the page size: this cell spans 90 to 210 across and 80 to 110 down, around the
// baseline at 100.
const BoundingBox amountCell{90.0 / 800, 80.0 / 400, 120.0 / 800, 30.0 / 400};
const BoundingBox salaryCell{390.0 / 800, 80.0 / 400, 120.0 / 800, 30.0 / 400};
const BoundingBox lowerCell{90.0 / 800, 280.0 / 400, 120.0 / 800, 30.0 / 400};

TEST(RegionRereading, ReadsEachRegionIntoItsOwnListAtPageCoordinates) {
    // The second region lies off the page; its empty list must hold its place so that later
    // results keep their index.
    const std::vector<BoundingBox> regions{amountCell, {1.5, 1.5, 0.1, 0.1}, salaryCell, lowerCell};
    const auto result =
        VisionTextRecognizer().recognizeRegions(cellsPage(), regions, 6, 4.0, 2, std::nullopt);
    ASSERT_EQ(result.size(), 4u);
    ASSERT_EQ(result[0].size(), 1u);
    EXPECT_EQ(result[0][0].text, "1,207.83");
    EXPECT_TRUE(result[1].empty()) << "outside the image";
    ASSERT_EQ(result[2].size(), 1u);
    EXPECT_EQ(result[2][0].text, "Salary");
    ASSERT_EQ(result[3].size(), 1u);
    EXPECT_EQ(result[3][0].text, "-950.00");
    const auto& box = result[3][0].bbox();
    // The text starts at 100 and the cell at 90, a gap of 0.0125, so the tolerance rejects a box
    // that merely repeats the cell.
    EXPECT_NEAR(box.x, 100.0 / 800, 0.01);
    EXPECT_NEAR(box.y + box.height, 300.0 / 400, 0.02);
    EXPECT_EQ(result[3][0].provenance.page, 6);
    EXPECT_EQ(result[3][0].provenance.source, TextSource::ocr);
}

TEST(RegionRereading, SingleRegionAndEmptyLists) {
    const auto fragments = VisionTextRecognizer().recognizeRegion(cellsPage(), 1, salaryCell, 6);
    ASSERT_EQ(fragments.size(), 1u);
    EXPECT_EQ(fragments[0].text, "Salary");
    EXPECT_NEAR(fragments[0].bbox().x, 400.0 / 800, 0.01);
    EXPECT_TRUE(
        VisionTextRecognizer().recognizeRegions(cellsPage(), {}, 0, 4, 1, std::nullopt).empty());
    // A region 0.001 wide covers less than one of the 800 pixels.
    EXPECT_TRUE(
        VisionTextRecognizer().recognizeRegion(cellsPage(), 0, {0.1, 0.1, 0.001, 0.5}, 4).empty());
}

TEST(RegionRereading, LinesBelongToTheCropAboveWithinTwelvePixels) {
    // The first crop spans 24 to 24 + 10 * 4 = 64 and the second starts at 88. A line at 74 is 10
    // below the first and still belongs to it; one at 77 is 13 below and belongs to none.
    const std::vector<double> slotTops{24, 24 + 10 * 4.0 + 24};
    const std::vector<int> heights{10, 1};
    EXPECT_EQ(VisionTextRecognizer::slotForLine(slotTops, heights, 4, 24 + 40 + 10), 0u);
    EXPECT_FALSE(VisionTextRecognizer::slotForLine(slotTops, heights, 4, 24 + 40 + 13).has_value());
    EXPECT_FALSE(VisionTextRecognizer::slotForLine(slotTops, heights, 4, 10).has_value())
        << "top margin";
    EXPECT_EQ(VisionTextRecognizer::slotForLine(slotTops, heights, 4, 90), 1u);
}

TEST(RegionRereading, RegionsTag) {
    const auto tags = VisionTextRecognizer().cacheTags(
        {{0.1, 0.2, 0.3, 0.05}, {0.5, 0.5, 0.25, 0.125}}, 2, 4, 1, std::nullopt);
    EXPECT_EQ(tags,
              (std::vector<std::string>{"page 2", "upscale 4.0", "perBatch 1", "minHeight default",
                                        "0.1,0.2,0.3,0.05;0.5,0.5,0.25,0.125"}));
}

} // namespace
} // namespace vx
