#include "ocr/ImageRulings.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "ocr/DocumentRecognizer.h"
#include "ocr/PageRenderer.h"

namespace vx {
namespace {

using ImageRulings::detectImageRulings;
using Axis = RulingLine::Axis;

cv::Mat white(int width, int height) {
    return cv::Mat(height, width, CV_8UC1, cv::Scalar(255));
}

TEST(ImageRulings, OnePixelVerticalLine) {
    cv::Mat pixels = white(200, 100);
    cv::line(pixels, {50, 0}, {50, 99}, cv::Scalar(0), 1);
    const auto lines = detectImageRulings(Image(pixels), 10, 0, 0.04);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].axis, Axis::vertical);
    EXPECT_DOUBLE_EQ(lines[0].position, 50.0 / 200);
    EXPECT_DOUBLE_EQ(lines[0].start, 0.0);
    EXPECT_DOUBLE_EQ(lines[0].end, 99.0 / 100);
}

TEST(ImageRulings, SizeGateBlankAndBlackPages) {
    EXPECT_TRUE(detectImageRulings(Image(white(16, 2000)), 10, 0, 0.04).empty());
    EXPECT_TRUE(detectImageRulings(Image(white(17, 17)), 10, 0, 0.04).empty());
    EXPECT_TRUE(detectImageRulings(Image(white(300, 300)), 10, 0, 0.04).empty());
    cv::Mat black(300, 300, CV_8UC1, cv::Scalar(0));
    cv::line(black, {0, 150}, {299, 150}, cv::Scalar(255), 1);
    EXPECT_TRUE(detectImageRulings(Image(black), 10, 0, 0.04).empty());
    EXPECT_TRUE(detectImageRulings(Image(), 10, 0, 0.04).empty());
}

TEST(ImageRulings, ThickBandsAreNotRules) {
    cv::Mat pixels = white(300, 200);
    cv::rectangle(pixels, cv::Rect(40, 0, 20, 200), cv::Scalar(0), cv::FILLED);  // 20 wide: dropped
    cv::rectangle(pixels, cv::Rect(200, 0, 10, 200), cv::Scalar(0), cv::FILLED); // 10 wide: kept
    const auto lines = detectImageRulings(Image(pixels), 10, 0, 0.04);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].position, 204.5 / 300, 1e-12);
}

TEST(ImageRulings, GapsUpToThreeAreBridgedAndSegmentsOfOneColumnJoin) {
    cv::Mat pixels = white(100, 400);
    cv::line(pixels, {30, 0}, {30, 99}, cv::Scalar(0), 1);
    cv::line(pixels, {30, 103}, {30, 199}, cv::Scalar(0), 1); // a gap of 3 rows
    cv::line(pixels, {70, 0}, {70, 99}, cv::Scalar(0), 1);
    cv::line(pixels, {70, 300}, {70, 399}, cv::Scalar(0), 1); // far apart, same column
    const auto lines = detectImageRulings(Image(pixels), 10, 0, 0.04);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0].end, 199.0 / 400);
    EXPECT_DOUBLE_EQ(lines[1].start, 0.0);
    EXPECT_DOUBLE_EQ(lines[1].end, 399.0 / 400);
}

TEST(ImageRulings, DashesShorterThanTheMinimumAreIgnored) {
    cv::Mat pixels = white(400, 100);
    for (int x = 0; x < 400; x += 20)
        cv::line(pixels, {x, 50}, {x + 10, 50}, cv::Scalar(0), 1);
    EXPECT_TRUE(detectImageRulings(Image(pixels), 10, 0, 0.04).empty());
}

TEST(ImageRulings, SkewedRulesComeOutStraightAndVerticalsFirst) {
    cv::Mat pixels = white(600, 600);
    cv::line(pixels, {300, 100}, {300, 500}, cv::Scalar(0), 2);
    cv::line(pixels, {100, 300}, {500, 300}, cv::Scalar(0), 2);
    const double angle = 2.0 * std::numbers::pi / 180;
    const cv::Mat turn = cv::getRotationMatrix2D({300, 300}, -2.0, 1.0);
    cv::Mat skewed;
    cv::warpAffine(pixels, skewed, turn, pixels.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar(255));
    const auto lines = detectImageRulings(Image(skewed), 10, angle, 0.04);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].axis, Axis::vertical);
    EXPECT_EQ(lines[1].axis, Axis::horizontal);
    EXPECT_NEAR(lines[0].position, 0.5, 0.005);
    EXPECT_NEAR(lines[0].end - lines[0].start, 400.0 / 600, 0.01);
    EXPECT_NEAR(lines[1].position, 0.5, 0.005);
    EXPECT_NEAR(lines[1].end - lines[1].start, 400.0 / 600, 0.01);
}

// A one-pixel line of a picture: its axis, the row or column it lies in, and
// the first and last pixel it covers along its length.
struct PixelLine {
    Axis axis;
    int at;
    int first;
    int last;
};

struct VectorScanCase {
    const char* name;
    int width;
    int height;
    std::vector<PixelLine> lines;
};

