// The content-stream readers and the pure rules of the text-layer reader,
// each over small tables of cases.

#include <gtest/gtest.h>

#include "PdfWriter.h"
#include "QpdfFixtures.h"
#include "core/RuleSwitch.h"
#include "ingest/PDFGlyphScanner.h"
#include "ingest/PDFPageInspector.h"
#include "ingest/PDFPageScanner.h"
#include "ingest/PDFRulingExtractor.h"
#include "ingest/PDFVectorInk.h"
#include "ingest/PageContent.h"
#include "ingest/SoftHyphenSignRule.h"
#include "ingest/TrackedTokenJoin.h"

namespace vx {
namespace {

using testing::PdfWriter;

// Builds the PDF in memory, with /F1 as the font the content streams name. extraResources is
// pasted into the resource dictionary, so it must be whole key and value pairs. Expected values
// that divide by 612 and 792 rely on the default media box.
pdf::PdfDocument onePage(const std::string& content, const std::string& mediaBox = "[0 0 612 792]",
                         const std::string& extraResources = "") {
    PdfWriter writer;
    const int f = writer.addSimpleFont("Helvetica");
    writer.addPage(content, "<< /Font << /F1 " + writer.ref(f) + " >> " + extraResources + " >>",
                   mediaBox);
    return pdf::PdfDocument::openBytes(writer.build());
}

TEST(PdfDocument, TellsLockedFromUnreadable) {
    PdfWriter writer;
    writer.addPage("", "<< >>");
    // The box is written as two corners but read back as origin and size: 310 - 10 = 300 and 420 -
    // 20 = 400. The negative turn comes back as 270.
    writer.addPage("", "<< >>", "[10 20 310 420]", "/Rotate -90");
    const std::string plain = writer.build();
    const auto open = pdf::PdfDocument::openBytes(plain);
    EXPECT_EQ(open.status(), pdf::OpenStatus::open);
    EXPECT_EQ(open.pageCount(), 2);
    EXPECT_EQ(open.mediaBox(1), (pdf::Rect{10, 20, 300, 400}));
    EXPECT_EQ(open.rotation(1), 270);
    const auto locked =
        pdf::PdfDocument::openBytes(testing::encryptedWithUserPassword(plain, "secret"));
    EXPECT_EQ(locked.status(), pdf::OpenStatus::locked);
    // A locked document reports no pages, so a loop over its pages does nothing.
    EXPECT_EQ(locked.pageCount(), 0);
    // An owner password alone does not lock the document.
    EXPECT_EQ(pdf::PdfDocument::openBytes(testing::encryptedWithUserPassword(plain, "")).status(),
              pdf::OpenStatus::open);
}

struct MoneyCase {
    std::string_view text;
    bool amount;
};

// "-12,34" contains the accepted "12,34" and is still refused, so a sign in front rules the token
// out.
TEST(VisibilityScan, MoneyTokenPattern) {
    const MoneyCase cases[] = {{"1.234,56", true}, {"$1,234.56", true}, {"12,34", true},
                               {"€ 5,00", true},   {"1234.56", false},  {"-12,34", false},
                               {"1 234,56", true}, {"12.3", false}};
    for (const auto& c : cases)
        EXPECT_EQ(PDFPageScanner::moneyTokenPattern().matches(c.text), c.amount) << c.text;
}

// fills is the number of background regions the scan should record, and tokenVisible tells whether
// the amount is kept as a money token.
struct FillCase {
    std::string_view name;
    std::string content;
    std::size_t fills;
    bool tokenVisible;
};

const FillCase kFillCases[] = {
    {"BlackOnWhite", "BT /F1 10 Tf 72 700 Td (1,00) Tj ET", 0, true},
    {"GreyNinetyFiveIsInvisible", "BT 0.95 g /F1 10 Tf 72 700 Td (1,00) Tj ET", 0, false},
    {"GreyNinetyIsVisible", "BT 0.9 g /F1 10 Tf 72 700 Td (1,00) Tj ET", 0, true},
    {"BlackOnBlackRectangle", "60 690 100 30 re f BT /F1 10 Tf 72 700 Td (1,00) Tj ET", 1, false},
    {"EvenOddFillIsNoBackground", "60 690 100 30 re f* BT /F1 10 Tf 72 700 Td (1,00) Tj ET", 0,
     true},
    {"StrokeIsNoBackground", "60 690 100 30 re S BT /F1 10 Tf 72 700 Td (1,00) Tj ET", 0, true},
    {"LinePathRectangle",
     "60 690 m 160 690 l 160 720 l 60 720 l h f BT /F1 10 Tf 72 700 Td (1,00) Tj ET", 1, false},
    {"LinePathWithAFarPointIsNoRectangle",
     "60 690 m 160 690 l 160 720 l 60 720 l 100 800 l h f BT /F1 10 Tf 72 700 Td (1,00) Tj ET", 0,
     true},
    {"RuleLineIsNoBackground", "60 699 500 1.5 re f BT /F1 10 Tf 72 700 Td (1,00) Tj ET", 0, true},
    {"ImageIsARegionWithoutLuminance",
     "q 100 0 0 50 60 690 cm /Im Do Q BT 1 g /F1 10 Tf 72 700 Td (1,00) Tj ET", 1, true},
    {"ShadingIsARegionWithoutLuminance", "/Sh sh BT 1 g /F1 10 Tf 72 700 Td (1,00) Tj ET", 1, true},
    {"CmykWhiteIsInvisible", "BT 0 0 0 0 k /F1 10 Tf 72 700 Td (1,00) Tj ET", 0, false},
    {"UnknownColourSpaceCountsAsVisible", "BT /F1 10 Tf 72 700 Td /P cs 1 sc (1,00) Tj ET", 0,
     true},
};

class Fills : public ::testing::TestWithParam<FillCase> {};

TEST_P(Fills, DecideWhatTextIsVisibleAgainst) {
    const auto& c = GetParam();
    const auto document = onePage(c.content);
    const auto scan = PDFPageScanner::scanPageVisibility({&document, 0});
    EXPECT_EQ(scan.backgroundFills.size(), c.fills);
    EXPECT_EQ(scan.contentStreamMoneyTokens.size(), c.tokenVisible ? 1u : 0u);
    // Unknown colours, images and shadings must not cast doubt on the scan as a whole.
    EXPECT_FALSE(scan.isUnreliable);
}

// The case names become test names, so they must be unique and may not contain spaces or
// punctuation such as hyphens.
INSTANTIATE_TEST_SUITE_P(VisibilityScan, Fills, ::testing::ValuesIn(kFillCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VisibilityScan, RecordsRenderModeThreeTextWithItsPoint) {
    // The second text object sets no render mode of its own: Tr belongs to the graphics state and
    // outlives ET, so "AB" is invisible too. The number between the strings of the TJ array moves
    // the pen and adds no space to the text.
    const auto document = onePage("BT /F1 10 Tf 3 Tr 72 700 Td (12,00) Tj ET "
                                  "BT 72 600 Td [(A) -300 (B)] TJ ET");
    const auto scan = PDFPageScanner::scanPageVisibility({&document, 0});
    ASSERT_EQ(scan.mode3.size(), 2u);
    EXPECT_EQ(scan.mode3[0], (InvisibleRun{"12,00", {72, 700}}));
    EXPECT_EQ(scan.mode3[1].text, "AB");
    ASSERT_EQ(scan.contentStreamMoneyTokens.size(), 1u); // black, so still a token
    EXPECT_EQ(scan.contentStreamMoneyTokens[0].point, (pdf::Point{72, 700}));
}

TEST(VisibilityScan, TooDeepNestingIgnoresTransformsInTheExcess) {
    std::string content;
    // 300 saved states exceed the nesting bound, so the scale that follows is dropped. Had it been
    // applied, the rectangle would come out as 20 20 40 40.
    for (int i = 0; i < 300; ++i)
        content += "q ";
    content += "2 0 0 2 0 0 cm 10 10 20 20 re f";
    const auto document = onePage(content);
    const auto scan = PDFPageScanner::scanPageVisibility({&document, 0});
    EXPECT_TRUE(scan.isUnreliable);
    ASSERT_EQ(scan.backgroundFills.size(), 1u);
    EXPECT_EQ(scan.backgroundFills[0].rect, (pdf::Rect{10, 10, 20, 20}));
}

struct WalkCase {
    std::string_view name;
    std::string content;
};

// Pages where the readers of one walk meet: operators more than one of them
// reads the operands of (text shown by Tj, TJ, ' and ", colours, paths), state
// saved and restored, and a reader that gives up part way (the ink at a
// pattern colour) while the others read on to the end.
const WalkCase kWalkCases[] = {
    {"TextOverFills",
     "0.95 g 50 650 300 100 re f 0 g 50 640 300 1 re f BT /F1 10 Tf 72 700 Td 1 g (AB) Tj 0 g "
     "(1,234.56) Tj ET "
     "BT /F1 10 Tf 3 Tr 72 600 Td [(1,00) -300 (B)] TJ 12 TL 0 Tr (x) ' 1 2 (2,50) \" ET"},
    {"PathsInSavedStates",
     "q 2 0 0 2 0 0 cm 0.5 w [3 2] 0 d 100 300 m 250 300 l S Q 100 200 200 0.5 re f "
     "0 0 1 RG 10 10 m 20 20 30 10 40 40 c h B q 0 0 300 300 re W n 0.9 g 0 0 250 250 re f Q "
     "20 20 m 20 400 l S"},
    {"ReaderGivingUpMidway", "0 0 300 1 re f /CS0 cs /P0 scn 5 5 20 20 re f 0 g 0 100 1 300 re f "
                             "BT /F1 10 Tf 72 700 Td (12,00) Tj ET /Fm0 Do"},
};

class OneWalk : public ::testing::TestWithParam<WalkCase> {};

// PageContent::read feeds every reader from a single pass, and the separate scans give the
// expected values. A reader that disturbs shared state, or stops the pass when it gives up, makes
// one of these comparisons fail.
TEST_P(OneWalk, GivesEachReaderWhatItsOwnScanGives) {
    // The pattern colour space and the form object are used by the last case; the others ignore
    // them.
    const auto document =
        onePage(GetParam().content, "[0 0 612 792]",
                "/ColorSpace << /CS0 /Pattern >> /XObject << /Fm0 << /Subtype /Form >> >>");
    const pdf::PdfPage page{&document, 0};
    // The ink depends on the scale, so both ways of reading must be given the same one.
    const double scale = 300.0 / 72;
    const auto content = PageContent::read(page, {0, scale});
    EXPECT_EQ(content.visibility, PDFPageScanner::scanPageVisibility(page));
    EXPECT_EQ(content.glyphs, PDFGlyphScanner::scanPageGlyphs(page));
    EXPECT_EQ(content.rulings, PDFRulingExtractor::extractRulings(page));
    EXPECT_EQ(content.drawsRaster, PDFPageInspector::drawsRasterContent(page));
    EXPECT_EQ(content.ink, PDFVectorInk::extractVectorInk(page, scale));
    // Each case gives every reader something to find.
    EXPECT_FALSE(content.rulings.empty());
    EXPECT_FALSE(content.visibility.backgroundFills.empty());
}

INSTANTIATE_TEST_SUITE_P(PageContent, OneWalk, ::testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageContent, TransformsBeyondTheNestingBoundOrMalformedMoveNothing) {
    std::string nested;
    for (int i = 0; i < 300; ++i)
        nested += "q ";
    const std::string text = "BT /F1 10 Tf 40 30 Td (a) Tj ET 40 30 m 140 30 l S";
    // The first prefix is a valid scale placed too deep, the second a cm with three operands
    // instead of six. Had the first been applied, the glyph would land at (80, 60) and the line
    // would end at 280.
    for (const std::string& before : {nested + "2 0 0 2 0 0 cm ", std::string("3 0 0 cm ")}) {
        const auto document = onePage(before + text);
        const auto content = PageContent::read({&document, 0}, {0, 1});
        ASSERT_EQ(content.glyphs.size(), 1u) << before;
        EXPECT_DOUBLE_EQ(content.glyphs[0].x, 40) << before;
        EXPECT_DOUBLE_EQ(content.glyphs[0].y, 30) << before;
        ASSERT_EQ(content.rulings.size(), 1u) << before;
        EXPECT_NEAR(content.rulings[0].end, 140.0 / 612, 1e-9) << before;
        // The ink is not modelled past either.
        EXPECT_FALSE(content.ink) << before;
    }
}

TEST(PDFVectorInk, CutsDashesWithinABudgetAndBoundsTheRest) {
    // Each subpath starts the pattern afresh: the short rule is cut into its
    // four dashes; the endless one, past any count of dashes, is only bounded.
    const std::string endless = "100 100 m 100 " + std::string(40, '9') + " l ";
    // The rule is 18 points long and the pattern repeats every 5, so dashes start at 100, 105, 110
    // and 115, and the last one ends exactly at 118.
    const std::string shortRule = "100 700 m 118 700 l ";
    {
        const auto document = onePage("[3 2] 0 d " + shortRule + endless + "S");
        const auto ink = PDFVectorInk::extractVectorInk({&document, 0}, 1);
        ASSERT_TRUE(ink);
        EXPECT_EQ(ink->dark.size(), 4u);
        ASSERT_EQ(ink->bounded.size(), 1u);
        // A line at x = 100 with the default width of 1 reaches half a point to the left.
        EXPECT_NEAR(ink->bounded[0].x, 99.5 / 612, 1e-9);
    }
    // Long dashed lines out of sight spend the page's budget of dashes, and a
    // rule drawn after them is only bounded too.
    std::string unseen = "q 0 0 1 1 re W n [1 1] 0 d ";
    // Each line is 100000 points long with a dash every 2, so the twelve ask for 600000 dashes.
    // The clip keeps them off the page, which is why none of them shows up in the results below.
    for (int i = 0; i < 12; ++i)
        unseen +=
            "10 " + std::to_string(100 + i) + " m 100010 " + std::to_string(100 + i) + " l S ";
    // Q lifts the clip and the old dash pattern before the visible rule is drawn. The dashes
    // already spent are not given back.
    const auto document = onePage(unseen + "Q [3 2] 0 d " + shortRule + "S");
    const auto ink = PDFVectorInk::extractVectorInk({&document, 0}, 1);
    ASSERT_TRUE(ink);
    EXPECT_TRUE(ink->dark.empty());
    EXPECT_EQ(ink->bounded.size(), 1u);
}

// expected is compared by index, so it must list the lines in the order the extractor returns
// them. mediaBox comes last with a default, so a case can leave it out.
struct RulingCase {
    std::string_view name;
    std::string content;
    std::vector<RulingLine> expected;
    std::string mediaBox = "[0 0 612 792]";
};

// Positions are fractions of the page measured from its top, so a line at height y has position 1
// - y / 792 and the bottom edge is 1.
RulingLine h(double position, double a, double b) {
    return makeRulingLine(RulingLine::Axis::horizontal, position, a, b);
}
// Here position is the fraction across the page, while a and b are heights from the top. A line
// from y = 0 to 50 therefore starts at 1 - 50 / 792 and ends at 1.
RulingLine v(double position, double a, double b) {
    return makeRulingLine(RulingLine::Axis::vertical, position, a, b);
}

// A thin filled bar becomes one line along its middle: a bar from y = 100 to 102.5 gives 101.25.
// Lengths of 3.9 are too short, both for strokes and for bars. With a media box starting at (10,
// 20), that origin is subtracted before dividing by the box's size, so x = 110 becomes 100 / 600.
const RulingCase kRulingCases[] = {
    {"FillAndStrokeGivesTheEdges",
     "0 0 100 50 re B",
     {h(1, 0, 100.0 / 612), h(1 - 50.0 / 792, 0, 100.0 / 612), v(0, 1 - 50.0 / 792, 1),
      v(100.0 / 612, 1 - 50.0 / 792, 1)}},
    {"CurveDoesNotMoveTheCurrentPoint",
     "0 0 m 5 5 10 10 15 15 c 100 0 l S",
     {h(1, 0, 100.0 / 612)}},
    {"OpenPathStrokedWithoutClosing",
     "0 0 m 100 0 l 100 100 l 0 100 l s",
     {h(1, 0, 100.0 / 612), v(100.0 / 612, 1 - 100.0 / 792, 1),
      h(1 - 100.0 / 792, 0, 100.0 / 612)}},
    {"ShortAndSlantedLinesAreNoRulings", "0 0 m 3.9 0 l S 0 0 m 100 0.6 l S", {}},
    {"BarsUpToTwoAndAHalfThick",
     "0 100 200 2.5 re f 0 200 3.9 1 re f",
     {h(1 - 101.25 / 792, 0, 200.0 / 612)}},
    {"EndedPathPaintsNothing", "0 0 m 100 0 l n S", {}},
    {"MediaBoxOriginCounts", "10 20 m 110 20 l S", {h(1, 0, 100.0 / 600)}, "[10 20 610 820]"},
};

class Rulings : public ::testing::TestWithParam<RulingCase> {};

TEST_P(Rulings, ComeFromPaintedPaths) {
    const auto& c = GetParam();
    const auto document = onePage(c.content, c.mediaBox);
    const auto lines = PDFRulingExtractor::extractRulings({&document, 0});
    // Stops the test on a wrong count, as the loop would otherwise read past the end of expected.
    ASSERT_EQ(lines.size(), c.expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].axis, c.expected[i].axis) << i;
        EXPECT_NEAR(lines[i].position, c.expected[i].position, 1e-9) << i;
        EXPECT_NEAR(lines[i].start, c.expected[i].start, 1e-9) << i;
        EXPECT_NEAR(lines[i].end, c.expected[i].end, 1e-9) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(RulingExtraction, Rulings, ::testing::ValuesIn(kRulingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PDFGlyphScanner, FollowsTheTextState) {
    // Character spacing, word spacing and rise outlive ET, so the later blocks set them back to 0
    // before they measure anything else.
    const auto document = onePage(
        // Before any Tf: no text, no width, unreliable; the pen moves by Tc only.
        "BT 2 Tc 10 10 Td (ab) Tj ET "
        // Word spacing only on byte 32; Ts raises the origin.
        "BT /F1 10 Tf 0 Tc 5 Tw 3 Ts 100 700 Td (a b) Tj ET "
        // q Tf Q restores the font size; the text matrix is not restored.
        "BT /F1 10 Tf 0 Tw 0 Ts q /F1 20 Tf Q 100 600 Td (c) Tj ET "
        // Rotated text is recorded but unreliable.
        "BT /F1 10 Tf 0 1 -1 0 300 300 Tm (d) Tj ET");
    const auto glyphs = PDFGlyphScanner::scanPageGlyphs({&document, 0});
    // The order is a and b without a font, then a, space and b, then c, then d.
    ASSERT_EQ(glyphs.size(), 7u);
    EXPECT_FALSE(glyphs.textOf(0));
    EXPECT_FALSE(glyphs[0].reliable);
    // Without a font the first glyph has no width, so the pen moves from 10 by the character
    // spacing of 2.
    EXPECT_DOUBLE_EQ(glyphs[1].x, 12);
    EXPECT_DOUBLE_EQ(glyphs[2].y, 703);
    EXPECT_DOUBLE_EQ(glyphs[2].x, 100);
    EXPECT_TRUE(glyphs[2].reliable);
    EXPECT_DOUBLE_EQ(glyphs[3].penAfter - glyphs[3].x, 2.5 + 5); // space width plus Tw
    // The "a" is 5 wide and the space takes 7.5, so 100 + 5 + 7.5 = 112.5.
    EXPECT_DOUBLE_EQ(glyphs[4].x, 112.5);
    EXPECT_DOUBLE_EQ(glyphs[5].em, 10);
    EXPECT_EQ(glyphs.textOf(6), "d");
    EXPECT_FALSE(glyphs[6].reliable);
}

// gaps has one entry for each pair of neighbours, so one fewer than tokens. A run in expected
// names its first and last token, both included: {0, 5} is six tokens.
struct JoinCase {
    std::string_view name;
    std::vector<std::string> tokens;
    std::vector<bool> gaps;
    std::vector<TrackedTokenJoin::TokenRun> expected;
};

// A gap that is not confirmed cuts the row in two, and each part is judged alone: "123" is taken
// and ".45" is not. A part that fails is dropped whole, so "123.45x" is not shortened to "123.45".
// With as many gaps as tokens the lists don't line up, and nothing is joined.
const JoinCase kJoinCases[] = {
    {"Amount", {"1", "2", "3", ".", "4", "5"}, {1, 1, 1, 1, 1}, {{0, 5}}},
    {"UnconfirmedGapSplitsTheRun", {"1", "2", "3", ".", "4", "5"}, {1, 1, 0, 1, 1}, {{0, 2}}},
    {"LettersOnly", {"T", "O", "T", "A", "L"}, {1, 1, 1, 1}, {}},
    {"Ordinal", {"2", "1", "s", "t"}, {1, 1, 1}, {{0, 3}}},
    {"DayMonthYear",
     {"1", "2", "J", "a", "n", "2", "0", "2", "4"},
     {1, 1, 1, 1, 1, 1, 1, 1},
     {{0, 8}}},
    {"SeventeenTokensAreTooMany",
     {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1", "2", "3", "4", "5", "6", "7"},
     std::vector<bool>(16, true),
     {}},
    {"WholeRunMustMatch", {"1", "2", "3", ".", "4", "5", "x"}, {1, 1, 1, 1, 1, 1}, {}},
    {"MismatchedGaps", {"1", "2"}, {1, 1}, {}},
};

class Joins : public ::testing::TestWithParam<JoinCase> {};

TEST_P(Joins, TakeWholeMaximalRuns) {
    const auto& c = GetParam();
    EXPECT_EQ(TrackedTokenJoin::joinTrackedTokens(c.tokens, c.gaps), c.expected);
}

INSTANTIATE_TEST_SUITE_P(TrackedTokenJoin, Joins, ::testing::ValuesIn(kJoinCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrackedTokenJoin, GapTestAndPreCheck) {
    EXPECT_FALSE(TrackedTokenJoin::gapLooksTracked(0.6, 1, 10));
    EXPECT_TRUE(TrackedTokenJoin::gapLooksTracked(-2, -0.5, 10));
    EXPECT_FALSE(TrackedTokenJoin::gapLooksTracked(0, 3.1, 10));
    EXPECT_FALSE(TrackedTokenJoin::gapLooksTracked(0, 0, 0));
    // The check before the glyph scan is looser than the join, which refuses this same run. If the
    // scan leaves the last gap unconfirmed, the first six tokens can still be joined, so the check
    // may not rule them out.
    EXPECT_TRUE(TrackedTokenJoin::hasTrackedCandidate({"1", "2", "3", ".", "4", "5", "x"},
                                                      std::vector<bool>(6, true)));
    EXPECT_FALSE(TrackedTokenJoin::isTrackedCandidate("12 3"));
    EXPECT_TRUE(TrackedTokenJoin::isTrackedCandidate("(1,234.56)CR"));
    EXPECT_TRUE(TrackedTokenJoin::isTrackedCandidate("AB12-X9"));
}

TEST(TrackedTokenJoin, DoesNotScanThePageWithoutACandidate) {
    pdf::PageText text;
    // Gives "a b " with a separator after each letter. These are spaced single characters, but
    // letters alone make no candidate.
    for (char32_t c : std::u32string_view(U"ab")) {
        text.appendCharacter(std::u32string(1, c), {});
        text.appendSeparator(u' ');
    }
    bool scanned = false;
    const auto runs = TrackedTokenJoin::joinTrackedTokensByGlyphs(
        text, TextTokenizer::tokenizeWords(text.text), [&] {
            // The glyph scan is passed as a callback so that it can be skipped; the flag shows
            // whether it was called.
            scanned = true;
            return PDFDrawnGlyphs{};
        });
    EXPECT_TRUE(runs.empty());
    EXPECT_FALSE(scanned);
}

using SoftHyphenSignRule::Candidate;
using SoftHyphenSignRule::Decision;
using Token = PDFPageScanner::ContentStreamMoneyToken;

TEST(SoftHyphenSignRule, DecidesPerLineOfAFusedToken) {
    const std::vector<Candidate> fused = {{7, 0, 2, "1.234,56", "1.234,56", true},
                                          {7, 1, 2, "78,90", "78,90", true}};
    // Takes both lists by value, so a case can change its own copy and leave fused as it is for
    // the next one.
    auto decide = [&](std::vector<Token> tokens, std::vector<Candidate> candidates) {
        return SoftHyphenSignRule::softHyphenDecisions(std::move(tokens), candidates);
    };
    auto d = decide({{"1.234,56", true, {}}, {"78,90", false, {}}}, fused);
    EXPECT_EQ(d[7][0], (Decision{true, true}));
    EXPECT_EQ(d[7][1], (Decision{true, false}));
    auto marked = fused;
    // The text already ends in a minus, so the second value of the decision turns false although
    // the content stream marks the amount.
    marked[0].rawText = "1.234,56-";
    EXPECT_EQ(decide({{"1.234,56", true, {}}, {"78,90", false, {}}}, marked)[7][0],
              (Decision{true, false}));
    // The last line splits only when the text layer also ends it with a soft hyphen.
    EXPECT_EQ(decide({{"1.234,56", true, {}}, {"78,90", true, {}}}, fused)[7][1],
              (Decision{false, false}));
    // A value printed twice is not unique.
    auto twice = fused;
    // The tokens below grow by one as well, so the counts still agree and the repeated value alone
    // decides the outcome.
    twice.push_back({9, 0, 1, "1.234,56", "1.234,56", false});
    d = decide({{"1.234,56", true, {}}, {"78,90", false, {}}, {"1.234,56", false, {}}}, twice);
    EXPECT_EQ(d[7][0], (Decision{false, false}));
    EXPECT_EQ(d[9][0], (Decision{false, false}));
    // One money token more than candidates: nothing.
    EXPECT_TRUE(
        decide({{"1,00", true, {}}, {"1.234,56", true, {}}, {"78,90", false, {}}}, fused).empty());
    // Missing candidates are accepted as input and give no decisions.
    EXPECT_TRUE(SoftHyphenSignRule::softHyphenDecisions({}, std::nullopt).empty());
}

TEST(SoftHyphenSignRule, PairsColumnsDrawnRowByRow) {
    // The page draws 1, 2, 3, 4 across the rows, while the candidates run down the columns as 1,
    // 3, 2, 4. Pairing by order alone would set "2,00" against "3,00".
    const std::vector<Token> rowByRow = {{"1,00", true, {100, 700}},
                                         {"2,00", false, {300, 700}},
                                         {"3,00", false, {100, 680}},
                                         {"4,00", false, {300, 680}}};
    const std::vector<Candidate> columnByColumn = {{1, 0, 2, "1,00", "1,00", true},
                                                   {1, 1, 2, "3,00", "3,00", true},
                                                   {2, 0, 2, "2,00", "2,00", true},
                                                   {2, 1, 2, "4,00", "4,00", true}};
    const auto d = SoftHyphenSignRule::softHyphenDecisions(rowByRow, columnByColumn);
    EXPECT_EQ(d.at(1).at(0), (Decision{true, true}));
    // Neither amount of the second column is marked in the content stream, so its token is left as
    // it is.
    EXPECT_EQ(d.at(2).at(0), (Decision{false, false}));
}

TEST(SoftHyphenSignRule, NormalizesAmountText) {
    // The currency sign, the space and the trailing minus are dropped, which leaves the bare
    // amount for comparison with the content stream's token.
    EXPECT_EQ(SoftHyphenSignRule::normalizeAmountText("£ 1.234,56-"), "1.234,56");
    // Soft hyphens go wherever they stand, inside the digits as well as at the end.
    EXPECT_EQ(SoftHyphenSignRule::normalizeAmountText("1.2\u00AD34,56\u00AD"), "1.234,56");
    // A true minus sign in front is part of the value and stays.
    EXPECT_EQ(SoftHyphenSignRule::normalizeAmountText("\u22121,00"), "\u22121,00");
}

} // namespace
} // namespace vx
