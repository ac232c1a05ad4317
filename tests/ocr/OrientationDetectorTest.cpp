#include "ocr/OrientationDetector.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "ocr/PageRenderer.h"
#include "platform/base/EngineTime.h"

namespace vx {
namespace {

using namespace OrientationDetector;

struct TurnCase {
    const char* name;
    int turnedBy; // counter-clockwise quarter turns applied to the upright page
    int expected; // quarter turns that make it upright again
};

class TurnedPages : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnedPages, AreTurnedUpright) {
    const Image page = testing::turnedBy(testing::statementPage(), GetParam().turnedBy);
    const int turns = detectOrientation(page, 1.6);
    EXPECT_EQ(turns, GetParam().expected);
    const auto upright = rotateImageQuarterTurns(page, turns);
    ASSERT_TRUE(upright.has_value());
    EXPECT_EQ(upright->width(), 827);
    EXPECT_EQ(upright->height(), 1169);
}

const TurnCase turnCases[] = {
    {"Upright", 0, 0},
    {"TurnedLeft", 1, 3},
    {"UpsideDown", 2, 2},
    {"TurnedRight", 3, 1},
};

INSTANTIATE_TEST_SUITE_P(Orientation, TurnedPages, ::testing::ValuesIn(turnCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An upright page of text is settled by one orientation pass; a page on its
// side is still read four ways (the turned cases above), so that an unsure
// detection never turns a page.
TEST(Orientation, AnUprightPageTakesOnePass) {
    const auto calls = [] { return EngineTime::total(EngineTime::Engine::textRecognizer).calls; };
    const Image upright = testing::a4StatementPage();
    const auto before = calls();
    EXPECT_EQ(detectOrientationUncached(upright, 1.6), 0);
    EXPECT_EQ(calls() - before, 1);
}

// A page scanned large with small print: at the size orientation is first
// told from, its letters are a few pixels high.
Image finePrintPage() {
    testing::PageCanvas canvas(1980, 2800);
    const char* lines[] = {"Statement of your current account for the month of January",
                           "Opening balance brought forward from the previous statement",
                           "Card payment at the grocery market on the high street",
                           "Standing order to the landlord for the rent of the flat",
                           "Direct debit to the water company for the quarter"};
    for (int row = 0; row < 60; ++row)
        canvas.text(lines[row % 5], 160, 200 + row * 40, 20);
    return canvas.image();
}

TEST(Orientation, AnUprightPageInFinePrintIsSettledWithoutReadingItFourWays) {
    const auto calls = [] { return EngineTime::total(EngineTime::Engine::textRecognizer).calls; };
    const Image upright = finePrintPage();
    const auto before = calls();
    EXPECT_EQ(detectOrientationUncached(upright, 1.6), 0);
    EXPECT_EQ(calls() - before, 2);
}

// A reading settles a page upright only when it stands upright: a page on
// its side is read by the recogniser too (it turns standing lines itself),
// but its words stand, as its layout's lines do; one upside down gives few
// sure words; a page with only a few words is left to the detection.
TEST(Orientation, OnlyAnUprightPageReadsUpright) {
    const TextRecognitionOptions options;
    const Image page = testing::a4StatementPage();
    for (const int turns : {0, 1, 2, 3}) {
        const Image turned = testing::turnedBy(page, turns);
        EXPECT_EQ(readsUpright(recognizeText(turned, options)), turns == 0) << turns;
        EXPECT_EQ(linesStand(findTextLines(turned, options)), turns % 2 == 1) << turns;
    }
    testing::PageCanvas sparse;
    sparse.text("Statement of account, January", 80, 200, 30);
    EXPECT_FALSE(readsUpright(recognizeText(sparse.image(), options)));
    EXPECT_FALSE(readsUpright(RecognizedPage{}));
    EXPECT_FALSE(linesStand(RecognizedPage{}));
}

TEST(Orientation, BlankOrEmptyPagesStayAsTheyAre) {
    EXPECT_EQ(detectOrientation(testing::PageCanvas().image(), 1.6), 0);
    EXPECT_EQ(detectOrientation(Image(), 1.6), 0);
    EXPECT_FALSE(rotateImageQuarterTurns(Image(), 1).has_value());
}

struct ScoreCase {
    const char* name;
    double scores[4];
    int expected;
};

class OrientationChoice : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(OrientationChoice, NeedsAClearMarginOverUpright) {
    EXPECT_EQ(chooseOrientation(GetParam().scores, 1.6), GetParam().expected);
}

const ScoreCase scoreCases[] = {
    {"AllZero", {0, 0, 0, 0}, 0},
    {"EqualTurnsChooseTheLower", {10, 100, 0, 100}, 1},
    {"BelowMargin", {100, 150, 0, 0}, 0},
    {"AboveMargin", {100, 170, 0, 0}, 1},
    {"SmallUprightBelowFloor", {0.5, 0, 35, 0}, 0},
    {"SmallUprightAboveFloor", {0.5, 0, 45, 0}, 2},
    {"UprightBest", {200, 150, 20, 0}, 0},
};

INSTANTIATE_TEST_SUITE_P(Orientation, OrientationChoice, ::testing::ValuesIn(scoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Orientation, QuarterTurnsOfImagesAndBoxes) {
    const Image image(cv::Mat(20, 40, CV_8UC1, cv::Scalar(255)));
    EXPECT_EQ(rotateImageQuarterTurns(image, 4)->identity(), image.identity());
    EXPECT_EQ(rotateImageQuarterTurns(image, 0)->identity(), image.identity());
    const auto back = rotateImageQuarterTurns(image, -1);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width(), 20);
    EXPECT_EQ(back->height(), 40);

    const BoundingBox box{0.1, 0.2, 0.3, 0.4};
    const auto near = [](const BoundingBox& a, const BoundingBox& b) {
        return std::abs(a.x - b.x) < 1e-12 && std::abs(a.y - b.y) < 1e-12 &&
               std::abs(a.width - b.width) < 1e-12 && std::abs(a.height - b.height) < 1e-12;
    };
    EXPECT_TRUE(near(unrotateBox(0, box), box));
    EXPECT_TRUE(near(unrotateBox(1, box), {0.4, 0.1, 0.4, 0.3}));
    EXPECT_TRUE(near(unrotateBox(2, box), {0.6, 0.4, 0.3, 0.4}));
    EXPECT_TRUE(near(unrotateBox(3, box), {0.2, 0.6, 0.4, 0.3}));
}

TEST(Orientation, BoxesOnATurnedImageMapBackOntoThePage) {
    // A dark block at a known place on the page, found again on each turned copy.
    cv::Mat page(100, 200, CV_8UC1, cv::Scalar(255));
    page(cv::Rect(20, 30, 40, 10)).setTo(0);
    for (int turns = 1; turns < 4; ++turns) {
        const auto turned = rotateImageQuarterTurns(Image(page), turns);
        ASSERT_TRUE(turned.has_value());
        cv::Mat mask = turned->grey() < 128;
        const cv::Rect found = cv::boundingRect(mask);
        const BoundingBox onTurned{static_cast<double>(found.x) / turned->width(),
                                   static_cast<double>(found.y) / turned->height(),
                                   static_cast<double>(found.width) / turned->width(),
                                   static_cast<double>(found.height) / turned->height()};
        const BoundingBox onPage = unrotateBox(turns, onTurned);
        EXPECT_NEAR(onPage.x, 0.1, 1e-9) << turns;
        EXPECT_NEAR(onPage.y, 0.3, 1e-9) << turns;
        EXPECT_NEAR(onPage.width, 0.2, 1e-9) << turns;
        EXPECT_NEAR(onPage.height, 0.1, 1e-9) << turns;
    }
}

TEST(Orientation, ScalingRefusesEmptySizesAndNeverEnlargesWhenDownscaling) {
    const Image image(cv::Mat(20, 40, CV_8UC1, cv::Scalar(255)));
    EXPECT_FALSE(scaleImage(image, 0.01).has_value());
    EXPECT_EQ(scaleImage(image, 2.5)->width(), 100);
    EXPECT_EQ(downscaleToMaxSide(image, 1400)->identity(), image.identity());
    EXPECT_EQ(downscaleToMaxSide(image, 20)->width(), 20);
}

} // namespace
} // namespace vx