// Lines drawn into a picture and found by the scan come out the same as the
// same lines read from vectors: what a page without raster content is read by.
class VectorRulingsAsScanned : public ::testing::TestWithParam<VectorScanCase> {};

TEST_P(VectorRulingsAsScanned, MatchTheScanOfTheirPicture) {
    const VectorScanCase& c = GetParam();
    cv::Mat pixels = white(c.width, c.height);
    std::vector<RulingLine> vectors;
    for (const PixelLine& line : c.lines) {
        const bool upright = line.axis == Axis::vertical;
        if (upright)
            cv::line(pixels, {line.at, line.first}, {line.at, line.last}, cv::Scalar(0), 1);
        else
            cv::line(pixels, {line.first, line.at}, {line.last, line.at}, cv::Scalar(0), 1);
        // The line through the middle of its pixels, from the first pixel's
        // edge to the last one's far edge.
        const double across = upright ? c.width : c.height;
        const double along = upright ? c.height : c.width;
        vectors.push_back(makeRulingLine(line.axis, (line.at + 0.5) / across, line.first / along,
                                         (line.last + 1) / along));
    }
    const auto scanned = detectImageRulings(Image(pixels), 10, 0, 0.04);
    EXPECT_EQ(ImageRulings::scannedVectorRulings(vectors, c.width, c.height, 10, 0.04), scanned);
}

std::vector<PixelLine> bandOfRows(int rows) {
    std::vector<PixelLine> band;
    for (int row = 0; row < rows; ++row)
        band.push_back({Axis::horizontal, 200 + row, 20, 380});
    return band;
}

const VectorScanCase vectorScanCases[] = {
    {"OneRuleEachWay", 400, 300, {{Axis::vertical, 50, 10, 290}, {Axis::horizontal, 150, 0, 399}}},
    {"ThreePixelGapIsBridged",
     400,
     300,
     {{Axis::horizontal, 100, 10, 150}, {Axis::horizontal, 100, 154, 300}}},
    {"FourPixelGapSplitsTheRunButNotTheLine",
     400,
     300,
     {{Axis::horizontal, 100, 10, 150}, {Axis::horizontal, 100, 155, 300}}},
    {"ShortPiecesAreNotRules",
     400,
     300,
     {{Axis::horizontal, 100, 10, 20}, {Axis::vertical, 30, 40, 50}}},
    {"NeighbouringRowsJoin",
     400,
     300,
     {{Axis::horizontal, 100, 10, 300}, {Axis::horizontal, 102, 50, 390}}},
    {"ABandOfRowsIsNoRule", 400, 300, bandOfRows(12)},
    {"TheThickestBandThatIsARule", 400, 300, bandOfRows(9)},
    {"RulesAlongTheEdges",
     400,
     300,
     {{Axis::horizontal, 0, 0, 399}, {Axis::vertical, 399, 0, 299}, {Axis::vertical, 1, 0, 299}}},
    {"RuledGrid",
     600,
     400,
     {{Axis::vertical, 40, 50, 350},
      {Axis::vertical, 200, 50, 350},
      {Axis::vertical, 560, 50, 350},
      {Axis::horizontal, 50, 40, 560},
      {Axis::horizontal, 80, 40, 560},
      {Axis::horizontal, 350, 40, 560}}},
};

INSTANTIATE_TEST_SUITE_P(ImageRulings, VectorRulingsAsScanned, ::testing::ValuesIn(vectorScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A filled box of a picture in pixels: columns x0 to x1 and rows y0 to y1,
// the far ones left out.
struct PixelBox {
    int x0;
    int y0;
    int x1;
    int y1;
};

struct InkScanCase {
    const char* name;
    std::vector<PixelBox> boxes;
};

// Boxes of dark ink painted into a picture and found by the scan come out the
// same as the same boxes read from the page's vector ink, boxes that share
// rows or columns included: each row's spans meet the scan in the order of
// their first pixel whichever box they come from.
class InkRulingsAsScanned : public ::testing::TestWithParam<InkScanCase> {};

TEST_P(InkRulingsAsScanned, MatchTheScanOfTheirPicture) {
    constexpr int width = 600;
    constexpr int height = 400;
    cv::Mat pixels = white(width, height);
    ImageRulings::InkBoxes ink;
    for (const PixelBox& box : GetParam().boxes) {
        cv::rectangle(pixels, cv::Rect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0),
                      cv::Scalar(0), cv::FILLED);
        ink.dark.push_back({static_cast<double>(box.x0) / width,
                            static_cast<double>(box.y0) / height,
                            static_cast<double>(box.x1 - box.x0) / width,
                            static_cast<double>(box.y1 - box.y0) / height});
    }
    const auto scanned = detectImageRulings(Image(pixels), 10, 0, 0.04);
    ASSERT_FALSE(scanned.empty());
    const auto read = ImageRulings::scannedInkRulings(ink, {}, width, height, 10, 0.04);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, scanned);
}

