/*
 * Checks that a page's recognition result survives encoding to JSON and back, which keys may be
 * absent, and that the stand-by engine without recognition reports itself unavailable. Skew is the
 * optional value, while the lists and the aspect ratio must be present and not null.
 */
#include "ocr/OCRPageResult.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(OCRPageResultJson, SkewIsWrittenOnlyWhenMeasured) {
    OCRPageResult result({}, {}, 0.75, std::nullopt);
    EXPECT_EQ(
        json::encode(result),
        R"({"fragments":[],"tables":[],"aspectRatio":0.75,"cellBoxes":[],"paragraphBoxes":[]})");
    EXPECT_EQ(json::decode<OCRPageResult>(json::encode(result)), result);
    // Zero is a measured skew and must be written, unlike an empty one.
    result.skewRadians = 0.0;
    EXPECT_NE(json::encode(result).find(R"("skewRadians":0.0)"), std::string::npos);
    EXPECT_EQ(json::decode<OCRPageResult>(json::encode(result)).skewRadians, 0.0);
    // A null skew reads as not measured, an unknown key is ignored and a whole number serves as
    // the aspect ratio.
    const auto nullSkew = json::decode<OCRPageResult>(
        R"({"fragments":[],"tables":[],"aspectRatio":1,"cellBoxes":[],"paragraphBoxes":[],"skewRadians":null,"extra":1})");
    EXPECT_FALSE(nullSkew.skewRadians.has_value());
}

TEST(OCRPageResultJson, EveryListIsRequired) {
    for (const char* missing :
         {"fragments", "tables", "aspectRatio", "cellBoxes", "paragraphBoxes"}) {
        // Built anew in each round so that just one key is absent, and then null, at a time.
        Json json = OCRPageResult({}, {}, 1, 0.1);
        json.erase(missing);
        EXPECT_THROW(json::decode<OCRPageResult>(json.dump()), DecodingError) << missing;
        json[missing] = nullptr;
        EXPECT_THROW(json::decode<OCRPageResult>(json.dump()), DecodingError) << missing;
    }
}

TEST(OCRPageResultJson, NestedValuesRoundTrip) {
    TextFragment word;
    word.text = "12.50";
    word.provenance = Provenance(2, {0.1, 0.2, 0.3, 0.04}, TextSource::ocr, 0.9);
    OCRPageResult result(
        {word},
        {makeExtractedTable(Uuid::random(), {2}, std::nullopt, {{cellFromFragments({word})}}, 0,
                            false, std::nullopt)},
        1.5, -0.01);
    result.cellBoxes = {{VisionCell{0, 0, {0.1, 0.2, 0.3, 0.04}}}};
    result.paragraphBoxes = {{0, 0, 1, 0.5}};
    EXPECT_EQ(json::decode<OCRPageResult>(json::encode(result)), result);
}

TEST(UnavailableOCREngine, AlwaysThrowsUnavailable) {
    const UnavailableOCREngine engine;
    for (const std::vector<std::uint8_t>& bytes :
         {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{1, 2, 3}}) {
        try {
            engine.recognize(bytes, 0);
            // Reached only if recognize returns; an exception of another type also fails the test,
            // since only OCRError is caught.
            FAIL() << "no error";
        } catch (const OCRError& error) {
            EXPECT_EQ(error.kind(), OCRError::Kind::unavailable);
        }
    }
}

} // namespace
} // namespace vx
