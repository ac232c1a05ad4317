#include "ingest/RecognisedTextLayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FragmentTexts.h"
#include "PdfWriter.h"
#include "core/RuleSwitch.h"
#include "ingest/PDFPageInspector.h"
#include "ingest/PDFTextLayerExtractor.h"

namespace vx {
namespace {

using testing::fragmentTexts;
using testing::PdfWriter;

// One page with the font F1 (500 units a glyph) and, when asked, a picture of
// the whole page among its resources, drawn under its text.
struct Page {
    pdf::PdfDocument document = pdf::PdfDocument::openBytes("");
    Page(const std::string& text, bool picture) {
        PdfWriter writer;
        const int font = writer.addSimpleFont("Helvetica");
        const int scan = writer.addStream("/Type /XObject /Subtype /Image /Width 612 /Height 792 "
                                          "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                          std::string(612 * 792, '\xF0'));
        writer.addPage((picture ? "q 612 0 0 792 0 0 cm /Scan Do Q " : "") + text,
                       "<< /Font << /F1 " + writer.ref(font) + " >> " +
                           (picture ? "/XObject << /Scan " + writer.ref(scan) + " >> " : "") +
                           ">>");
        document = pdf::PdfDocument::openBytes(writer.build());
    }
    pdf::PdfPage page() const { return {&document, 0}; }
    bool recognised() const {
        return RecognisedTextLayer::isRecognisedTextLayer(
            RecognisedTextLayer::invisibleShare(document.pageText(0)),
            PDFPageInspector::largestImageShare(page()), 0.5);
    }
};

std::string line(const std::string& mode, const std::string& words, int y) {
    return "BT " + mode + " Tr /F1 10 Tf 72 " + std::to_string(y) + " Td (" + words + ") Tj ET ";
}

const std::string rows = "PAYMENT BY INTERNET (412.16) MORNING BITES CAFE 4.20";

struct LayerCase {
    std::string_view name;
    std::string text;
    bool picture;
    bool recognised;
};

class TextLayerKinds : public ::testing::TestWithParam<LayerCase> {};

TEST_P(TextLayerKinds, AreToldByTheirInvisibleShareAndThePicture) {
    EXPECT_EQ(Page(GetParam().text, GetParam().picture).recognised(), GetParam().recognised);
}

const LayerCase layerCases[] = {
    {"RecognisedWordsOverAScan", line("3", rows, 700) + line("3", rows, 680), true, true},
    {"ClippingModeIsInvisibleToo", line("7", rows, 700), true, true},
    // A stamp or page number added to the scan afterwards.
    {"ScanWithAVisibleStamp", line("3", rows, 700) + line("3", rows, 680) + line("0", "COPY", 60),
     true, true},
    // A typeset statement printed over a background picture of the page.
    {"TypesetOverABackground", line("0", rows, 700), true, false},
    {"TypesetWithAHiddenWatermark",
     line("0", rows, 700) + line("0", rows, 680) + line("3", "CONFIDENTIAL", 400), true, false},
    // Every word drawn, and drawn again invisibly over itself for screen
    // readers: the text keeps one copy of each, but half the glyphs show.
    {"TypesetWithAScreenReaderLayer", line("0", rows, 700) + line("3", rows, 700), true, false},
    {"InvisibleWordsWithoutAPicture", line("3", rows, 700), false, false},
    {"NoText", "", true, false},
};

INSTANTIATE_TEST_SUITE_P(RecognisedTextLayer, TextLayerKinds, ::testing::ValuesIn(layerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecognisedTextLayer, IsNoneWhileTheRuleIsOff) {
    const Page scan(line("3", rows, 700), true);
    RuleSwitch::withRulesOff({Rule::recognisedTextLayer}, [&] { EXPECT_FALSE(scan.recognised()); });
}

// A recogniser stretches each word over its place on the scan with character
// spacing: drawn invisibly, the word stays whole, where printed letters as
// far apart read as letters apart.
TEST(RecognisedTextLayer, StretchedInvisibleWordsStayWhole) {
    const auto words = [](const std::string& mode) {
        const Page page("BT " + mode + " Tr /F1 10 Tf 2.5 Tc 72 700 Td (PAYMENT) Tj ET", true);
        return fragmentTexts(PDFTextLayerExtractor::extractTextLayer(page.page(), 0).fragments);
    };
    EXPECT_EQ(words("3"), std::vector<std::string>{"PAYMENT"});
    EXPECT_EQ(words("0").size(), 7u);
}

// A recogniser's layer is recognised text, and the signs it read stay with
// their amounts: every word of it is invisible, not only a sign hidden beside
// a printed amount.
TEST(RecognisedTextLayer, ReadsAsRecognisedTextWithItsSigns) {
    const Page page("BT 3 Tr /F1 10 Tf 72 700 Td (1.234,56) Tj 40 0 Td (-) Tj ET", true);
    const auto typeset = PDFTextLayerExtractor::extractTextLayer(page.page(), 0);
    EXPECT_EQ(fragmentTexts(typeset.fragments), std::vector<std::string>{"1.234,56"});
    const auto recognised = PDFTextLayerExtractor::extractTextLayer(page.page(), 0, true);
    EXPECT_EQ(fragmentTexts(recognised.fragments), std::vector<std::string>{"1.234,56-"});
    EXPECT_TRUE(recognised.discardedGlyphs.empty());
    for (const auto& fragment : recognised.fragments)
        EXPECT_EQ(fragment.provenance.source, TextSource::ocr);
}

} // namespace
} // namespace vx
