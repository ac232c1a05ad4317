#include "ocr/PPOCRPost.h"

#include <cmath>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace PPOCRPost;

std::vector<float> blankMap(int width, int height) {
    return std::vector<float>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                              0.0f);
}

void fill(std::vector<float>& map, int width, int x0, int y0, int x1, int y1, float value) {
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x)
            map[static_cast<std::size_t>(y * width + x)] = value;
    }
}

void expectPoint(const Point& point, double x, double y) {
    EXPECT_NEAR(point.x, x, 1e-9);
    EXPECT_NEAR(point.y, y, 1e-9);
}

TEST(DetectBoxes, ABlockBecomesOneUnclippedBox) {
    auto map = blankMap(100, 50);
    fill(map, 100, 10, 20, 49, 29, 0.9f);
    const auto boxes = detectBoxes(map, 100, 50, {});
    ASSERT_EQ(boxes.size(), 1u);
    const Box& box = boxes[0];
    // Mean over the 41 x 11 window: 400 pixels of 0.9 and the dilated row and column of 0.
    EXPECT_NEAR(box.score, 0.9 * 400 / 451, 1e-6);
    ASSERT_EQ(box.quad.size(), 4u);
    expectPoint(box.quad[0], 3.6, 13.6);
    expectPoint(box.quad[1], 56.4, 13.6);
    expectPoint(box.quad[2], 56.4, 36.4);
    expectPoint(box.quad[3], 3.6, 36.4);
    EXPECT_NEAR(box.x0, 3.6, 1e-9);
    EXPECT_NEAR(box.y1, 36.4, 1e-9);
    EXPECT_NEAR(box.text.x0, 6.64, 1e-9);
    EXPECT_NEAR(box.text.y0, 16.64, 1e-9);
    EXPECT_NEAR(box.text.x1, 53.36, 1e-9);
    EXPECT_NEAR(box.text.y1, 33.36, 1e-9);
}

TEST(DetectBoxes, UnusableOrFaintMapsGiveNothing) {
    auto map = blankMap(20, 20);
    EXPECT_TRUE(detectBoxes(map, 20, 21, {}).empty()) << "size mismatch";
    EXPECT_TRUE(detectBoxes({}, 0, 0, {}).empty());
    fill(map, 20, 2, 2, 15, 15, 0.3f);
    EXPECT_TRUE(detectBoxes(map, 20, 20, {}).empty()) << "0.3 is background";
    map = blankMap(20, 20);
    map[5 * 20 + 5] = 0.9f;
    EXPECT_TRUE(detectBoxes(map, 20, 20, {}).empty()) << "a single pixel is too small";
}

TEST(DetectBoxes, MinimumSizeAndScoreThresholdsIncludeTheirBounds) {
    // A block 2 pixels high dilates to 3 rows: rectangle width exactly 2 x 3 points -> short
    // side 2.
    auto map = blankMap(60, 20);
    fill(map, 60, 5, 5, 40, 6, 0.9f);
    DetectSettings settings;
    settings.minSize = 2;
    EXPECT_EQ(detectBoxes(map, 60, 20, settings).size(), 1u);
    settings.minSize = 2.1;
    EXPECT_TRUE(detectBoxes(map, 60, 20, settings).empty());

    auto faint = blankMap(60, 20);
    fill(faint, 60, 5, 5, 40, 12, 0.6f);
    const auto boxes = detectBoxes(faint, 60, 20, {});
    ASSERT_EQ(boxes.size(), 1u);
    DetectSettings strict;
    strict.boxThreshold = boxes[0].score;
    EXPECT_EQ(detectBoxes(faint, 60, 20, strict).size(), 1u)
        << "a score equal to the threshold passes";
    strict.boxThreshold = boxes[0].score + 1e-9;
    EXPECT_TRUE(detectBoxes(faint, 60, 20, strict).empty());
}