const InkScanCase inkScanCases[] = {
    {"OneRuleEachWay", {{100, 50, 102, 350}, {40, 200, 560, 202}}},
    // On the same rows, a later box that begins inside an earlier one and one
    // that begins past a gap the scan bridges, then past one it does not.
    {"OverlappingAndBridgedPiecesOfOneRule",
     {{40, 100, 300, 102}, {120, 100, 200, 102}, {303, 100, 420, 102}, {425, 100, 560, 102}}},
    // A short box on the rule's rows that begins before it and ends inside it.
    {"AShortBoxBeginsTheRule", {{30, 150, 60, 152}, {35, 150, 560, 152}}},
    {"ThickBandBesideARule", {{40, 250, 560, 270}, {40, 300, 560, 301}}},
    {"RuledGrid",
     {{40, 50, 42, 350},
      {200, 50, 201, 350},
      {558, 50, 560, 350},
      {40, 50, 560, 52},
      {40, 80, 560, 81},
      {40, 348, 560, 350}}},
};

INSTANTIATE_TEST_SUITE_P(ImageRulings, InkRulingsAsScanned, ::testing::ValuesIn(inkScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RuledTables, MissingRulesBecomeMergedCells) {
    // A 3 x 3 grid whose middle row has no rule between columns 0 and 1, and
    // whose last column has no rule between rows 1 and 2.
    const auto v = [](double x, double y0, double y1) {
        return makeRulingLine(Axis::vertical, x, y0, y1);
    };
    const auto h = [](double y, double x0, double x1) {
        return makeRulingLine(Axis::horizontal, y, x0, x1);
    };
    const std::vector<RulingLine> rulings{v(0.1, 0.1, 0.4),   v(0.3, 0.1, 0.2), v(0.3, 0.3, 0.4),
                                          v(0.5, 0.1, 0.4),   v(0.7, 0.1, 0.4), h(0.1, 0.1, 0.7),
                                          h(0.2, 0.1, 0.7),   h(0.3, 0.1, 0.5), h(0.4, 0.1, 0.7),
                                          h(0.25, 0.32, 0.48)};
    const std::vector<PositionedWord> words{{"Paid", {0.12, 0.22, 0.05, 0.02}, 0.9, 0},
                                            {"in", {0.18, 0.22, 0.03, 0.02}, 0.8, 0},
                                            {"12.50", {0.52, 0.12, 0.08, 0.02}, 0.7, 1},
                                            {"CR", {0.52, 0.15, 0.04, 0.02}, 0.6, 2}};
    const auto tables = tablesFromRulings(rulings, words);
    ASSERT_EQ(tables.size(), 1u);
    DocumentObservation document;
    document.tables = tables;
    const OCRPageResult result = pageResultFromDocuments({document}, 5, 1.0);
    ASSERT_EQ(result.tables.size(), 1u);
    const auto& table = result.tables[0];
    EXPECT_EQ(table.textGrid(), (std::vector<std::vector<std::string>>{
                                    {"", "", "12.50 CR"}, {"Paid in", "", ""}, {"", "", ""}}));
    ASSERT_TRUE(table.spans.has_value());
    EXPECT_EQ(*table.spans, (std::vector<CellSpan>{{1, 0, 1, 2}, {1, 2, 2, 1}}));
    EXPECT_EQ(table.rows[1][0].fragments[0].provenance.confidence, 0.8) << "lowest content line";
    EXPECT_EQ(table.rows[0][2].fragments[0].provenance.confidence, 0.6);
    EXPECT_EQ(result.cellBoxes[0].size(), 7u);
    EXPECT_EQ(table.pages, std::vector<int>{5});
}

TEST(RuledTables, SeparateGridsAreSeparateTablesTopFirst) {
    const auto v = [](double x, double y0, double y1) {
        return makeRulingLine(Axis::vertical, x, y0, y1);
    };
    const auto h = [](double y, double x0, double x1) {
        return makeRulingLine(Axis::horizontal, y, x0, x1);
    };
    // A 2 x 3 transactions grid low on the page and a 1 x 1 summary box above it, side by side in
    // x.
    const std::vector<RulingLine> rulings{
        v(0.1, 0.5, 0.7), v(0.4, 0.5, 0.7), v(0.8, 0.5, 0.7), h(0.5, 0.1, 0.8), h(0.6, 0.1, 0.8),
        h(0.7, 0.1, 0.8), v(0.6, 0.1, 0.2), v(0.9, 0.1, 0.2), h(0.1, 0.6, 0.9), h(0.2, 0.6, 0.9)};
    const std::vector<PositionedWord> words{{"Total", {0.65, 0.14, 0.1, 0.02}, 0.9, 0},
                                            {"Rent", {0.15, 0.54, 0.1, 0.02}, 0.9, 1}};
    const auto tables = tablesFromRulings(rulings, words);
    ASSERT_EQ(tables.size(), 2u);
    ASSERT_EQ(tables[0].rows.size(), 1u);
    EXPECT_EQ(tables[0].rows[0][0].transcript, "Total");
    ASSERT_EQ(tables[1].rows.size(), 2u);
    EXPECT_EQ(tables[1].rows[0].size(), 2u);
    EXPECT_EQ(tables[1].rows[0][0].transcript, "Rent");
}

} // namespace
} // namespace vx
