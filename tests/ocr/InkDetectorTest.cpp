/*
 * Draws small pages with marks at known pixels and checks the questions asked of them: whether a
 * region holds ink, how far a word's box can shrink to its ink, and whether a page could hold text
 * at all. Regions and boxes are fractions of the image size, so expected values are written as a
 * pixel column divided by the width. Where a region or box cannot be judged, the answer is the
 * cautious one: the region counts as inked and the box keeps its width.
 */
#include "ocr/InkDetector.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "ocr/PageRenderer.h"

namespace vx {
namespace {

using namespace InkDetector;

TEST(RegionHasInk, JudgesAgainstTheRegionsOwnBackground) {
    cv::Mat pixels(200, 800, CV_8UC1, cv::Scalar(255));
    cv::rectangle(pixels, cv::Rect(100, 50, 60, 40), cv::Scalar(0), cv::FILLED);
    const Image image(pixels);
    // The region is 400 x 100 pixels and holds the whole 60 x 40 block, so 2400 of 40000 pixels,
    // or 6 percent, are ink against the 0.4 percent asked for.
    EXPECT_TRUE(regionHasInk(image, 0.0, 0.0, 0.5, 0.5, 0.004));
    EXPECT_FALSE(regionHasInk(image, 0.5, 0.5, 0.5, 0.5, 0.004)) << "blank paper";
    const Image black(cv::Mat(200, 800, CV_8UC1, cv::Scalar(0)));
    EXPECT_FALSE(regionHasInk(black, 0.1, 0.1, 0.5, 0.5, 0.004))
        << "uniform black has no ink of its own";
}

TEST(RegionHasInk, AnswersTrueWhenItCannotLook) {
    const Image image(cv::Mat(100, 100, CV_8UC1, cv::Scalar(255)));
    // 0.001 of 100 columns is a tenth of a pixel. Answering true here means that a caller skipping
    // blank regions would not lose one that could not be examined.
    EXPECT_TRUE(regionHasInk(image, 0.5, 0.5, 0.001, 0.5, 0.004)) << "under 2 pixels wide";
    EXPECT_TRUE(regionHasInk(image, 2.0, 2.0, 0.5, 0.5, 0.004)) << "outside the image";
    EXPECT_TRUE(regionHasInk(Image(), 0, 0, 1, 1, 0.004));
    EXPECT_TRUE(regionHasInk(image, std::nan(""), 0, 1, 1, 0.004));
}

TEST(RegionHasInk, MinimumFractionCountsThumbnailPixels) {
    // A 400 x 100 region is judged on a 160 x 48 thumbnail of 7680 pixels.
    cv::Mat pixels(100, 400, CV_8UC1, cv::Scalar(255));
    cv::rectangle(pixels, cv::Rect(0, 0, 20, 10), cv::Scalar(0),
                  cv::FILLED); // 8 x 4.8 thumbnail pixels
    const Image image(pixels);
    // The block covers about 38 thumbnail pixels (8 x 4.8), so a minimum of 30 is met and one of
    // 60 is not.
    EXPECT_TRUE(regionHasInk(image, 0, 0, 1, 1, 30.0 / 7680));
    EXPECT_FALSE(regionHasInk(image, 0, 0, 1, 1, 60.0 / 7680));
}

TextFragment word(std::string text, BoundingBox box) {
    TextFragment fragment;
    fragment.text = std::move(text);
    fragment.provenance = Provenance(0, box, TextSource::ocr, 0.9);
    return fragment;
}

TEST(TightenFragmentBoxes, RightEdgeMovesToTheLastInkedColumn) {
    cv::Mat pixels(100, 400, CV_8UC1, cv::Scalar(255));
    cv::rectangle(pixels, cv::Rect(40, 40, 60, 20), cv::Scalar(0),
                  cv::FILLED); // ink in columns 40...99
    const Image image(pixels);
    // The box spans columns 40 to 239. Its right edge moves to 100, one past the last inked
    // column, leaving 60 of 400 columns, while the left edge and the height stay exactly as given.
    const auto tightened = tightenFragmentBoxes({word("ab", {0.1, 0.38, 0.5, 0.25})}, image);
    EXPECT_NEAR(tightened[0].bbox().width, 100.0 / 400 - 0.1, 1e-12);
    EXPECT_EQ(tightened[0].bbox().x, 0.1);
    EXPECT_EQ(tightened[0].bbox().height, 0.25);
}

TEST(TightenFragmentBoxes, KeepsAQuarterHeightPerCharacterAndNeverWidens) {
    cv::Mat pixels(100, 400, CV_8UC1, cv::Scalar(255));
    cv::rectangle(pixels, cv::Rect(40, 40, 4, 19), cv::Scalar(0), cv::FILLED);
    const Image image(pixels);
    // Rows 40...59 (20 rows), four characters: at least 20 columns from x0 = 40.
    const auto tightened = tightenFragmentBoxes({word("abcd", {0.1, 0.4, 0.5, 0.195})}, image);
    // The ink ends at column 43, but the floor of 20 / 4 = 5 columns per character holds the edge
    // at 40 + 4 x 5 = 60.
    EXPECT_NEAR(tightened[0].bbox().width, 60.0 / 400 - 0.1, 1e-12);
    // This box is only 2 columns wide, below the floor of 5 for one character, and the floor must
    // not stretch it.
    const auto tiny = tightenFragmentBoxes({word("a", {0.1, 0.4, 0.005, 0.2})}, image);
    EXPECT_EQ(tiny[0].bbox().width, 0.005) << "fewer than five columns";
}

TEST(TightenFragmentBoxes, PassesOverAVerticalRuleCrossingTheBox) {
    cv::Mat pixels(300, 400, CV_8UC1, cv::Scalar(255));
    cv::rectangle(pixels, cv::Rect(40, 140, 40, 20), cv::Scalar(0),
                  cv::FILLED);                                // text ink, columns 40...79
    cv::line(pixels, {150, 0}, {150, 299}, cv::Scalar(0), 2); // a rule through the box
    const Image image(pixels);
    // The box covers columns 40 to 239, so the rule near column 150 lies inside it. Counting the
    // rule as ink would put the edge near 151 instead of 80.
    const auto tightened = tightenFragmentBoxes({word("ab", {0.1, 0.46, 0.5, 0.08})}, image);
    EXPECT_NEAR(tightened[0].bbox().width, 80.0 / 400 - 0.1, 1e-12);
}

TEST(TightenFragmentBoxes, UnusableInputsStayUnchanged) {
    const auto words = std::vector<TextFragment>{word("a", {0.1, 0.1, 0.5, 0.5})};
    EXPECT_EQ(tightenFragmentBoxes(words, Image()), words);
    const Image blank(cv::Mat(100, 100, CV_8UC1, cv::Scalar(255)));
    EXPECT_EQ(tightenFragmentBoxes(words, blank)[0].bbox().width, 0.5) << "no inked column";
}

// A page is passed over only when nothing on it could be a character: too
// small a picture, or one without a mark against its background, light or dark.
TEST(MayHoldText, PassesOverOnlyPicturesWithoutAMark) {
    // cv::Mat takes rows before columns, so height goes first.
    const auto plain = [](int width, int height, int level) {
        return cv::Mat(height, width, CV_8UC1, cv::Scalar(level));
    };
    cv::Mat noisy = plain(600, 800, 235);
    // Values from 215 to 254 replace the flat grey, so neighbouring pixels differ by up to 39
    // levels without forming a mark. The faint text below differs from its paper by 55.
    cv::randu(noisy, cv::Scalar(215), cv::Scalar(255));
    cv::Mat speck = plain(600, 800, 255);
    cv::rectangle(speck, cv::Rect(300, 300, 3, 3), cv::Scalar(0), cv::FILLED);
    cv::Mat dot = plain(600, 800, 255);
    cv::rectangle(dot, cv::Rect(300, 300, 5, 5), cv::Scalar(0), cv::FILLED);
    cv::Mat faint = plain(600, 800, 255);
    cv::putText(faint, "12.50", cv::Point(100, 200), cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(200),
                2);
    cv::Mat inverted = plain(600, 800, 20);
    cv::putText(inverted, "Balance", cv::Point(100, 200), cv::FONT_HERSHEY_SIMPLEX, 1.0,
                cv::Scalar(255), 2);
    // Strokes 6 pixels high on a strip of 8 show that a low picture is not refused for its height
    // alone.
    testing::PageCanvas strip(400, 8);
    for (int stroke = 0; stroke < 10; ++stroke)
        cv::rectangle(strip.pixels(), cv::Rect(10 + 12 * stroke, 1, 3, 6), cv::Scalar(0, 0, 0),
                      cv::FILLED);
    cv::Mat colour(600, 800, CV_8UC3, cv::Scalar(255, 255, 255));
    cv::putText(colour, "Opening", cv::Point(100, 200), cv::FONT_HERSHEY_SIMPLEX, 1.0,
                cv::Scalar(40, 40, 200), 2);

    const struct {
        const char* name;
        Image image;
        bool holds;
    } cases[] = {
        {"one pixel", Image(plain(1, 1, 0)), false},
        {"narrower than a character", Image(plain(7, 600, 0)), false},
        {"blank paper", Image(plain(600, 800, 255)), false},
        {"blank black", Image(plain(600, 800, 0)), false},
        {"scanner noise", Image(noisy), false},
        {"a speck of 9 pixels", Image(speck), false},
        {"a dot of 25 pixels", Image(dot), true},
        {"faint grey text", Image(faint), true},
        {"light text on dark", Image(inverted), true},
        {"a line of text as tall as a character", strip.image(), true},
        {"coloured text", Image(colour), true},
        {"a statement page", testing::statementPage(), true},
    };
    for (const auto& item : cases)
        EXPECT_EQ(mayHoldText(item.image), item.holds) << item.name;
}

} // namespace
} // namespace vx
