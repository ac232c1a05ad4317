/*
 * Checks how a PageReport is written as JSON and read back. One filled report, and a copy stripped
 * of its optional values, must survive the round trip, with the stripped values absent from the
 * text. One JSON text feeds the remaining keyed tests: it is decoded as it stands to see the
 * defaults, then with one key changed or removed to see DecodingError.
 */
#include "core/PageReport.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

PageReport fullPageReport() {
    PageReport report;
    report.page = 2;
    report.route = "ocr (text layer rejected: needsOCR) [turned 1]";
    report.textLayerVerdict = "needsOCR";
    report.imageCoverage = 0.75;
    // 0.4 has no exact binary form, so the round trip holds only if the encoder prints enough
    // digits to give the same double back.
    report.agreementWithOCR = 0.4;
    report.visionTables = 1;
    report.gridBuilderTables = 2;
    report.milliseconds = 812.5;
    report.chosen = "regions(0) +rules";
    report.skewDegrees = -0.5;
    report.recoveredCells = 3;
    report.filteredInvisibleTokens = 4;
    report.quarterTurns = 1;
    report.rectification = RectificationPlan{std::vector<double>{0, 1, 1, 1, 1, 0, 0, 0}, 0};
    return report;
}

TEST(PageReportJson, RoundTripsWithAndWithoutOptionalNumbers) {
    const PageReport full = fullPageReport();
    EXPECT_EQ(json::decode<PageReport>(json::encode(full)), full);

    PageReport bare = full;
    bare.agreementWithOCR.reset();
    bare.skewDegrees.reset();
    // Zero itself keeps this key out of the text, and a missing key must read back as zero.
    bare.quarterTurns = 0;
    bare.rectification.reset();
    const std::string text = json::encode(bare);
    EXPECT_EQ(text.find("agreementWithOCR"), std::string::npos);
    EXPECT_EQ(text.find("skewDegrees"), std::string::npos);
    EXPECT_EQ(text.find("quarterTurns"), std::string::npos);
    EXPECT_EQ(text.find("rectification"), std::string::npos);
    EXPECT_EQ(json::decode<PageReport>(text), bare);
    // A search from position 0 backwards can match only at the start, so this fixes the order of
    // the first two keys.
    EXPECT_EQ(text.rfind("{\"page\":2,\"route\":", 0), 0u);
}

// Must stay decodable as it stands, or the rejection cases would throw for the wrong reason. It
// mixes optional keys set to null with others left out, and the unknown key "extra" must be
// ignored.
const char* const kPageReportRequiredOnly =
    R"({"page":0,"route":"textLayer","textLayerVerdict":"trustworthy","imageCoverage":0,)"
    R"("visionTables":0,"gridBuilderTables":1,"milliseconds":12.5,"agreementWithOCR":null,)"
    R"("skewDegrees":null,"chosen":null,"extra":[1]})";

TEST(PageReportJson, MissingOrNullOptionalKeysTakeTheirDefaults) {
    const PageReport report = json::decode<PageReport>(kPageReportRequiredOnly);
    EXPECT_EQ(report.chosen, "grid");
    EXPECT_EQ(report.recoveredCells, 0);
    EXPECT_EQ(report.filteredInvisibleTokens, 0);
    EXPECT_EQ(report.agreementWithOCR, std::nullopt);
    EXPECT_EQ(report.skewDegrees, std::nullopt);
    EXPECT_EQ(report.gridBuilderTables, 1);
}

struct BadPageReport {
    const char* name;
    std::string key;
    const char* value; // JSON text, or nullptr to leave the key out
};

class PageReportRejects : public ::testing::TestWithParam<BadPageReport> {};

TEST_P(PageReportRejects, AMissingRequiredKeyOrAValueOfTheWrongType) {
    Json json = Json::parse(kPageReportRequiredOnly);
    // A nullptr removes the key, while the text "null" keeps it with a JSON null; for the required
    // route both must fail.
    if (GetParam().value)
        json[GetParam().key] = Json::parse(GetParam().value);
    else
        json.erase(GetParam().key);
    EXPECT_THROW(json::decode<PageReport>(json.dump()), DecodingError);
}

// Numbers are not bent to fit: 1.5 is not rounded to a page, 1e30 is beyond any built-in integer
// type, and true does not count as 1.
const BadPageReport kBadPageReports[] = {
    {"noMilliseconds", "milliseconds", nullptr},
    {"noPage", "page", nullptr},
    {"nullRoute", "route", "null"},
    {"textPage", "page", "\"2\""},
    {"fractionalPage", "page", "1.5"},
    {"hugeTables", "visionTables", "1e30"},
    {"numberChosen", "chosen", "3"},
    {"textAgreement", "agreementWithOCR", "\"high\""},
    {"negativeZeroBool", "recoveredCells", "true"},
    {"textTurns", "quarterTurns", "\"1\""},
    {"planWithoutAngle", "rectification", R"({"quad":[0,1,1,1,1,0,0,0]})"},
    {"planOfText", "rectification", "\"level\""},
};
INSTANTIATE_TEST_SUITE_P(Keys, PageReportRejects, ::testing::ValuesIn(kBadPageReports),
                         [](const auto& info) { return std::string(info.param.name); });

// The first text is valid JSON of the wrong kind, the second is cut short; both must surface as
// the same exception type.
TEST(PageReportJson, ANonObjectIsRejected) {
    EXPECT_THROW(json::decode<PageReport>("[1,2]"), DecodingError);
    EXPECT_THROW(json::decode<PageReport>("{"), DecodingError);
}

} // namespace
} // namespace vx
