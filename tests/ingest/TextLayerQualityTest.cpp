#include "ingest/TextLayerQuality.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

struct VerdictCase {
    std::string_view name;
    std::string text;
    double coverage;
    std::string expected;
};

std::string repeatWords(std::string_view word, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += std::string(word) + " ";
    return out;
}

const VerdictCase kVerdictCases[] = {
    {"Empty", "", 0, "needsOCR(reason: \"no or almost no text layer\")"},
    {"NineteenCharacters", "abcdefghij klmnopqrs", 0,
     "needsOCR(reason: \"no or almost no text layer\")"},
    {"GoodLayer", repeatWords("Statement balance 1,234.56", 10), 0, "trustworthy"},
    {"GarbageLayer", repeatWords("\uE001\uE002\uE003 ab", 20), 0,
     "needsOCR(reason: \"garbled characters 60%\")"},
    {"MostlySymbols", repeatWords("---- |||| ab", 20), 0,
     "needsOCR(reason: \"text layer is mostly symbols\")"},
    {"SmallTextOnLargeImage", std::string(150, 'a'), 0.7, "uncertain"},
    {"EnoughTextOutweighsImage", std::string(200, 'a'), 0.7, "trustworthy"},
};

class Verdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdicts, JudgeTheTextLayer) {
    const auto& c = GetParam();
    const auto quality = TextLayerQuality::measureTextLayer(c.text, c.coverage);
    EXPECT_EQ(TextLayerQuality::verdictText(TextLayerQuality::textLayerVerdict(quality)),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(TextLayerQuality, Verdicts, ::testing::ValuesIn(kVerdictCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextLayerQuality, BoundariesAreStrict) {
    // 60 private-use glyphs among 560 scalars: 10.7 %, reported as 10.
    const auto quality =
        TextLayerQuality::measureTextLayer(std::string(500, 'a') + repeatWords("\uE000", 60), 0);
    EXPECT_EQ(TextLayerQuality::verdictText(TextLayerQuality::textLayerVerdict(quality)),
              "needsOCR(reason: \"garbled characters 10%\")");
    TextLayerQuality exact{100, 0.1, 0.8, 0};
    EXPECT_EQ(TextLayerQuality::textLayerVerdict(exact),
              TextLayerQuality::Verdict{TextLayerQuality::Uncertain{}}); // 0.1 > 0.02
    EXPECT_EQ(TextLayerQuality::textLayerVerdict({100, 0.0, 0.8, 0}),
              TextLayerQuality::Verdict{TextLayerQuality::Trustworthy{}});
    // A soft hyphen is a format character and counts as garbled.
    EXPECT_GT(TextLayerQuality::measureTextLayer("ab\u00ADcd", 0).garbledRatio, 0.19);
}

TEST(TextTokenizer, CutsAtTheSevenSeparatorsOnly) {
    EXPECT_EQ(TextTokenizer::tokenizeWords(u"a\tb  c"),
              (std::vector<WordRange>{{0, 1}, {2, 1}, {5, 1}}));
    EXPECT_TRUE(TextTokenizer::tokenizeWords(u" \n\u00A0").empty());
    EXPECT_EQ(TextTokenizer::tokenizeWords(u"a\u00A0b\fc"),
              (std::vector<WordRange>{{0, 1}, {2, 3}}));
}

TEST(TextAgreement, MeasuresHowMuchOfTheReadingTheReferenceConfirms) {
    EXPECT_DOUBLE_EQ(TextAgreement::textAgreementRatio("anything", "a , b"), 1.0);
    EXPECT_DOUBLE_EQ(TextAgreement::textAgreementRatio("", "total due"), 0.0);
    EXPECT_DOUBLE_EQ(TextAgreement::textAgreementRatio("total, due", "TOTAL due, now"), 2.0 / 3.0);
}

} // namespace
} // namespace vx
