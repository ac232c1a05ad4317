#include "ocr/PageRectifier.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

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
        RuleSwitch::withRulesOff({Rule::imageRectify}, [&] { return rectifyPage(skewed); });
    EXPECT_TRUE(off.plan.isIdentity());
    EXPECT_EQ(off.image.identity(), skewed.identity());
    const Result noDeskew =
        RuleSwitch::withRulesOff({Rule::imageDeskew}, [&] { return rectifyPage(skewed); });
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

// Text lines of a photo, in fractions of its picture, that a correction of
// `quad` would show tilted by `tilt`: ten baselines across the sheet.
constexpr double pictureWidth = 1000;
constexpr double pictureHeight = 1300;

cv::Mat sheetTransform(const std::vector<double>& quad) {
    const auto [width, height] = *perspectiveSize(quad, pictureWidth, pictureHeight);
    std::vector<cv::Point2f> corners;
    for (std::size_t i = 0; i < 8; i += 2)
        corners.emplace_back(static_cast<float>(quad[i] * pictureWidth),
                             static_cast<float>((1 - quad[i + 1]) * pictureHeight));
    const cv::Point2f target[] = {{0, 0},
                                  {static_cast<float>(width), 0},
                                  {static_cast<float>(width), static_cast<float>(height)},
                                  {0, static_cast<float>(height)}};
    return cv::getPerspectiveTransform(corners.data(), target);
}

std::vector<Line> linesTiltedOnSheet(const std::vector<double>& quad, double tilt) {
    const auto [width, height] = *perspectiveSize(quad, pictureWidth, pictureHeight);
    std::vector<cv::Point2d> onSheet;
    for (int i = 0; i < 10; ++i) {
        const double y = height * (0.2 + 0.06 * i);
        onSheet.emplace_back(0.1 * width, y);
        onSheet.emplace_back(0.7 * width, y - std::tan(tilt) * 0.6 * width);
    }
    std::vector<cv::Point2d> onPicture;
    cv::perspectiveTransform(onSheet, onPicture, sheetTransform(quad).inv());
    std::vector<Line> lines;
    for (std::size_t i = 0; i < onPicture.size(); i += 2) {
        const double x0 = onPicture[i].x / pictureWidth;
        const double x1 = onPicture[i + 1].x / pictureWidth;
        lines.push_back({x0, 1 - onPicture[i].y / pictureHeight, x1,
                         1 - onPicture[i + 1].y / pictureHeight, x1 - x0, true});
    }
    return lines;
}

// The tilt the lines show once the picture is corrected by `quad`.
double tiltOnSheet(const std::vector<double>& quad, const std::vector<Line>& lines) {
    const auto [width, height] = *perspectiveSize(quad, pictureWidth, pictureHeight);
    std::vector<Line> carried;
    for (const auto& line : lines) {
        std::vector<cv::Point2d> ends{{line.x0 * pictureWidth, (1 - line.y0) * pictureHeight},
                                      {line.x1 * pictureWidth, (1 - line.y1) * pictureHeight}};
        std::vector<cv::Point2d> onSheet;
        cv::perspectiveTransform(ends, onSheet, sheetTransform(quad));
        const double x0 = onSheet[0].x / width;
        const double x1 = onSheet[1].x / width;
        carried.push_back(
            {x0, 1 - onSheet[0].y / height, x1, 1 - onSheet[1].y / height, x1 - x0, true});
    }
    return angleFromLines(carried, width / height).value_or(99);
}

// An outline found a little off the sheet's corners: the corrected print
// still leans, by the tilt measured; too small a tilt, or one too large to be
// a lean, is left.
TEST(PageRectification, TiltTheOutlineLeavesOnThePrintIsMeasured) {
    const std::vector<double> quad{0.2, 0.85, 0.8, 0.9, 0.85, 0.1, 0.15, 0.12};
    struct Case {
        double tilt;
        double measured;
    };
    for (const Case& c : {Case{2.5 * degree, 2.5 * degree}, Case{-4 * degree, -4 * degree},
                          Case{0.1 * degree, 0}, Case{16 * degree, 0}}) {
        const auto lines = linesTiltedOnSheet(quad, c.tilt);
        ASSERT_NEAR(tiltOnSheet(quad, lines), c.tilt, 0.01 * degree);
        const auto found = tiltAfterOutline(quad, lines, pictureWidth, pictureHeight);
        EXPECT_FALSE(found.refused);
        EXPECT_NEAR(found.tilt, c.measured, 0.01 * degree) << c.tilt / degree;
        if (c.measured != 0) {
            // The outline turned by it corrects the print level, and keeps the sheet's size.
            const auto turned = turnedQuad(quad, found.tilt, pictureWidth, pictureHeight);
            EXPECT_NEAR(tiltOnSheet(turned, lines), 0, 0.02 * degree) << c.tilt / degree;
            const auto before = *perspectiveSize(quad, pictureWidth, pictureHeight);
            const auto after = *perspectiveSize(turned, pictureWidth, pictureHeight);
            EXPECT_NEAR(after.first, before.first, 0.02 * before.first);
            EXPECT_NEAR(after.second, before.second, 0.02 * before.second);
        }
        RuleSwitch::withRulesOff({Rule::levelPrintInOutline}, [&] {
            EXPECT_EQ(tiltAfterOutline(quad, lines, pictureWidth, pictureHeight).tilt, 0);
        });
    }
    EXPECT_EQ(tiltAfterOutline(quad, {}, pictureWidth, pictureHeight).tilt, 0) << "no lines";
}

// Baselines that run parallel on the picture fan out under an outline with
// a corner far off the sheet's: the outline is refused.
TEST(PageRectification, OutlineThatFansOutParallelPrintIsRefused) {
    std::vector<Line> parallel;
    for (int i = 0; i < 10; ++i) {
        const double y = 0.8 - 0.06 * i;
        parallel.push_back({0.25, y, 0.7, y + 0.005, 0.45, true});
    }
    const std::vector<double> bentCorner{0.2, 0.7, 0.8, 0.9, 0.85, 0.1, 0.15, 0.12};
    ASSERT_EQ(tiltOnSheet(bentCorner, parallel), 99) << "the corrected baselines disagree";
    EXPECT_TRUE(tiltAfterOutline(bentCorner, parallel, pictureWidth, pictureHeight).refused);
    const std::vector<double> trueCorners{0.2, 0.85, 0.8, 0.85, 0.8, 0.1, 0.2, 0.1};
    EXPECT_FALSE(tiltAfterOutline(trueCorners, parallel, pictureWidth, pictureHeight).refused);
    RuleSwitch::withRulesOff({Rule::levelPrintInOutline}, [&] {
        EXPECT_FALSE(tiltAfterOutline(bentCorner, parallel, pictureWidth, pictureHeight).refused);
    });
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