TEST(DetectBoxes, OrderedByTopThenLeftAndCappedInScanOrder) {
    auto map = blankMap(100, 60);
    fill(map, 100, 60, 5, 90, 14, 0.9f); // found first, top right
    fill(map, 100, 5, 30, 40, 39, 0.9f); // lower left
    fill(map, 100, 5, 5, 40, 14, 0.9f);  // top left, same top as the first
    const auto boxes = detectBoxes(map, 100, 60, {});
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_LT(boxes[0].x0, boxes[1].x0);
    EXPECT_EQ(boxes[0].y0, boxes[1].y0);
    EXPECT_GT(boxes[2].y0, boxes[0].y0);

    DetectSettings capped;
    capped.maxCandidates = 2;
    const auto first = detectBoxes(map, 100, 60, capped);
    ASSERT_EQ(first.size(), 2u);
    // The scan meets the two top blocks first (row 5); the lower block is never examined.
    EXPECT_LT(first[0].y1, 25);
    EXPECT_LT(first[1].y1, 25);
}

TEST(DetectBoxes, QuadIsClampedToTheMapButTextQuadIsNot) {
    auto map = blankMap(50, 30);
    fill(map, 50, 20, 10, 49, 19, 0.9f);
    const auto boxes = detectBoxes(map, 50, 30, {});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].x1, 50.0);
    EXPECT_GT(boxes[0].textQuad[1].x, 50.0);
    EXPECT_EQ(boxes[0].text.x1, 50.0);
}

TEST(MinAreaRect, DegenerateInputs) {
    EXPECT_FALSE(minAreaRect({{1, 1}}).has_value());
    EXPECT_FALSE(minAreaRect({{1, 1}, {1, 1}, {1, 1}}).has_value());
    const auto line = minAreaRect({{0, 0}, {5, 0}, {10, 0}});
    ASSERT_TRUE(line.has_value());
    EXPECT_NEAR(std::min(line->length, line->width), 0.0, 1e-12);
    EXPECT_NEAR(std::max(line->length, line->width), 10.0, 1e-12);
}

TEST(MinAreaRect, FindsTheTiltedRectangle) {
    // A 20 x 4 rectangle tilted by 45 degrees.
    const double r = std::sqrt(0.5);
    std::vector<Point> corners;
    for (const auto& [s, t] :
         std::vector<std::pair<double, double>>{{0, 0}, {20, 0}, {20, 4}, {0, 4}})
        corners.push_back({s * r - t * r, s * r + t * r});
    const auto rect = minAreaRect(corners);
    ASSERT_TRUE(rect.has_value());
    EXPECT_NEAR(rect->length * rect->width, 80.0, 1e-9);
    EXPECT_NEAR(std::max(rect->length, rect->width), 20.0, 1e-9);
}

TEST(ExpandedQuad, GrowsEachSideAndOrdersCorners) {
    const auto quad = expandedQuad({10, 5, 1, 0, 8, 2}, 1);
    ASSERT_EQ(quad.size(), 4u);
    expectPoint(quad[0], 5, 3);
    expectPoint(quad[1], 15, 3);
    expectPoint(quad[2], 15, 7);
    expectPoint(quad[3], 5, 7);
}

TEST(CropQuad, SamplesTheParallelogramAndIsWhiteWhenUnusable) {
    // A 4 x 2 image whose red channel is the column index x 10.
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x)
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(x * 10), 0, 0, 255});
    }
    const auto crop = cropQuad(pixels, 4, 2, {{0, 0}, {4, 0}, {4, 2}, {0, 2}}, 4, 2);
    ASSERT_EQ(crop.size(), 32u);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(crop[static_cast<std::size_t>(x * 4)], x * 10);
    // Half-way sampling blends neighbours: two output columns over four input columns.
    const auto half = cropQuad(pixels, 4, 2, {{0, 0}, {4, 0}, {4, 2}, {0, 2}}, 2, 1);
    EXPECT_EQ(half[0], 5);
    EXPECT_EQ(half[4], 25);
    const auto white = cropQuad(pixels, 4, 2, {{0, 0}, {4, 0}, {4, 2}}, 3, 2);
    EXPECT_EQ(white, std::vector<std::uint8_t>(24, 255));
    const auto far = cropQuad(pixels, 4, 2, {{1e9, 1e9}, {2e9, 1e9}, {2e9, 2e9}, {1e9, 2e9}}, 2, 2);
    EXPECT_EQ(far.size(), 16u) << "positions far outside are clamped to the image";
}

