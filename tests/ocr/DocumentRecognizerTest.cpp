#include "ocr/DocumentRecognizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "ocr/OCRCache.h"
#include "ocr/PageRenderer.h"
#include "platform/image/ImageLoader.h"

namespace vx {
namespace {

std::vector<std::string> texts(const OCRPageResult& result) {
    std::vector<std::string> words;
    for (const auto& fragment : result.fragments)
        words.push_back(fragment.text);
    return words;
}

TEST(DocumentRecognition, ReadsEveryWordAndAmountOfARenderedStatement) {
    const OCRPageResult result =
        VisionDocumentRecognizer().recognizeDocument(testing::statementPage(), 3);
    const auto words = texts(result);
    for (const auto& expected : testing::statementWords())
        EXPECT_NE(std::find(words.begin(), words.end(), expected), words.end()) << expected;
    for (const auto& fragment : result.fragments) {
        EXPECT_EQ(fragment.provenance.page, 3);
        EXPECT_EQ(fragment.provenance.source, TextSource::ocr);
        EXPECT_GE(fragment.provenance.confidence, 0.0);
        EXPECT_LE(fragment.provenance.confidence, 1.0);
        EXPECT_GT(fragment.bbox().width, 0.0);
        EXPECT_GE(fragment.bbox().y, 0.0);
    }
    EXPECT_NEAR(result.aspectRatio, 827.0 / 1169.0, 1e-12);
    EXPECT_FALSE(result.paragraphBoxes.empty());
}

TEST(DocumentRecognition, BuildsTheRuledTableWithItsCells) {
    const OCRPageResult result =
        VisionDocumentRecognizer().recognizeDocument(testing::statementPage(), 0);
    ASSERT_EQ(result.tables.size(), 1u);
    ASSERT_EQ(result.cellBoxes.size(), 1u);
    const auto grid = result.tables[0].textGrid();
    const std::vector<std::vector<std::string>> expected{
        {"Date", "Details", "Amount", "Balance"},
        {"03/01", "Grocery Market", "-42.17", "1,207.83"},
        {"05/01", "Salary", "2,400.00", "3,607.83"},
        {"09/01", "Rent", "-950.00", "2,657.83"}};
    EXPECT_EQ(grid, expected);
    EXPECT_EQ(result.cellBoxes[0].size(), 16u);
    EXPECT_EQ(result.tables[0].pages, std::vector<int>{0});
    EXPECT_FALSE(result.tables[0].spans.has_value());
}

TEST(DocumentRecognition, MeasuresAThreeDegreeSkew) {
    const Image skewed = testing::rotatedBy(testing::statementPage(), 3.0);
    const OCRPageResult result = VisionDocumentRecognizer().recognizeDocument(skewed, 0);
    ASSERT_TRUE(result.skewRadians.has_value());
    // Counter-clockwise turned text rises to the right, which is a negative skew.
    EXPECT_NEAR(*result.skewRadians, -3.0 * std::numbers::pi / 180.0,
                0.5 * std::numbers::pi / 180.0);
}

TEST(DocumentRecognition, EngineInterfaceReadsEncodedImagesAndRejectsDamagedOnes) {
    const auto png = ImageLoader::encodePNG(testing::statementPage());
    const OCRPageResult result = VisionDocumentRecognizer().recognize(png, 1);
    EXPECT_FALSE(result.fragments.empty());
    const std::vector<std::uint8_t> damaged{0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_THROW(VisionDocumentRecognizer().recognize(damaged, 1), ImageError);
}

} // namespace
} // namespace vx
