#include "ocr/PageRectifier.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"
#include "ocr/DocumentRecognizer.h"
#include "ocr/PageRenderer.h"
#include "platform/ocr/TextRecognizer.h"

namespace vx {
namespace {

using namespace PageRectifier;

constexpr double degree = std::numbers::pi / 180.0;

std::vector<std::string> words(const Image& image) {
    std::vector<std::string> result;
    for (const auto& fragment : VisionDocumentRecognizer().recognizeDocument(image, 0).fragments)
        result.push_back(fragment.text);
    return result;
}

TEST(PageRectification, PhotographedPageIsRectifiedAndRead) {
    const Image photo = testing::photographed(testing::statementPage());
    const Result result = rectifyPage(photo);
    ASSERT_TRUE(result.plan.quad.has_value());
    EXPECT_EQ(result.plan.angle, 0);
    // The sheet's top-left corner was placed at (300, 90) of the 1300 x 1300 photo.
    EXPECT_NEAR((*result.plan.quad)[0], 300.0 / 1300, 0.02);
    EXPECT_NEAR((*result.plan.quad)[1], 1 - 90.0 / 1300, 0.02);
    const auto read = words(result.image);
    for (const auto& expected : {"Northwind", "Statement", "1,250.00", "-42.17", "1,207.83",
                                 "2,400.00", "-950.00", "2,657.83"})
        EXPECT_NE(std::find(read.begin(), read.end(), expected), read.end()) << expected;
}

// The light of a photo falls off towards one corner, the sheet's far corner
// darker than the table near the lamp: no one threshold separates the sheet,
// its edges still do, and the corrected page comes out evenly white.
TEST(PageRectification, PhotoInUnevenLightIsRectifiedAndEvened) {
    const Image photo = testing::photographed(testing::statementPage());
    cv::Mat shaded = photo.grey().clone();
    for (int row = 0; row < shaded.rows; ++row)
        for (int column = 0; column < shaded.cols; ++column) {
            const double light = 1.0 - 0.8 * (row + column) / (shaded.rows + shaded.cols);
            auto& value = shaded.at<std::uint8_t>(row, column);
            value = static_cast<std::uint8_t>(value * light);
        }
    const Result result = rectifyPage(Image(shaded));
    ASSERT_TRUE(result.plan.quad.has_value());
    EXPECT_NEAR((*result.plan.quad)[0], 300.0 / 1300, 0.02);
    const cv::Mat grey = result.image.grey();
    // The paper near both ends of the page's diagonal reads alike.
    const auto paper = [&](int x, int y) {
        return cv::mean(grey(cv::Rect(x, y, grey.cols / 20, grey.rows / 40)))[0];
    };
    EXPECT_NEAR(paper(grey.cols / 40, grey.rows / 80),
                paper(grey.cols - grey.cols / 10, grey.rows - grey.rows / 20), 25.0);
}

class SkewedScan : public ::testing::TestWithParam<double> {};

// A scanner's usual tilt of about a degree is levelled as well as a larger one.
TEST_P(SkewedScan, IsLevelled) {
    const double degrees = GetParam();
    const Image skewed = testing::rotatedBy(testing::statementPage(), degrees);
    const Result result = rectifyPage(skewed);
    EXPECT_FALSE(result.plan.quad.has_value());
    EXPECT_NEAR(result.plan.angle, degrees * degree, 0.4 * degree);
    const auto again = estimateTextLineAngle(result.image);
    ASSERT_TRUE(again.has_value());
    EXPECT_LT(std::abs(*again), 0.3 * degree);
}

// The baselines of the recogniser's layout analysis level the page as well;
// a scan's outline is refused before it asks for text lines, so the page is
// not read for its levelling.
TEST_P(SkewedScan, IsLevelledByTheLayoutWithoutAReading) {
    const double degrees = GetParam();
    const Image skewed = testing::rotatedBy(testing::statementPage(), degrees);
    int readings = 0;
    const Result result = rectifyPage(
        skewed, "layout test",
        [&readings] {
            ++readings;
            return RecognizedPage{};
        },
        [&skewed] { return findTextLines(skewed, TextRecognitionOptions{}); });
    EXPECT_EQ(readings, 0);
    EXPECT_FALSE(result.plan.quad.has_value());
    EXPECT_NEAR(result.plan.angle, degrees * degree, 0.4 * degree);
}

INSTANTIATE_TEST_SUITE_P(PageRectification, SkewedScan, ::testing::Values(3.0, 1.0, -0.8));

TEST(PageRectification, StraightScanAndSwitchedOffRulesLeaveTheImage) {
    const Image page = testing::statementPage();
    const Result straight = rectifyPage(page);
    EXPECT_TRUE(straight.plan.isIdentity());
    EXPECT_EQ(straight.image.identity(), page.identity());

    const Image skewed = testing::rotatedBy(page, 3.0);
    const Result off =
        RuleSwitch::withRulesOff({"image-rectify"}, [&] { return rectifyPage(skewed); });
    EXPECT_TRUE(off.plan.isIdentity());
    EXPECT_EQ(off.image.identity(), skewed.identity());
    const Result noDeskew =
        RuleSwitch::withRulesOff({"image-deskew"}, [&] { return rectifyPage(skewed); });
    EXPECT_TRUE(noDeskew.plan.isIdentity());
}

TEST(PageRectification, BlankOrTinyImagesFallBackToTheInput) {
    for (const Image& image : {Image(), Image(cv::Mat(3, 3, CV_8UC1, cv::Scalar(0))),
                               Image(cv::Mat(400, 300, CV_8UC1, cv::Scalar(255)))}) {
        const Result result = rectifyPage(image);
        EXPECT_TRUE(result.plan.isIdentity());
        EXPECT_EQ(result.image.identity(), image.identity());
    }
}

Line baseline(double angle, double width) {
    return {0.1, 0.5, 0.1 + width, 0.5 + std::tan(angle) * width, width, true};
}

TEST(PageRectification, AngleNeedsEnoughAgreeingBaselines) {
    std::vector<Line> lines(8, baseline(0.02, 0.3));
    EXPECT_NEAR(*angleFromLines(lines, 1.0), 0.02, 1e-12);
    lines.pop_back();
    EXPECT_FALSE(angleFromLines(lines, 1.0).has_value()) << "seven baselines";
    EXPECT_FALSE(angleFromLines(std::vector<Line>(8, baseline(0.02, 0.1)), 1.0).has_value())
        << "all narrow";
    std::vector<Line> spread;
    for (int i = 0; i < 8; ++i)
        spread.push_back(baseline(i * 0.5 * degree, 0.3));
    EXPECT_FALSE(angleFromLines(spread, 1.0).has_value()) << "quartiles more than a degree apart";
    std::vector<Line> topEdges(10, baseline(0.02, 0.3));
    for (auto& line : topEdges)
        line.isBaseline = false;
    EXPECT_FALSE(angleFromLines(topEdges, 1.0).has_value());
}

TEST(PageRectification, QuadTestsCoverageContrastAndLines) {
    const Image photo = testing::photographed(testing::statementPage());
    const auto segmentation = segmentDocument(photo);
    ASSERT_TRUE(segmentation.has_value());
    EXPECT_GT(segmentation->confidence, 0.9);
    std::vector<Line> inside(10, Line{0.4, 0.5, 0.6, 0.5, 0.2, true});
    EXPECT_TRUE(acceptQuad(photo, *segmentation, inside).has_value());
    auto nine = inside;
    nine[0] = {0.01, 0.01, 0.02, 0.01, 0.01, true};
    EXPECT_TRUE(acceptQuad(photo, *segmentation, nine).has_value()) << "9 of 10 inside suffice";
    auto eight = nine;
    eight[1] = nine[0];
    EXPECT_FALSE(acceptQuad(photo, *segmentation, eight).has_value()) << "8 of 10 do not";
    EXPECT_FALSE(acceptQuad(photo, *segmentation, std::vector<Line>(4, inside[0])).has_value());
    auto uncertain = *segmentation;
    uncertain.confidence = 0.59;
    EXPECT_FALSE(acceptQuad(photo, uncertain, inside).has_value());
    // A sheet no brighter than what surrounds it.
    const Image flat(cv::Mat(1300, 1300, CV_8UC1, cv::Scalar(200)));
    EXPECT_FALSE(acceptQuad(flat, *segmentation, inside).has_value());
    EXPECT_NEAR(polygonArea({0, 0, 1, 0, 1, 1, 0, 1}), 1.0, 1e-12);
}

TEST(PageRectification, PerspectiveOutputsUnderAHundredPixelsAreRefused) {
    const Image image(cv::Mat(1000, 1000, CV_8UC1, cv::Scalar(255)));
    EXPECT_FALSE(
        correctPerspective(image, {0.1, 0.2, 0.199, 0.2, 0.199, 0.1, 0.1, 0.1}).has_value());
    EXPECT_FALSE(correctPerspective(image, {0.1, 0.2}).has_value());
    const auto corrected = correctPerspective(image, {0.1, 0.9, 0.5, 0.9, 0.5, 0.1, 0.1, 0.1});
    ASSERT_TRUE(corrected.has_value());
    EXPECT_EQ(corrected->width(), 400);
    EXPECT_EQ(corrected->height(), 800);
}

TEST(PageRectification, PlanJson) {
    EXPECT_EQ(json::encode(Plan{std::nullopt, 0.25}), R"({"angle":0.25})");
    const Plan withQuad{std::vector<double>{0, 1, 1, 1, 1, 0, 0, 0}, 0};
    EXPECT_EQ(json::decode<Plan>(json::encode(withQuad)), withQuad);
    EXPECT_THROW(json::decode<Plan>(R"({"quad":[0,1]})"), DecodingError);
}

} // namespace
} // namespace vx