TEST(CropQuad, AGreyImageCropsAsItsGreySpreadIntoTheColours) {
    std::vector<std::uint8_t> grey;
    std::vector<std::uint8_t> rgbx;
    for (int k = 0; k < 7 * 5; ++k) {
        const auto value = static_cast<std::uint8_t>(k * 37 % 256);
        grey.push_back(value);
        rgbx.insert(rgbx.end(), {value, value, value, 255});
    }
    const std::vector<std::vector<Point>> quads{{{0, 0}, {7, 0}, {7, 5}, {0, 5}},
                                                {{1.3, 0.2}, {6.1, 1.7}, {5.4, 4.9}, {0.6, 3.4}},
                                                {{0, 0}, {7, 0}, {7, 5}}};
    for (const auto& quad : quads)
        EXPECT_EQ(cropQuad(grey, 7, 5, quad, 9, 4, 1), cropQuad(rgbx, 7, 5, quad, 9, 4))
            << quad.size() << " corners from " << quad[0].x;
}

std::vector<float> scoresFor(const std::vector<int>& classes, int classCount, float top = 0.9f) {
    std::vector<float> scores;
    for (std::size_t step = 0; step < classes.size(); ++step) {
        for (int k = 0; k < classCount; ++k)
            scores.push_back(k == classes[step] ? top - 0.1f * static_cast<float>(step) : 0.0f);
    }
    return scores;
}

TEST(CTCDecode, CollapsesRunsAndKeepsRepeatsSeparatedByBlanks) {
    const std::vector<std::string> chars{"a", "b"};
    const auto decoded = ctcDecode(scoresFor({1, 1, 0, 1, 2, 2}, 3), 6, 3, chars);
    EXPECT_EQ(decoded.text, "aab");
    EXPECT_EQ(decoded.positions, (std::vector<double>{0.5, 3, 4.5}));
    EXPECT_NEAR(decoded.confidence, (0.9 + 0.6 + 0.5) / 3, 1e-6);
}

TEST(CTCDecode, ShortScoresAndUnknownClassesGiveNothing) {
    const std::vector<std::string> chars{"a"};
    const auto scores = scoresFor({1, 1}, 2);
    const auto tooFew = ctcDecode(std::span(scores).first(3), 2, 2, chars);
    EXPECT_EQ(tooFew.text, "");
    EXPECT_EQ(tooFew.confidence, 0);
    const auto beyond = ctcDecode(scoresFor({3, 3, 1}, 4), 3, 4, chars);
    EXPECT_EQ(beyond.text, "a");
    EXPECT_EQ(beyond.positions, std::vector<double>{2});
    const std::vector<float> allLow(6, -2.0f);
    EXPECT_EQ(ctcDecode(allLow, 3, 2, chars).text, "") << "scores of -1 or less pick the blank";
}

TEST(CTCDecode, HalfPrecisionDecodesLikeSinglePrecision) {
    // 0.5 and 0.25 as IEEE halves.
    const std::vector<std::uint16_t> halves{0x3400, 0x3800, 0x3800, 0x3400};
    const auto decoded = ctcDecodeHalf(halves, 2, 2, {"x"});
    EXPECT_EQ(decoded.text, "x");
    EXPECT_EQ(decoded.positions, std::vector<double>{0});
    EXPECT_NEAR(decoded.confidence, 0.5, 1e-9);
}

} // namespace
} // namespace vx
