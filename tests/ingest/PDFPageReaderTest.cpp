/*
 * Checks the reading of PDF pages from bytes to result: text fragments, discarded glyphs, page
 * verdicts, drawn pixels, ruling lines and scanned amounts. Many tests write a one-page file
 * through OnePage, which opens it from memory and hands out its page; tests that need several
 * pages or special objects use PdfWriter directly, adding objects first, then the pages that refer
 * to them by number, and building last. Others skip the file and fill a PageText by hand, passing
 * it in a PageSource whose scan callback returns a chosen result. Where one rule's effect is in
 * question, the same reading runs again inside RuleSwitch::withRulesOff.
 */
#include <array>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "FragmentTexts.h"
#include "PdfWriter.h"
#include "core/RuleSwitch.h"
#include "ingest/PDFPageInspector.h"
#include "ingest/PDFRulingExtractor.h"
#include "ingest/PDFTextLayerExtractor.h"
#include "ingest/Utf16.h"
#include "support/MappedFiles.h"

namespace vx {
namespace {

using testing::fragmentTexts;
using testing::PdfWriter;

// One page with fonts F1 (regular, 500 units a glyph) and F2 (bold).
struct OnePage {
    pdf::PdfDocument document = pdf::PdfDocument::openBytes("");
    // `extra` lands in the page dictionary, as "/Rotate 90" does below. `xobjects` is pasted into
    // the resources dictionary after the fonts, so it takes other resource entries too, such as an
    // /ExtGState dictionary.
    explicit OnePage(const std::string& content, const std::string& extra = "",
                     const std::string& xobjects = "") {
        // The fonts come before the page because the page's resources name them by the object
        // numbers that addSimpleFont returns.
        PdfWriter writer;
        const int f1 = writer.addSimpleFont("Helvetica");
        const int f2 = writer.addSimpleFont("Helvetica-Bold", 600);
        writer.addPage(content,
                       "<< /Font << /F1 " + writer.ref(f1) + " /F2 " + writer.ref(f2) + " >> " +
                           xobjects + " >>",
                       "[0 0 612 792]", extra);
        document = pdf::PdfDocument::openBytes(writer.build());
    }
    // The page points at this object's document, so the OnePage must outlive it and must not be
    // moved while the page is in use.
    pdf::PdfPage page() const { return {&document, 0}; }
    // The 3 is a label for the results and has nothing to do with the page's index, which is 0.
    // Being different, it shows that provenance and discarded glyphs carry the number passed in.
    PDFTextLayerExtractor::TextLayer read() const {
        return PDFTextLayerExtractor::extractTextLayer(page(), 3);
    }
};

TEST(TextLayerExtraction, ReadsTwoFontsAndColoursWithTheirStyles) {
    // F2 is wider (600 against 500 units), larger and red, so a style or width taken from the
    // wrong font shows up in the checks on the amount.
    OnePage pdf("BT /F1 10 Tf 72 700 Td (Opening balance) Tj ET "
                "BT 1 0 0 rg /F2 14 Tf 300 700 Td (1,234.56) Tj ET");
    const auto layer = pdf.read();
    ASSERT_EQ(fragmentTexts(layer.fragments),
              (std::vector<std::string>{"Opening", "balance", "1,234.56"}));
    EXPECT_TRUE(layer.discardedGlyphs.empty());
    const auto& amount = layer.fragments[2];
    EXPECT_EQ(amount.provenance.page, 3);
    EXPECT_EQ(amount.provenance.source, TextSource::textLayer);
    EXPECT_DOUBLE_EQ(amount.provenance.confidence, 1.0);
    ASSERT_TRUE(amount.style);
    EXPECT_TRUE(amount.style->bold);
    EXPECT_NEAR(amount.style->size, 14, 0.01);
    EXPECT_FALSE(layer.fragments[0].style->bold);
    // Boxes are fractions of the page: x counts from the left over 612 points, y from the top over
    // 792.
    EXPECT_NEAR(amount.bbox().x, 300.0 / 612, 1e-6);
    // Eight glyphs of 600 units at size 14 take 8.4 points each, 67.2 points in all.
    EXPECT_NEAR(amount.bbox().width, 8 * 8.4 / 612, 1e-3);
    // The baseline sits at y = 700 from the bottom: the box ends just below it.
    EXPECT_NEAR(amount.bbox().maxY(), 1 - 700.0 / 792, 0.01);
}

// The font configuration (its files and the font caches it maps) serves only
// the drawing of pages; a text layer whose fonts give their widths is read
// without it (checked in a fresh process, where nothing has loaded it yet).
TEST(TextLayerExtraction, LeavesTheFontConfigurationUnloaded) {
    // This style runs the test binary again for the child instead of only forking, so files mapped
    // by earlier tests in the parent are not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code tells the failures apart: 1 when the text did not come out as three fragments,
    // 2 when a font configuration file is mapped, 0 when both hold. The reading is checked first,
    // since a failed one would leave the configuration unloaded for the wrong reason. _Exit ends
    // the child without running static destructors or exit handlers.
    EXPECT_EXIT(
        {
            const OnePage pdf("BT /F1 10 Tf 72 700 Td (Closing balance 1,250.00) Tj ET");
            const bool read = pdf.read().fragments.size() == 3;
            std::_Exit(!read ? 1 : testing::mappedInThisProcess("fontconfig/") ? 2 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TextLayerExtraction, ReadsCompositeFontsThroughTheirToUnicodeMaps) {
    PdfWriter writer;
    // Codes 0x10 to 0x19 map to the digits 0 to 9 and 0x20 to a comma, so the page's string 0011
    // 0012 0020 0013 0014 reads 12,34.
    const int cmap = writer.addStream(
        "", "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfrange "
            "<0010> <0019> <0030> endbfrange 1 beginbfchar <0020> <002C> endbfchar endcmap");
    // Identity-H takes each two-byte code as the glyph's CID, so the W array names the same codes
    // in decimal: 16 to 25 are 600 wide and 32 is 250. If W were ignored, the default of 1000
    // would make the word 50 points wide instead of 26.5.
    const int font = writer.add(
        "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Statement /Encoding /Identity-H "
        "/ToUnicode " +
        writer.ref(cmap) +
        " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Statement "
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
        "/DW 1000 /W [16 25 600 32 [250]] >>] >>");
    writer.addPage("BT /F1 10 Tf 100 700 Td <00110012002000130014> Tj ET",
                   "<< /Font << /F1 " + writer.ref(font) + " >> >>");
    const auto document = pdf::PdfDocument::openBytes(writer.build());
    const auto fragments = PDFTextLayerExtractor::extractTextLayerFragments({&document, 0}, 0);
    ASSERT_EQ(fragmentTexts(fragments), (std::vector<std::string>{"12,34"}));
    // Four digits of 600 units and a comma of 250 at size 10.
    EXPECT_NEAR(fragments[0].bbox().width, 26.5 / 612, 1e-6);
}

// One row of the visibility table: a content stream, the fragments that must remain and the glyphs
// that must be reported as discarded, both in reading order.
struct VisibilityCase {
    // Used as the test's name, so it must be unique and hold only letters, digits and underscores.
    std::string_view name;
    std::string content;
    std::vector<std::string> fragments;
    std::vector<std::pair<std::string, std::string>> discarded; // text, reason
};

// The rows come in contrasts. White text goes only where a fill was painted under it; on the bare
// page it stays. Text in render mode 3 goes when it trails a visible amount, but a word that is
// invisible as a whole stays. In the minus row the amount has eight glyphs of 5 points, so the
// move of 40 puts the minus at 112, exactly where the amount ends, and the two form one token.
const VisibilityCase kVisibilityCases[] = {
    {"WhiteTokenOnWhiteFillIsDropped",
     "1 g 50 650 300 100 re f BT 1 g /F1 10 Tf 72 700 Td (Hidden) Tj ET "
     "BT 0 g /F1 10 Tf 72 600 Td (Shown) Tj ET",
     {"Shown"},
     {{"Hidden", "zero-contrast"}}},
    {"PartlyWhiteTokenIsTrimmed",
     "1 g 50 650 300 100 re f BT /F1 10 Tf 72 700 Td 1 g (AB) Tj 0 g (CDEF) Tj ET",
     {"CDEF"},
     {{"AB", "zero-contrast-trim"}}},
    {"InvisibleMinusAfterAnAmountIsCut",
     "BT /F1 10 Tf 72 700 Td (1.234,56) Tj 40 0 Td 3 Tr (-) Tj ET",
     {"1.234,56"},
     {{"-", "mode3-suffix"}}},
    {"WhiteTextWithoutFillIsKept", "BT 1 g /F1 10 Tf 72 700 Td (Ghost) Tj ET", {"Ghost"}, {}},
    {"WholeInvisibleWordIsKept", "BT 3 Tr /F1 10 Tf 72 700 Td (Layer) Tj ET", {"Layer"}, {}},
};

class Visibility : public ::testing::TestWithParam<VisibilityCase> {};

// Both lists are compared in full, so text that vanishes without being reported fails the test
// just as text wrongly kept does.
TEST_P(Visibility, FollowsTheContrastAndRenderModeRules) {
    const auto& c = GetParam();
    // The temporary document is gone after this statement; the checks below work on the returned
    // layer alone.
    const auto layer = OnePage(c.content).read();
    EXPECT_EQ(fragmentTexts(layer.fragments), c.fragments);
    std::vector<std::pair<std::string, std::string>> discarded;
    for (const auto& g : layer.discardedGlyphs) {
        // The table holds only text and reason; the page is the same for each glyph and is checked
        // apart.
        discarded.emplace_back(g.text, g.reason);
        EXPECT_EQ(g.page, 3);
    }
    EXPECT_EQ(discarded, c.discarded);
}

INSTANTIATE_TEST_SUITE_P(TextLayerExtraction, Visibility, ::testing::ValuesIn(kVisibilityCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The text is black on mid-grey, so its colour alone would leave it readable and the opacity
// decides. The limit lies between the two states: 0.04 is dropped, 0.05 is kept.
TEST(TextLayerExtraction, NearlyTransparentTextOnAFillIsDropped) {
    const std::string states = "/ExtGState << /Faint << /ca 0.04 >> /Light << /ca 0.05 >> >>";
    // `state` names the graphics state to apply; the string drawn is "Faint" in both readings, so
    // the last check expects that word from the state called Light.
    auto read = [&](const char* state) {
        return OnePage(std::string("0.5 g 50 650 300 100 re f BT /") + state +
                           " gs 0 g /F1 10 Tf 72 700 Td (Faint) Tj ET",
                       "", states)
            .read();
    };
    const auto faint = read("Faint");
    EXPECT_TRUE(faint.fragments.empty());
    ASSERT_EQ(faint.discardedGlyphs.size(), 1u);
    EXPECT_EQ(faint.discardedGlyphs[0].reason, "zero-contrast");
    EXPECT_EQ(fragmentTexts(read("Light").fragments), (std::vector<std::string>{"Faint"}));
}

// Each character of the page text carries the fill colour, each channel in its
// place, and the opacity it was drawn with.
TEST(TextLayerExtraction, PageTextKeepsEachCharactersFillColourAndOpacity) {
    // Blue's 0.5 in green and 1 in blue would show swapped channels. The single grey value must
    // fill all three, and the /Half state changes the opacity while the grey set before it stays
    // in force.
    const OnePage pdf("BT /F1 10 Tf 72 700 Td 1 0 0 rg (R) Tj 0 0.5 1 rg (B) Tj 0.25 g (G) Tj "
                      "/Half gs (H) Tj ET",
                      "", "/ExtGState << /Half << /ca 0.5 >> >>");
    const pdf::PageText& text = pdf.document.pageText(0);
    ASSERT_EQ(text.text, u"RBGH");
    const auto attributes = text.selection(0, 4)->attributes();
    ASSERT_EQ(attributes.size(), 4u);
    // Red, green, blue and opacity per character. These values are exact in binary, so the arrays
    // can be compared with == and need no tolerance.
    const std::array<std::array<double, 4>, 4> expected{
        {{1, 0, 0, 1}, {0, 0.5, 1, 1}, {0.25, 0.25, 0.25, 1}, {0.25, 0.25, 0.25, 0.5}}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(attributes[i] && attributes[i]->red && attributes[i]->green &&
                    attributes[i]->blue);
        EXPECT_EQ((std::array<double, 4>{*attributes[i]->red, *attributes[i]->green,
                                         *attributes[i]->blue, attributes[i]->alpha}),
                  expected[i]);
    }
}

// One document reads its pages' text with one text device, which lets go of
// each page's words once the page text is built: each page, read in any order
// and again, still gets all of its own text and nothing of the page before.
TEST(TextLayerExtraction, PagesReadInTurnKeepTheirOwnText) {
    PdfWriter writer;
    const int font = writer.addSimpleFont("Helvetica");
    const std::string resources = "<< /Font << /F1 " + writer.ref(font) + " >> >>";
    writer.addPage("BT /F1 10 Tf 72 700 Td (Opening balance) Tj ET", resources);
    // Size, position, page size and line count all differ from the first page, so anything left
    // over from the other page changes the text or the boxes.
    writer.addPage("BT /F1 12 Tf 100 500 Td (Closing) Tj 0 -20 Td (balance) Tj ET", resources,
                   "[0 0 595 842]");
    const auto document = pdf::PdfDocument::openBytes(writer.build());
    // Returns copies of the text and of the boxes, so a reading can still be compared after other
    // pages have been read.
    auto reading = [&](int page) {
        const pdf::PageText& text = document.pageText(page);
        std::vector<pdf::Rect> bounds;
        for (int i = 0; i < static_cast<int>(text.text.size()); ++i)
            if (const auto selection = text.selection(i, 1))
                bounds.push_back(selection->bounds());
        return std::pair{text.text, bounds};
    };
    const auto first = reading(0);
    const auto second = reading(1);
    EXPECT_EQ(first.first, u"Opening balance");
    EXPECT_EQ(second.first, u"Closing\nbalance");
    // Every character but the space between the words has a box.
    EXPECT_EQ(first.second.size(), 14u);
    // Covers a return to the first page, the same page twice in a row and a switch in each
    // direction.
    for (int page : {0, 1, 1, 0, 1})
        EXPECT_EQ(reading(page), page == 0 ? first : second) << "page " << page;
}

TEST(TextLayerExtraction, AnUnreliableScanSwitchesTheVisibilityFilterOff) {
    // The drawing after these 300 unclosed saves is the one whose white text is dropped as
    // zero-contrast in the visibility table. Here the scan cannot be relied on, so the word has to
    // stay: without a sound scan no text may be removed.
    std::string nested;
    for (int i = 0; i < 300; ++i)
        nested += "q ";
    const auto layer =
        OnePage(nested + "1 g 50 650 300 100 re f BT 1 g /F1 10 Tf 72 700 Td (Hidden) Tj ET")
            .read();
    EXPECT_EQ(fragmentTexts(layer.fragments), (std::vector<std::string>{"Hidden"}));
    EXPECT_TRUE(layer.discardedGlyphs.empty());
}

TEST(TextLayerExtraction, ScansTheContentOnlyForTheRulesThatNeedIt) {
    // The text is built by hand, so the extractor has no file to scan and can reach the content
    // only through the callback, which counts its calls.
    pdf::PageText text;
    text.appendCharacter(U"A", {{72, 700, 5, 10}, "Helvetica", 10, false, 0.0, 0.0, 0.0, 1, 0});
    PDFTextLayerExtractor::PageSource source;
    // The source keeps a pointer, so the text has to live as long as the source is used.
    source.text = &text;
    source.mediaBox = {0, 0, 612, 792};
    int scans = 0;
    source.scanVisibility = [&] {
        ++scans;
        return PageScanResult{};
    };
    PDFTextLayerExtractor::extractTextLayer(source, 0);
    EXPECT_EQ(scans, 1);
    RuleSwitch::withRulesOff({Rule::invisibleText, Rule::softHyphenAmount},
                             [&] { PDFTextLayerExtractor::extractTextLayer(source, 0); });
    // Still 1: with both rules off the second extraction did not ask for a scan.
    EXPECT_EQ(scans, 1);
}

TEST(TextLayerExtraction, InvisibleTextRuleOffKeepsEverything) {
    // The page is read inside the callback, while the rule is off. The same amount and invisible
    // minus are separated in the visibility table; here they come out as one fragment.
    const auto layer = RuleSwitch::withRulesOff({Rule::invisibleText}, [] {
        return OnePage("BT /F1 10 Tf 72 700 Td (1.234,56) Tj 3 Tr (-) Tj ET").read();
    });
    EXPECT_EQ(fragmentTexts(layer.fragments), (std::vector<std::string>{"1.234,56-"}));
    EXPECT_TRUE(layer.discardedGlyphs.empty());
}

TEST(TextLayerExtraction, JoinsLetterSpacedAmounts) {
    // 2.5 points of character spacing at size 10: a quarter em between glyphs.
    OnePage pdf("BT /F1 10 Tf 2.5 Tc 72 700 Td (1,234.56) Tj ET "
                "BT /F1 10 Tf 0 Tc 72 600 Td (T) Tj 30 0 Td (O) Tj ET");
    // The page text still has a space between the glyphs, so the joining happens in the extractor
    // and not in pageText.
    const auto& text = pdf.document.pageText(0);
    EXPECT_NE(ingest::toUtf8(text.text).find("1 , 2 3 4 . 5 6"), std::string::npos);
    const auto layer = pdf.read();
    // T and O lie 25 points apart, two and a half times the font size, and must stay separate; a
    // join that ignored the distance would make them one word.
    EXPECT_EQ(fragmentTexts(layer.fragments), (std::vector<std::string>{"1,234.56", "T", "O"}));
    const auto joined =
        RuleSwitch::withRulesOff({Rule::trackedTokenJoin}, [&] { return pdf.read(); });
    // With the joining rule off each of the amount's eight glyphs is its own fragment, and T and O
    // make ten.
    EXPECT_EQ(joined.fragments.size(), 10u);
}

TEST(TextLayerExtraction, SplitsAnAmountFusedAcrossTwoLinesAtItsSoftHyphen) {
    // A text layer that runs two amounts of one column into one token, while
    // the content stream shows the first with a soft-hyphen sign.
    pdf::PageText text;
    // Sets characters 5 points apart and 5 wide, so they touch. No space or line break is added
    // between the two calls, which is what fuses the amounts.
    auto add = [&](std::u32string_view characters, double x, double y, int line) {
        for (char32_t c : characters) {
            pdf::TextChar ch;
            ch.bounds = {x, y, 5, 10};
            ch.fontName = "Helvetica";
            ch.fontSize = 10;
            ch.line = line;
            text.appendCharacter(std::u32string(1, c), ch);
            x += 5;
        }
    };
    add(U"1.234,56", 400, 700, 0);
    // Starts at 415 so that its five characters end at 440, like the eight that start at 400: a
    // right-aligned column, 14 points further down.
    add(U"78,90", 415, 686, 1);
    PDFTextLayerExtractor::PageSource source;
    source.text = &text;
    source.mediaBox = {0, 0, 612, 792};
    source.scanVisibility = [] {
        PageScanResult scan;
        // Each token gives its text, whether a soft hyphen follows it, and its origin, which
        // matches the first character's position in the page text.
        scan.contentStreamMoneyTokens = {{"1.234,56", true, {400, 700}},
                                         {"78,90", false, {415, 686}}};
        return scan;
    };
    auto layer = PDFTextLayerExtractor::extractTextLayer(source, 0);
    // The first fragment ends in a soft hyphen that no character of the page text holds; it comes
    // from the scan.
    EXPECT_EQ(fragmentTexts(layer.fragments),
              (std::vector<std::string>{"1.234,56\u00AD", "78,90"}));
    // Without the soft hyphen in the stream the token stays whole.
    source.scanVisibility = [] {
        PageScanResult scan;
        scan.contentStreamMoneyTokens = {{"1.234,56", false, {400, 700}},
                                         {"78,90", false, {415, 686}}};
        return scan;
    };
    layer = PDFTextLayerExtractor::extractTextLayer(source, 0);
    EXPECT_EQ(fragmentTexts(layer.fragments), (std::vector<std::string>{"1.234,5678,90"}));
}

TEST(TextLayerExtraction, SplitsWordsGluedFromTwoFontsAcrossAGap) {
    // A text layer that glues a label to the next column's heading in another font.
    auto layerWithGap = [](double gap) {
        pdf::PageText text;
        const std::u32string_view word = U"DateDescription:";
        for (std::size_t i = 0; i < word.size(); ++i) {
            const char32_t c = word[i];
            // The first four letters, "Date", keep the first font. They end at 72 + 20 = 92, and
            // the next letter starts at 92 plus the gap, so `gap` is exactly the empty space
            // between the fonts.
            const bool second = i >= 4;
            pdf::TextChar ch;
            ch.bounds = {72 + 5.0 * i + (second ? gap : 0), 700, 5, 10};
            ch.fontName = second ? "Helvetica-Bold" : "Helvetica";
            ch.fontSize = second ? 9 : 10;
            text.appendCharacter(std::u32string(1, c), ch);
        }
        return text;
    };
    // The two gaps enclose the limit at these font sizes: 1.3 points split the word, 1.2 leave it
    // whole.
    for (const auto& [gap, expected] : std::vector<std::pair<double, std::vector<std::string>>>{
             {1.3, {"Date", "Description:"}}, {1.2, {"DateDescription:"}}}) {
        const pdf::PageText text = layerWithGap(gap);
        PDFTextLayerExtractor::PageSource source;
        source.text = &text;
        source.mediaBox = {0, 0, 612, 792};
        const auto fragments = PDFTextLayerExtractor::extractTextLayer(source, 0).fragments;
        ASSERT_EQ(fragmentTexts(fragments), expected) << "gap " << gap;
        // There is a second fragment only when the word was split. Nothing but the font name marks
        // its characters as bold.
        if (expected.size() == 2) {
            EXPECT_TRUE(fragments[1].style->bold);
        }
    }
}

TEST(TextLayerExtraction, JudgesGoodGarbledAndEmptyPages) {
    PdfWriter writer;
    const int regular = writer.addSimpleFont("Helvetica");
    // A font whose text layer maps every code into the private-use area.
    const int cmap = writer.addStream("", "begincmap 1 begincodespacerange <00> <FF> "
                                          "endcodespacerange 1 beginbfrange <20> <7E> <E000> "
                                          "endbfrange endcmap");
    // The third argument replaces the writer's default, so the encoding has to be repeated beside
    // the map. Widths equal the regular font's; only the mapping to text differs.
    const int garbled = writer.addSimpleFont(
        "Helvetica", 500, "/Encoding /WinAnsiEncoding /ToUnicode " + writer.ref(cmap));
    const std::string resources =
        "<< /Font << /F1 " + writer.ref(regular) + " /F2 " + writer.ref(garbled) + " >> >>";
    std::string lines;
    for (int i = 0; i < 5; ++i)
        lines += "BT /F1 10 Tf 72 " + std::to_string(700 - 20 * i) +
                 " Td (Card payment to merchant 1,234.56) Tj ET ";
    writer.addPage(lines, resources);
    // The map covers codes 0x20 to 0x7E, the space included, so each character of this line lands
    // in the private-use area and the share is 100%.
    writer.addPage("BT /F2 10 Tf 72 700 Td (Card payment to merchant 1,234.56) Tj ET", resources);
    writer.addPage("", resources);
    const auto document = pdf::PdfDocument::openBytes(writer.build());
    // Goes from the page's measures to a verdict and then to its text, so the reason is checked
    // along with the decision.
    auto verdict = [&](int page) {
        return TextLayerQuality::verdictText(TextLayerQuality::textLayerVerdict(
            PDFTextLayerExtractor::pageTextLayerMeasures({&document, page})));
    };
    EXPECT_EQ(verdict(0), "trustworthy");
    EXPECT_EQ(verdict(1), "needsOCR(reason: \"garbled characters 100%\")");
    EXPECT_EQ(verdict(2), "needsOCR(reason: \"no or almost no text layer\")");
    // A page without text gives an empty list, not a failure.
    EXPECT_TRUE(PDFTextLayerExtractor::extractTextLayer({&document, 2}, 2).fragments.empty());
}

TEST(PageInspection, RotatedPagesRenderUprightAndKeepTextInThePageFrame) {
    OnePage pdf("BT /F1 10 Tf 72 700 Td (Rotated page text) Tj ET", "/Rotate 90");
    EXPECT_EQ(pdf.document.rotation(0), 90);
    const auto image = PDFPageInspector::renderPageImage(pdf.page(), 2);
    ASSERT_TRUE(image);
    // Twice 792 by twice 612: the quarter turn swaps the sides of the drawn image.
    EXPECT_EQ(image->width, 1584);
    EXPECT_EQ(image->height, 1224);
    const auto fragments = pdf.read().fragments;
    ASSERT_EQ(fragmentTexts(fragments), (std::vector<std::string>{"Rotated", "page", "text"}));
    // The text's box ignores the turn: x is still 72 over the unrotated width of 612.
    EXPECT_NEAR(fragments[0].bbox().x, 72.0 / 612, 1e-6);
    // At this scale 612 and 792 points come to less than one pixel each, so there is no image to
    // return.
    EXPECT_FALSE(PDFPageInspector::renderPageImage(pdf.page(), 0.001));
}

TEST(PageInspection, RendersOnWhiteAtTruncatedSizes) {
    OnePage pdf("0 0 1 rg 0 0 100 100 re f", "", "");
    const auto image = PDFPageInspector::renderPageImage(pdf.page(), 1.5);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 918);
    EXPECT_EQ(image->height, 1188);
    const auto* corner = image->pixel(image->width - 1, 0);
    EXPECT_EQ((std::array<int, 3>{corner[0], corner[1], corner[2]}),
              (std::array<int, 3>{255, 255, 255}));
    // Row 0 is the top of the image while the square sits at the foot of the page, so the row is
    // counted from the bottom. The square is 150 pixels wide and high at this scale, which puts
    // the point well inside it.
    const auto* blue = image->pixel(10, image->height - 10);
    EXPECT_EQ((std::array<int, 3>{blue[0], blue[1], blue[2]}), (std::array<int, 3>{0, 0, 255}));
}

// A part of the page drawn alone holds the pixels the whole page's drawing
// holds there: curves, text and rules at fractional positions, at the scale the
// reading draws pages and at an odd one, and parts reaching the page's edges.
// Glyphs set outside a part but reaching into it are drawn in it: the part
// cuts a large glyph's top above its origin, a descender below it, and the
// right side of a wide glyph, in a text matrix that scales and moves them.
TEST(PageInspection, APartOfThePageDrawnAloneMatchesTheWholeDrawing) {
    OnePage pdf("0.05 0.25 0.5 rg 44 700 m 60 700 l 62.2 700 64 701.8 64 704 c 64 720 l "
                "64 722.2 62.2 724 60 724 c 44 724 l 41.8 724 40 722.2 40 720 c 40 704 l "
                "40 701.8 41.8 700 44 700 c h f* 1 1 1 rg BT /F2 12 Tf 46.3 707.7 Td (H) Tj ET "
                "0 0 0 RG 0.8 w 40.3 500.7 520.2 58.1 re S 0 0 0 rg "
                "BT /F1 9 Tf 50.4 530.2 Td (Balance 1,234.56) Tj ET 0 0 m 612 792 l S "
                "BT /F1 30 Tf 2 0 0 2 300 300 Tm (W) Tj 2 0 0 2 400 300 Tm (g) Tj ET");
    for (const double scale : {300.0 / 72, 1.37}) {
        const auto whole = PDFPageInspector::renderPageImage(pdf.page(), scale);
        ASSERT_TRUE(whole);
        const int right = whole->width, bottom = whole->height;
        // A part of the page between x0 and x1, and y0 and y1 points up from
        // its foot.
        const auto points = [scale](double x0, double y0, double x1, double y1) {
            const auto pixel = [scale](double at) { return static_cast<int>(at * scale); };
            // Turns a height above the foot into a row below the top. At scale 300 / 72,
            // points(300, 335, 330, 345) starts at column 1250 and row 1862, cut from 1862.5, and
            // measures 125 by 41 pixels.
            return pdf::PixelRegion{pixel(x0), pixel(792 - y1), pixel(x1 - x0), pixel(y1 - y0)};
        };
        // The order matters: the ink check below applies from index 4 on, to the three parts that
        // cut the large letters.
        const pdf::PixelRegion regions[] = {
            {static_cast<int>(35 * scale), 60, 150, 140},
            {static_cast<int>(45 * scale), static_cast<int>((792 - 565) * scale), 300, 280},
            {0, 0, 41, 37},
            {right - 53, bottom - 29, 53, 29},
            points(300, 335, 330, 345),
            points(405, 285, 420, 292),
            points(322, 318, 338, 340)};
        for (const auto& region : regions) {
            const auto part = pdf.document.renderRegion(0, scale, region);
            ASSERT_TRUE(part);
            ASSERT_EQ(part->width, region.width);
            ASSERT_EQ(part->height, region.height);
            int differing = 0;
            int inked = 0;
            for (int y = 0; y < region.height; ++y)
                for (int x = 0; x < region.width; ++x) {
                    // Compares the first three bytes of each pixel, the colour channels. No
                    // tolerance is given: one pixel off by one step fails the part.
                    differing += std::memcmp(part->pixel(x, y),
                                             whole->pixel(region.x + x, region.y + y), 3) != 0;
                    inked += part->pixel(x, y)[0] < 128;
                }
            EXPECT_EQ(differing, 0) << scale << " at " << region.x << ", " << region.y;
            // Two blank areas would match as well, so the parts that cut letters must also hold
            // dark pixels. That fails a drawing that leaves out glyphs whose origin lies outside
            // the part.
            if (&region >= &regions[4]) {
                EXPECT_GT(inked, 0) << scale << " at " << region.x << ", " << region.y;
            }
        }
    }
    // One whole drawing for each of the two scales, and seven parts for each. The counts show that
    // the parts were really drawn alone; they are read before the refused calls below.
    EXPECT_EQ(pdf.document.drawnPages(), 2);
    EXPECT_EQ(pdf.document.drawnRegions(), 14);
    // A part that starts left of the page or has no width is refused.
    EXPECT_FALSE(pdf.document.renderRegion(0, 1, {-1, 0, 10, 10}));
    EXPECT_FALSE(pdf.document.renderRegion(0, 1, {0, 0, 0, 10}));
}

TEST(PageInspection, ImageCoverageIsTheLargestImageShare) {
    // The pages' contents are empty, so no image is ever drawn: the share comes from the images
    // listed in the resources.
    PdfWriter writer;
    const int small = writer.addStream("/Type /XObject /Subtype /Image /Width 100 /Height 50 "
                                       "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                       std::string(5000, '\0'));
    // Without a height its area is unknown, so it must not count, however wide it is. The form
    // below is no image and must not count either.
    const int noHeight =
        writer.addStream("/Type /XObject /Subtype /Image /Width 5000", std::string(1, '\0'));
    const int form = writer.addStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "");
    writer.addPage("", "<< /XObject << /A " + writer.ref(small) + " /B " + writer.ref(noHeight) +
                           " /C " + writer.ref(form) + " >> >>");
    const int big = writer.addStream("/Type /XObject /Subtype /Image /Width 2550 /Height 3300", "");
    writer.addPage("", "<< /XObject << /A " + writer.ref(big) + " >> >>");
    writer.addPage("", "<< >>");
    const auto document = pdf::PdfDocument::openBytes(writer.build());
    // The small image's 100 × 50 pixels over the page's 612 × 792 = 484704 square points.
    EXPECT_NEAR(PDFPageInspector::largestImageShare({&document, 0}), 5000.0 / 484704, 1e-9);
    // 2550 × 3300 pixels are far more than the page's points, so the share is capped at 1.
    EXPECT_DOUBLE_EQ(PDFPageInspector::largestImageShare({&document, 1}), 1.0);
    EXPECT_DOUBLE_EQ(PDFPageInspector::largestImageShare({&document, 2}), 0.0);
}

TEST(RulingExtraction, FindsTheLinesOfARuledTable) {
    OnePage pdf("100 600 100 50 re S "                   // four edges
                "100 500 100 50 re f "                   // a fill: nothing
                "100 400 200 0.5 re f "                  // a bar: its centre line
                "100 300 200 2.6 re f "                  // too thick for a bar
                "0.5 0 0 0.5 0 0 cm 10 10 m 16 10 l S"); // 3 points long on the page
    const auto lines = PDFRulingExtractor::extractRulings(pdf.page());
    // Four edges of the stroked rectangle and one bar. The last stroke is 6 units long, but the
    // matrix halves it to 3 points, which is too short to count.
    ASSERT_EQ(lines.size(), 5u);
    using Axis = RulingLine::Axis;
    // The arguments are the axis, the position across it, then start and end along it, all as
    // fractions of the page. Horizontal positions count from the top, so the edge at y = 600 is at
    // 1 - 600/792.
    EXPECT_EQ(lines[0],
              makeRulingLine(Axis::horizontal, 1 - 600.0 / 792, 100.0 / 612, 200.0 / 612));
    EXPECT_EQ(lines[1],
              makeRulingLine(Axis::horizontal, 1 - 650.0 / 792, 100.0 / 612, 200.0 / 612));
    EXPECT_EQ(lines[2].axis, Axis::vertical);
    EXPECT_NEAR(lines[2].position, 100.0 / 612, 1e-9);
    EXPECT_EQ(lines[3].axis, Axis::vertical);
    // The bar reaches from 400 to 400.5, so its centre line is at 400.25.
    EXPECT_NEAR(lines[4].position, 1 - 400.25 / 792, 1e-9);
}

TEST(VisibilityScan, CollectsAmountTokensAndSoftHyphens) {
    // The space after \xAD also ends the hex escape, which would take in a hex digit placed there.
    // In the TJ arrays a negative number widens the gap by thousandths of the font size: -250 adds
    // 2.5 points and -150 adds 1.5.
    OnePage pdf("BT /F1 10 Tf 72 700 Td (1.234,56\xAD $1,234.56 12,34- 1234.56 -12,34) Tj ET "
                "BT /F1 10 Tf 72 600 Td [(1.234) -250 (,56)] TJ ET "
                "BT /F1 10 Tf 72 500 Td [(9.876) -150 (,54)] TJ ET "
                "BT 1 g /F1 10 Tf 72 400 Td (5,00) Tj ET");
    const auto scan = PDFPageScanner::scanPageVisibility(pdf.page());
    std::vector<std::pair<std::string, bool>> tokens;
    for (const auto& t : scan.contentStreamMoneyTokens)
        tokens.emplace_back(t.value, t.hasTrailingSoftHyphen);
    // A trailing minus is left off the value and is no soft hyphen, so 12,34- gives 12,34 and
    // false. Not collected are 1234.56, -12,34, the amount parted by 2.5 points and the white
    // 5,00; the one parted by 1.5 points is put together.
    EXPECT_EQ(
        tokens,
        (std::vector<std::pair<std::string, bool>>{
            {"1.234,56", true}, {"$1,234.56", false}, {"12,34", false}, {"9.876,54", false}}));
    EXPECT_FALSE(scan.isUnreliable);
}

} // namespace
} // namespace vx
