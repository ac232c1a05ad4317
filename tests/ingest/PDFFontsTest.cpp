/*
 * Checks how a PDF font turns character codes into text and widths, from parsing a ToUnicode map
 * alone up to placing glyphs on a page. The map cases hand strings straight to the parser, while
 * most font cases write a one-page document, open it again and load the font from its resources.
 * The last two tests build their own documents, as they need several fonts or a glyph scan. A
 * missing map entry or an empty width means unknown, and several checks assert just that.
 */
#include "ingest/PDFFonts.h"

#include <gtest/gtest.h>

#include "PdfWriter.h"
#include "ingest/PDFGlyphScanner.h"
#include "ingest/PageResources.h"

namespace vx {
namespace {

using Map = std::unordered_map<std::int64_t, std::string>;

struct CMapCase {
    std::string_view name;
    std::string cmap;
    Map expected;
};

// Bad entries are dropped without losing their neighbours. Adding 1 to <00FF> carries into the
// high byte and gives U+0100. In the array case <42> is half a UTF-16 unit, so code 0x11 gets
// nothing, and <0043> has no code left to map. An odd digit count is padded with a zero, <414>
// becoming 0x4140. Codes 000000 to 010000 are 65537, one more than a range may hold.
const CMapCase kCMapCases[] = {
    {"RangeIncrements",
     "beginbfrange <0041> <0043> <0061> endbfrange",
     {{0x41, "a"}, {0x42, "b"}, {0x43, "c"}}},
    {"RangeIncrementsTheWholeLastUnit",
     "beginbfrange <01> <02> <00FF> endbfrange",
     {{1, "\u00FF"}, {2, "\u0100"}}},
    {"ArrayDestinationsIgnoreExtrasAndOddElements",
     "beginbfrange <10> <11> [<0041> <42> <0043>] endbfrange",
     {{0x10, "A"}}},
    {"ReversedRangeSkipped", "beginbfrange <0043> <0041> <0061> endbfrange", {}},
    {"RangeOfMoreThan65536CodesSkipped", "beginbfrange <000000> <010000> <0041> endbfrange", {}},
    {"OddHexDigits", "beginbfchar <414> <0058> endbfchar", {{0x4140, "X"}}},
    {"ThreeByteDestinationDropped", "beginbfchar <01> <004142> <02> <0042> endbfchar", {{2, "B"}}},
    {"CommentsAndDictionaries",
     "%comment <0001>\n/CIDSystemInfo << /Registry (Adobe) >> def\nbeginbfchar <03> <0033> "
     "endbfchar",
     {{3, "3"}}},
};

class CMaps : public ::testing::TestWithParam<CMapCase> {};

TEST_P(CMaps, Parse) {
    EXPECT_EQ(PDFFonts::parseToUnicodeCMap(GetParam().cmap), GetParam().expected);
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(PDFFonts, CMaps, ::testing::ValuesIn(kCMapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds a one-page document holding the given font objects and returns the
// font read back for resource F1.
struct FontFixture {
    // Starts as an unreadable placeholder; each call to font replaces it, and with it the document
    // of the previous font.
    pdf::PdfDocument document = pdf::PdfDocument::openBytes("");
    PDFFonts::FontInfo font(const std::string& fontObject, const std::string& content = "") {
        testing::PdfWriter writer;
        const int f = writer.add(fontObject);
        writer.addPage(content, "<< /Font << /F1 " + writer.ref(f) + " >> >>");
        document = pdf::PdfDocument::openBytes(writer.build());
        return PDFFonts::loadFontInfo(ingest::pageResources({&document, 0}).get("Font").get("F1"));
    }
};

TEST(PDFFonts, SimpleEncodingsAndDifferences) {
    FontFixture fixture;
    // Without an Encoding, letters still map, but 39 and 96 do not: StandardEncoding has curly
    // quotes where ASCII has straight ones, so an ASCII reading would be wrong.
    auto none = fixture.font("<< /Type /Font /Subtype /Type1 /BaseFont /NoSuchFont >>");
    EXPECT_EQ(none.encoding.at(65), "A");
    EXPECT_FALSE(none.encoding.count(39) || none.encoding.count(96) || none.encoding.count(200));
    auto win = fixture.font(
        "<< /Type /Font /Subtype /TrueType /BaseFont /X /Encoding /WinAnsiEncoding >>");
    EXPECT_EQ(win.encoding.at(128), "\u20AC");
    EXPECT_FALSE(win.encoding.count(127));
    // Differences numbers names upwards from 65. The unknown /foo still uses up 66 and leaves it
    // unmapped, so /zero lands on 67.
    auto differences = fixture.font("<< /Type /Font /Subtype /Type1 /BaseFont /X /Encoding << "
                                    "/Differences [65 /minus /foo /zero] >> >>");
    EXPECT_EQ(differences.encoding.at(65), "\u2212");
    EXPECT_FALSE(differences.encoding.count(66));
    EXPECT_EQ(differences.encoding.at(67), "0");
}

TEST(PDFFonts, CompositeFontsReadIdentityHWithWidthArrays) {
    FontFixture fixture;
    // W mixes its two forms: 1 [500 600] lists widths for CIDs 1 and 2, and 10 20 250 gives one
    // width to CIDs 10 to 20. CID 3 is in neither and takes DW.
    auto font = fixture.font("<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H "
                             "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /DW 700 "
                             "/W [1 [500 600] 10 20 250] >>] >>");
    EXPECT_TRUE(font.usable && font.twoByte);
    EXPECT_EQ(font.glyphWidth(1), 500);
    EXPECT_EQ(font.glyphWidth(2), 600);
    EXPECT_EQ(font.glyphWidth(15), 250);
    EXPECT_EQ(font.glyphWidth(3), 700);
    // Vertical writing is reported as unusable rather than read as if it were horizontal.
    auto vertical = fixture.font("<< /Type /Font /Subtype /Type0 /Encoding /Identity-V "
                                 "/DescendantFonts [<< /Subtype /CIDFontType2 >>] >>");
    EXPECT_FALSE(vertical.usable);
}

TEST(PDFFonts, WidthsComeOnlyFromWhatTheFontStates) {
    FontFixture fixture;
    std::string widths;
    // 95 widths from FirstChar 32 end at code 126, which makes 127 the first code without one.
    for (int i = 0; i < 95; ++i)
        widths += "600 ";
    auto simple = fixture.font("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 "
                               "/Widths [" +
                               widths + "] >>");
    EXPECT_EQ(simple.glyphWidth(32), 600);
    EXPECT_EQ(simple.glyphWidth(126), 600);
    EXPECT_FALSE(simple.glyphWidth(127)); // no metrics fallback when Widths are given
    EXPECT_FALSE(simple.fallbackFont);
    // With neither W nor DW, the PDF default of 1000 applies to any CID.
    auto composite = fixture.font("<< /Type /Font /Subtype /Type0 /Encoding /Identity-H "
                                  "/DescendantFonts [<< /Subtype /CIDFontType2 >>] >>");
    EXPECT_EQ(composite.glyphWidth(12345), 1000);
    // The largest range accepted, one code below the skipped case above. Each code keeps an entry
    // although 0041 plus 65535 runs past FFFF.
    EXPECT_EQ(PDFFonts::parseToUnicodeCMap("beginbfrange <0000> <FFFF> <0041> endbfrange").size(),
              65536u);
}

TEST(PDFFonts, StandardFontsWithoutWidthsAreMeasuredWithTheirMetricTwins) {
    FontFixture fixture;
    // The subset tag ABCDEF+ must be stripped for the name to match. The width is measured from a
    // substitute font, hence the tolerance of one unit.
    auto font = fixture.font("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica >>");
    ASSERT_TRUE(font.fallbackFont);
    EXPECT_NEAR(*font.glyphWidth('A'), 667, 1); // Helvetica's A is 667 units wide
    auto unknown = fixture.font("<< /Type /Font /Subtype /Type1 /BaseFont /NoSuchFontAtAll >>");
    EXPECT_FALSE(unknown.glyphWidth('A'));
}

// The names a reading loads ahead of the page: each simple font without
// widths once, by its name less the subset tag; fonts with widths, composite
// fonts and fonts without a name need none.
TEST(PDFFonts, APageNamesTheInstalledFontsItsFontsWithoutWidthsNeed) {
    testing::PdfWriter writer;
    // F1 repeats F0's name once the tag is gone. F2 states a width for code 32 alone, yet that is
    // enough to leave it out.
    const std::string fonts[] = {
        "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica >>",
        "<< /Type /Font /Subtype /TrueType /BaseFont /Helvetica >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold /FirstChar 32 /Widths [250] >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /Identity-H "
        "/DescendantFonts [<< /Subtype /CIDFontType2 >>] >>",
        "<< /Type /Font /Subtype /Type1 >>",
        "<< /Type /Font /Subtype /MMType1 /BaseFont /Courier >>"};
    std::string resources = "<< /Font <<";
    for (std::size_t i = 0; i < std::size(fonts); ++i)
        resources += " /F" + std::to_string(i) + " " + writer.ref(writer.add(fonts[i]));
    // The content is empty, so the names have to come from the resources, not from text that is
    // drawn.
    writer.addPage("", resources + " >> >>");
    const auto document = pdf::PdfDocument::openBytes(writer.build());
    // Order counts in this comparison: Helvetica from F0 comes before Courier from F5.
    EXPECT_EQ(PDFFonts::fallbackFontNames({&document, 0}),
              (std::vector<std::string>{"Helvetica", "Courier"}));
}

TEST(PDFGlyphScanner, PositionsTwoByteGlyphsWithWidthsAndToUnicode) {
    testing::PdfWriter writer;
    const int cmap = writer.addStream(
        "", "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange 2 beginbfchar "
            "<0001> <0031> <0002> <0032> endbfchar endcmap");
    const int font = writer.add(
        "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /ToUnicode " +
        writer.ref(cmap) + " /DescendantFonts [<< /Subtype /CIDFontType2 /W [1 [500 600]] >>] >>");
    // At size 10 the widths 500 and 600 advance 5 and 6 units, and Tc adds 1 after each glyph. The
    // four glyphs therefore start at 100, 106, 113 and 121.5.
    writer.addPage("BT /F1 10 Tf 100 700 Td 1 Tc <00010002> Tj [<0001> -250 <0002>] TJ ET q "
                   "/Im1 Do Q",
                   "<< /Font << /F1 " + writer.ref(font) + " >> >>");
    auto document = pdf::PdfDocument::openBytes(writer.build());
    const auto glyphs = PDFGlyphScanner::scanPageGlyphs({&document, 0});
    // Four glyphs and one marker for Do, which is recorded even though the resources define no
    // Im1.
    ASSERT_EQ(glyphs.size(), 5u);
    EXPECT_EQ(glyphs.textOf(0), "1");
    EXPECT_DOUBLE_EQ(glyphs[0].x, 100);
    EXPECT_DOUBLE_EQ(glyphs[0].y, 700);
    EXPECT_DOUBLE_EQ(glyphs[0].advance, 5);
    EXPECT_DOUBLE_EQ(glyphs[0].em, 10);
    EXPECT_DOUBLE_EQ(glyphs[1].x, 106); // advance plus Tc
    EXPECT_TRUE(glyphs[1].reliable);
    // penAfter already includes Tc, so the gap is the TJ adjustment alone: 250 / 1000 * 10.
    EXPECT_DOUBLE_EQ(glyphs[3].x - glyphs[2].penAfter, 2.5); // TJ -250 at size 10
    EXPECT_FALSE(glyphs[4].reliable);                        // the XObject marker
    EXPECT_FALSE(glyphs.textOf(4));
}

} // namespace
} // namespace vx
