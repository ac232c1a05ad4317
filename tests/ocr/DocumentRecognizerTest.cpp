/*
 * Checks the way from a page picture to an OCRPageResult: words with their provenance, tables with
 * cells, skew, the choice of language, reuse of earlier readings and cancellation. The recognition
 * tests draw a page or take the shared statement page and run the real text engine on it. The
 * PictureReadings tests hand one set of readings to several calls and compare engine call counts
 * before and after, to show when a picture is read again. The conversion tests leave the engine
 * out: they build observations by hand and pass them to pageResultFromDocuments, so exact numbers
 * can be expected.
 */
#include "ocr/DocumentRecognizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"

#include "ocr/OCRCache.h"
#include "ocr/OrientationDetector.h"
#include "ocr/PageRectifier.h"
#include "ocr/PageRenderer.h"
#include "ocr/VisionTextRecognizer.h"
#include "platform/base/EngineTime.h"
#include "platform/concurrency/TaskLocal.h"
#include "platform/image/ImageLoader.h"
#include "platform/ocr/TextRecognizer.h"
#include "support/MappedFiles.h"

namespace vx {
namespace {

std::vector<std::string> texts(const OCRPageResult& result) {
    std::vector<std::string> words;
    for (const auto& fragment : result.fragments)
        words.push_back(fragment.text);
    return words;
}

// The engine's library, with everything it brings in (its parallel runtime
// among them), is loaded when the program first asks the engine for something,
// not at every start (checked in a fresh process, where nothing has asked yet).
TEST(DocumentRecognition, TheEngineLibraryIsLoadedOnlyWhenFirstNeeded) {
    using testing::mappedInThisProcess;
    // The threadsafe style starts the test program anew for the child. A plain fork would inherit
    // libraries that earlier tests had already loaded, and the check at the start would fail.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code tells the failures apart: 1 means the libraries were there before anything was
    // asked, 2 that the engine gave no languages or its library was still not mapped afterwards.
    // The first look has to come before the question, since the question is what loads the
    // library.
    EXPECT_EXIT(
        {
            const bool loadedAtStart =
                mappedInThisProcess("libtesseract") || mappedInThisProcess("libgomp");
            const bool answered = !availableRecognitionLanguages().empty();
            std::_Exit(loadedAtStart                                       ? 1
                       : !answered || !mappedInThisProcess("libtesseract") ? 2
                                                                           : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(DocumentRecognition, ReadsEveryWordAndAmountOfARenderedStatement) {
    // The page number 3 is not used for reading; it has to turn up unchanged in the provenance of
    // the fragments.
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
    // The ratio is width over height: the page is 827 by 1169 pixels, which gives about 0.707.
    EXPECT_NEAR(result.aspectRatio, 827.0 / 1169.0, 1e-12);
    EXPECT_FALSE(result.paragraphBoxes.empty());
}

// Without language hints a German page is read in German: its umlauts come
// out as printed rather than as the English reading's nearest letters.
TEST(DocumentRecognition, DetectsTheLanguageOfAPageWithoutHints) {
    testing::PageCanvas canvas;
    canvas.text("Kontoauszug Nr. 5/2024", 60, 100, 30);
    canvas.text("Buchungstag Valuta Verwendungszweck Betrag", 60, 170);
    canvas.text("03.10.2024 Überweisung Müller Rückzahlung 12,50-", 60, 220);
    canvas.text("04.10.2024 Lastschrift Gebühren Schäfer 7,80-", 60, 260);
    canvas.text("Alter Kontostand Neuer Kontostand Gutschrift", 60, 300);
    const auto has = [](const std::vector<std::string>& words, std::string_view word) {
        return std::find(words.begin(), words.end(), word) != words.end();
    };
    const auto words = texts(VisionDocumentRecognizer().recognizeDocument(canvas.image(), 0));
    EXPECT_TRUE(has(words, "Überweisung")) << ::testing::PrintToString(words);
    EXPECT_TRUE(has(words, "Müller")) << ::testing::PrintToString(words);
    // With the rule off, the same picture is read without choosing a language. The test asks only
    // that the two German words do not both come out right, since one of them may be read
    // correctly by chance.
    RuleSwitch::withRulesOff({Rule::ocrLanguageDetection}, [&] {
        const auto english = texts(VisionDocumentRecognizer().recognizeDocument(canvas.image(), 0));
        EXPECT_FALSE(has(english, "Überweisung") && has(english, "Müller"))
            << ::testing::PrintToString(english);
    });
}

TEST(DocumentRecognition, BuildsTheRuledTableWithItsCells) {
    const OCRPageResult result =
        VisionDocumentRecognizer().recognizeDocument(testing::statementPage(), 0);
    // The sizes are asserted, not merely expected, because the lines below index the first element
    // of both lists.
    ASSERT_EQ(result.tables.size(), 1u);
    ASSERT_EQ(result.cellBoxes.size(), 1u);
    const auto grid = result.tables[0].textGrid();
    const std::vector<std::vector<std::string>> expected{
        {"Date", "Details", "Amount", "Balance"},
        {"03/01", "Grocery Market", "-42.17", "1,207.83"},
        {"05/01", "Salary", "2,400.00", "3,607.83"},
        {"09/01", "Rent", "-950.00", "2,657.83"}};
    EXPECT_EQ(grid, expected);
    // Four rows of four columns give 16 boxes, the header's cells included.
    EXPECT_EQ(result.cellBoxes[0].size(), 16u);
    EXPECT_EQ(result.tables[0].pages, std::vector<int>{0});
    // A table without merged cells has no span list at all, rather than an empty one.
    EXPECT_FALSE(result.tables[0].spans.has_value());
}

// A statement page without a ruled grid: text rows and rules under the header
// and the last row only, which frame no table.
Image pageWithOpenRules() {
    // Each row is drawn as one text with three blanks between its parts, so the parts do not start
    // at common x positions from row to row. Together with the lack of upright lines, this leaves
    // nothing to build a table from.
    testing::PageCanvas canvas;
    canvas.text("Date   Details   Amount", 60, 120);
    canvas.line(60, 130, 760, 130);
    canvas.text("03/01   Grocery Market   -42.17", 60, 170);
    canvas.text("05/01   Salary   2,400.00", 60, 210);
    canvas.line(60, 220, 760, 220);
    return canvas.image();
}

// A statement page printed without rules: a header and five dated rows whose
// descriptions wrap onto a second line.
Image pageWithUnruledTable() {
    testing::PageCanvas canvas;
    canvas.text("Date", 60, 140, 20);
    canvas.text("Details", 200, 140, 20);
    canvas.text("Amount", 640, 140, 20);
    for (int i = 1; i <= 5; ++i) {
        const int y = 120 + 56 * i;
        canvas.text("0" + std::to_string(i) + "/03", 60, y, 20);
        canvas.text("Card payment", 200, y, 20);
        canvas.text("-1" + std::to_string(i) + ".50", 640, y, 20);
        canvas.text("Market " + std::to_string(i), 200, y + 24, 20);
    }
    return canvas.image();
}

TEST(DocumentRecognition, BuildsAnUnruledTableWithWrappedDescriptions) {
    const OCRPageResult result =
        VisionDocumentRecognizer().recognizeDocument(pageWithUnruledTable(), 0);
    ASSERT_EQ(result.tables.size(), 1u);
    const auto grid = result.tables[0].textGrid();
    // The header and five dated rows make six. A wrapped description counted as a row of its own
    // would raise this number.
    ASSERT_EQ(grid.size(), 6u);
    EXPECT_EQ(grid[0], (std::vector<std::string>{"Date", "Details", "Amount"}));
    EXPECT_EQ(grid[1], (std::vector<std::string>{"01/03", "Card payment Market 1", "-11.50"}));
    EXPECT_EQ(grid[5], (std::vector<std::string>{"05/03", "Card payment Market 5", "-15.50"}));
    // Six rows of three columns give 18 boxes, so a wrapped description adds no cell.
    EXPECT_EQ(result.cellBoxes[0].size(), 18u);
}

Image pageWithTextOnly() {
    testing::PageCanvas canvas;
    canvas.text("Opening balance 1,250.00", 60, 120);
    canvas.text("Closing balance 2,657.83", 60, 170);
    return canvas.image();
}

// The page is a function pointer, so the picture is drawn inside the test that needs it and not
// while the cases are registered.
struct TableCountCase {
    const char* name;
    Image (*page)();
    std::size_t tables;
};

class TableCounts : public ::testing::TestWithParam<TableCountCase> {};

// Ruled grids and text lined up in columns make tables; lines that frame no
// grid and free text do not.
TEST_P(TableCounts, FollowTheRulingsAndColumnsOfThePage) {
    const OCRPageResult result = VisionDocumentRecognizer().recognizeDocument(GetParam().page(), 2);
    EXPECT_EQ(result.tables.size(), GetParam().tables);
    // Table and box lists are matched by index, so they must be equally long, also when both are
    // empty.
    EXPECT_EQ(result.cellBoxes.size(), result.tables.size());
}

INSTANTIATE_TEST_SUITE_P(Pages, TableCounts,
                         ::testing::Values(TableCountCase{"RuledTable", &testing::statementPage, 1},
                                           TableCountCase{"OpenRules", &pageWithOpenRules, 0},
                                           TableCountCase{"Unruled", &pageWithUnruledTable, 1},
                                           TableCountCase{"TextOnly", &pageWithTextOnly, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentRecognition, MeasuresAThreeDegreeSkew) {
    const Image skewed = testing::rotatedBy(testing::statementPage(), 3.0);
    const OCRPageResult result = VisionDocumentRecognizer().recognizeDocument(skewed, 0);
    // The skew is optional, so its presence is asserted before it is read. Three degrees are about
    // 0.052 radians, and half a degree either way is allowed because the angle is measured from
    // the picture.
    ASSERT_TRUE(result.skewRadians.has_value());
    // Counter-clockwise turned text rises to the right, which is a negative skew.
    EXPECT_NEAR(*result.skewRadians, -3.0 * std::numbers::pi / 180.0,
                0.5 * std::numbers::pi / 180.0);
}

TEST(DocumentRecognition, EngineInterfaceReadsEncodedImagesAndRejectsDamagedOnes) {
    const auto png = ImageLoader::encodePNG(testing::statementPage());
    const OCRPageResult result = VisionDocumentRecognizer().recognize(png, 1);
    EXPECT_FALSE(result.fragments.empty());
    // The bytes begin as a PNG file does but break off at once, so decoding must fail with an
    // ImageError before any text is looked for.
    const std::vector<std::uint8_t> damaged{0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_THROW(VisionDocumentRecognizer().recognize(damaged, 1), ImageError);
}

// An Image made by default gives the recogniser nothing to read. Its error must reach the caller
// as it is, not turned into an empty result.
TEST(DocumentRecognition, PassesTheRecognisersErrorOn) {
    EXPECT_THROW(VisionDocumentRecognizer().recognizeDocument(Image(), 0), TextRecognitionError);
}

TEST(DocumentRecognition, CancellationStopsRecognitionAndEveryStepAroundIt) {
    std::stop_source stop;
    stop.request_stop();
    // The called functions take no stop token as a parameter; they find the one that this scope
    // sets. The stop is requested beforehand, so the calls below must throw on a token that is
    // already stopped, and the scope has to last until the final one.
    const StopTokenScope scope(stop.get_token());
    const Image page = testing::statementPage();
    EXPECT_THROW(VisionDocumentRecognizer().recognizeDocument(page, 0), Cancelled);
    EXPECT_THROW(OrientationDetector::detectOrientation(page, 1.6), Cancelled);
    EXPECT_THROW(PageRectifier::rectifyPage(page), Cancelled);
    EXPECT_THROW(
        VisionTextRecognizer().recognizeRegions(page, {{0, 0, 1, 1}}, 0, 2, 1, std::nullopt),
        Cancelled);
}

// Two readings of one picture agree apart from the random ids of their tables.
OCRPageResult withoutTableIds(OCRPageResult result) {
    // The argument is a copy, so the caller's result keeps its ids. Giving the tables one default
    // id lets the plain comparison cover all the rest.
    for (auto& table : result.tables)
        table.id = Uuid();
    return result;
}

// One picture with the languages and the minimum text height used on it.
struct PictureCase {
    const char* name;
    Image picture;
    // Languages of the recognitions; none lets the page's words choose.
    std::vector<std::string> languages;
    float minimumHeight;
};

// Large heading words over small body text, so that the minimum height
// leaves the body text out.
Image headingOverSmallText() {
    // The heading is drawn at size 56 and the other lines at 22, which leaves room for a minimum
    // height between the two.
    testing::PageCanvas canvas;
    canvas.text("Statement of account", 60, 120, 56);
    canvas.text("Opening balance 1,204.50 carried forward", 60, 220, 22);
    canvas.text("03/10/2024 Card payment Grocer 12.50", 60, 260, 22);
    canvas.text("04/10/2024 Direct debit Energy 78.00", 60, 300, 22);
    return canvas.image();
}

Image germanPage() {
    testing::PageCanvas canvas;
    canvas.text("Kontoauszug Nr. 5/2024", 60, 100, 40);
    canvas.text("Buchungstag Valuta Verwendungszweck Betrag", 60, 170);
    canvas.text("03.10.2024 Überweisung Müller Rückzahlung 12,50-", 60, 220);
    canvas.text("04.10.2024 Lastschrift Gebühren Schäfer 7,80-", 60, 260);
    return canvas.image();
}

// A picture recognised without a minimum text height and then with one, from
// the same readings, gives what the recognition with that height gives alone,
// and the recogniser reads the picture no more for it, also when the page's
// language is read again in its own language.
TEST(PictureReadings, ARecognitionUnderAnotherMinimumHeightReadsThePictureNoMore) {
    // The rows cover a limit that drops text, one that drops nothing and a page whose language is
    // chosen from its own words, where a second reading may be needed.
    const PictureCase cases[] = {
        {"SmallTextLeftOut", headingOverSmallText(), {"en"}, 0.03F},
        {"NothingLeftOut", testing::statementPage(), {"en"}, 0.004F},
        {"LanguageReadAgain", germanPage(), {}, 0.025F},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const VisionDocumentRecognizer plain(c.languages, true, {}, std::nullopt);
        const VisionDocumentRecognizer limited(c.languages, true, {}, c.minimumHeight);
        // The reference result is made without shared readings, so it shows what the limited
        // recognition gives on its own.
        const OCRPageResult alone = limited.recognizeDocument(c.picture, 1);

        // The readings belong to one picture, so each case starts with an empty set. The call
        // without a minimum height fills it, and passing the set along must not change that call's
        // result.
        PictureReadings readings;
        EXPECT_EQ(withoutTableIds(plain.recognizeDocument(c.picture, 1, &readings)),
                  withoutTableIds(plain.recognizeDocument(c.picture, 1)));
        // The count is taken after the unlimited recognitions, so a rise could only come from the
        // limited call that follows.
        const auto before = recognitionCount();
        EXPECT_EQ(withoutTableIds(limited.recognizeDocument(c.picture, 1, &readings)),
                  withoutTableIds(alone));
        EXPECT_EQ(recognitionCount(), before);
        // Makes sure this case does its work: if the limit dropped no fragment, the equal results
        // above would prove nothing about filtering.
        if (std::string(c.name) == "SmallTextLeftOut") {
            EXPECT_LT(alone.fragments.size(),
                      plain.recognizeDocument(c.picture, 1).fragments.size());
        }
    }
}

// Flattens the paragraphs into one list of copied lines in page order of the paragraphs, so that a
// caller can erase from it and compare two pages index by index.
std::vector<RecognizedLine> linesOfPage(const RecognizedPage& page) {
    std::vector<RecognizedLine> lines;
    for (const auto& paragraph : page.paragraphs)
        lines.insert(lines.end(), paragraph.lines.begin(), paragraph.lines.end());
    return lines;
}

// The layout handed over before the first reading holds that reading's lines
// of print with their baselines, and no word. Declined, nothing is read; taken, the
// reading on that layout is the reading made without it, and the picture's
// readings keep it.
TEST(PictureReadings, TheLayoutBeforeTheFirstReadingHasItsLinesAndCostsNoSecondReading) {
    // The totals run on through the whole process, so only differences between two calls of this
    // helper mean anything.
    const auto calls = [](EngineTime::Engine engine) { return EngineTime::total(engine).calls; };
    for (const double degrees : {0.0, 1.5}) {
        SCOPED_TRACE(degrees);
        const Image page = testing::rotatedBy(testing::statementPage(), degrees);
        const VisionDocumentRecognizer recognizer({"en"}, true, {}, std::nullopt);
        // The reference reading has its own set, so that the set used below is still empty when
        // the layout is asked for.
        PictureReadings fresh;
        const RecognizedPage reading = recognizer.readLines(page, fresh);
        const auto read = linesOfPage(reading);
        ASSERT_GE(read.size(), 10u);

        PictureReadings readings;
        std::vector<RecognizedLine> declined;
        const auto readsBefore = calls(EngineTime::Engine::textRecognizer);
        const auto layoutsBefore = calls(EngineTime::Engine::textLayout);
        // Answering false from the callback ends the call after the layout: no value comes back,
        // the recogniser's count stays and the layout count rises by one.
        EXPECT_FALSE(recognizer
                         .readLinesAfterLayout(page, readings,
                                               [&declined](const RecognizedPage& layout) {
                                                   declined = linesOfPage(layout);
                                                   return false;
                                               })
                         .has_value());
        EXPECT_EQ(calls(EngineTime::Engine::textRecognizer), readsBefore);
        EXPECT_EQ(calls(EngineTime::Engine::textLayout), layoutsBefore + 1);
        // A tilted page keeps its table's rulings, which the layout finds as
        // lines of one shape each.
        std::erase_if(declined, [](const RecognizedLine& line) {
            // Checked inside the predicate so that it covers the lines about to be erased as well
            // as those that stay.
            EXPECT_TRUE(line.words.empty() && line.text.empty());
            return line.shapes < 2;
        });
        ASSERT_EQ(declined.size(), read.size());
        for (std::size_t k = 0; k < read.size(); ++k) {
            // The baselines are compared without a tolerance, because the reading must be made on
            // this very layout and not on a similar one.
            EXPECT_EQ(declined[k].baselineX0, read[k].baselineX0) << read[k].text;
            EXPECT_EQ(declined[k].baselineY0, read[k].baselineY0) << read[k].text;
            EXPECT_EQ(declined[k].baselineX1, read[k].baselineX1) << read[k].text;
            EXPECT_EQ(declined[k].baselineY1, read[k].baselineY1) << read[k].text;
        }

        const auto taken = recognizer.readLinesAfterLayout(
            page, readings, [](const RecognizedPage&) { return true; });
        ASSERT_TRUE(taken.has_value());
        // Accepting the layout costs exactly one reading. The count is still measured from before
        // the declined call, which shows that call added none.
        EXPECT_EQ(calls(EngineTime::Engine::textRecognizer), readsBefore + 1);
        const auto takenLines = linesOfPage(*taken);
        ASSERT_EQ(takenLines.size(), read.size());
        for (std::size_t k = 0; k < read.size(); ++k) {
            EXPECT_EQ(takenLines[k].text, read[k].text);
            EXPECT_EQ(takenLines[k].box, read[k].box);
        }
        // A further request with the same readings is answered from them, so the count does not
        // move.
        recognizer.readLines(page, readings);
        EXPECT_EQ(calls(EngineTime::Engine::textRecognizer), readsBefore + 1);
    }
}

using Observation = DocumentObservation;

// A line record from a box given in page fractions (top-left origin).
Observation::Line line(BoundingBox box, double confidence) {
    // Turns a top-left box into the bottom-left coordinates of an observation. A box with y 0.1
    // and height 0.2 gets y = 1 - 0.1 - 0.2 = 0.7, and its top edge lies at 0.9.
    const NormalizedRect r{box.x, 1 - box.y - box.height, box.width, box.height};
    return {r, confidence, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}};
}

// Flips the box as for a line, so words and lines of a test can be written in the same top-left
// fractions and compared directly.
Observation::Word word(std::string text, BoundingBox box) {
    return {std::move(text), NormalizedRect{box.x, 1 - box.y - box.height, box.width, box.height}};
}

TEST(DocumentConversion, WordConfidenceComesFromTheSmallestLineHoldingItsCentre) {
    Observation document;
    Observation::Paragraph paragraph;
    paragraph.box = {0, 0.5, 1, 0.5};
    // The large line covers y 0.1 to 0.3 over the full width with confidence 0.9; the small one
    // covers y 0.1 to 0.2 over the left half with 0.4.
    paragraph.lines = {line({0.0, 0.1, 1.0, 0.2}, 0.9), line({0.0, 0.1, 0.5, 0.1}, 0.4)};
    // Centres: inside both lines; 0.001 right of the small line; 0.003 below the big line.
    paragraph.words = {word("both", {0.1, 0.12, 0.1, 0.02}), word("edge", {0.5, 0.14, 0.002, 0.02}),
                       word("out", {0.7, 0.302, 0.1, 0.002}), word("lost", {0.9, 0.9, 0.01, 0.01})};
    paragraph.words[3].box.reset();
    document.paragraphs = {paragraph};
    document.lines = paragraph.lines;
    const auto result = pageResultFromDocuments({document}, 0, 1);
    ASSERT_EQ(result.fragments.size(), 3u) << "a word without a region is dropped";
    // The centre (0.15, 0.13) lies in both lines, and the smaller one decides, whatever its
    // confidence.
    EXPECT_EQ(result.fragments[0].provenance.confidence, 0.4);
    // The centre is at x 0.501, just past the small line's edge at 0.5, and still counts as inside
    // it; otherwise the large line would give 0.9. The next word, 0.003 below the large line, is
    // too far out.
    EXPECT_EQ(result.fragments[1].provenance.confidence, 0.4);
    EXPECT_EQ(result.fragments[2].provenance.confidence, 0.4)
        << "no line holds it: the paragraph's lowest";
    EXPECT_EQ(result.paragraphBoxes.size(), 1u);
}

TEST(DocumentConversion, WithoutParagraphsTheWholeTextGivesWordsButNoBoxes) {
    Observation document;
    document.wholeText.words = {word("alone", {0.1, 0.1, 0.1, 0.02})};
    const auto result = pageResultFromDocuments({document, document}, 1, 1);
    ASSERT_EQ(result.fragments.size(), 1u) << "only the first document counts";
    // With no line in the paragraph, the text or the document to take a confidence from, 0.5
    // stands in.
    EXPECT_EQ(result.fragments[0].provenance.confidence, 0.5) << "no lines anywhere";
    EXPECT_TRUE(result.paragraphBoxes.empty());
    // No document at all is not an error: the result is empty, has no skew and keeps the aspect
    // ratio that was passed in.
    EXPECT_EQ(pageResultFromDocuments({}, 0, 2.5), OCRPageResult({}, {}, 2.5, std::nullopt));
}

// Makes a line whose top edge falls by tan(angle) times run towards the right, in coordinates
// where y grows upwards. At angle 0.02 and run 0.5 the right end is about 0.01 lower. The tests
// pass an aspect ratio of 1, so the measured angle is the one given here.
Observation::Line sloped(double angle, double run) {
    Observation::Line result;
    result.topLeft = {0.1, 0.5};
    result.topRight = {0.1 + run, 0.5 - std::tan(angle) * run};
    return result;
}

TEST(DocumentConversion, SkewIsTheUpperMedianOfLongLines) {
    Observation document;
    document.lines = {sloped(0.01, 0.5), sloped(0.02, 0.5)};
    EXPECT_FALSE(pageResultFromDocuments({document}, 0, 1).skewRadians.has_value()) << "two lines";
    // The third line makes the number sufficient. Its angle of 0.5 is an outlier that the median
    // ignores: of 0.01, 0.02 and 0.5 the middle one is 0.02, while a mean would be near 0.18.
    document.lines.push_back(sloped(0.5, 0.5));
    EXPECT_NEAR(*pageResultFromDocuments({document}, 0, 1).skewRadians, 0.02, 1e-12);
    // With an even number the upper of the two middle values is taken: 0.01, 0.02, 0.03, 0.5 gives
    // 0.03, not 0.025.
    document.lines.push_back(sloped(0.03, 0.5));
    EXPECT_NEAR(*pageResultFromDocuments({document}, 0, 1).skewRadians, 0.03, 1e-12)
        << "third smallest of four";
    // Three lines are enough in number, so the missing skew is due to their length: a run must be
    // longer than 0.25 to count.
    document.lines = {sloped(0.01, 0.25), sloped(0.01, 0.25), sloped(0.01, 0.25)};
    EXPECT_FALSE(pageResultFromDocuments({document}, 0, 1).skewRadians.has_value())
        << "run of exactly 0.25";
}

TEST(DocumentConversion, TablesKeepFirstAnchorsEmptyCellsAndAlignedCellBoxes) {
    Observation document;
    Observation::Table empty;
    Observation::Table table;
    table.box = {0.1, 0.5, 0.8, 0.3};
    // The first four numbers are the first and last row and the first and last column, both ends
    // included: this cell covers rows 1 to 2 and columns 0 to 1.
    Observation::Cell merged{1, 2, 0, 1, "", {}, {0.1, 0.5, 0.4, 0.2}};
    Observation::Cell amount{
        0, 0, 0, 0, "12.50\nCR", {line({0.1, 0.2, 0.2, 0.05}, 0.7)}, {0.1, 0.7, 0.2, 0.1}};
    Observation::Cell duplicate{0, 0, 0, 0, "ignored", {}, {0.1, 0.7, 0.2, 0.1}};
    table.rows = {{amount, duplicate}, {merged}};
    // The table without cells comes first, so leaving it out moves the other to index 0. It must
    // vanish from tables and cellBoxes alike, or their indices would no longer match.
    document.tables = {empty, table};
    const auto result = pageResultFromDocuments({document}, 3, 1);
    ASSERT_EQ(result.tables.size(), 1u) << "a table without cells is left out";
    ASSERT_EQ(result.cellBoxes.size(), 1u);
    EXPECT_EQ(result.cellBoxes[0].size(), 3u) << "the duplicate anchor keeps its cell box";
    const auto& extracted = result.tables[0];
    // The size follows from the furthest cell and not from the number of row lists: the merged
    // cell ends at row 2 and column 1, which gives 3 rows and 2 columns although only two rows are
    // listed.
    EXPECT_EQ(extracted.rowCount(), 3);
    EXPECT_EQ(extracted.columnCount(), 2);
    // The first cell at an anchor wins, so the text of the duplicate does not appear, and the line
    // break within the cell becomes a space.
    EXPECT_EQ(extracted.rows[0][0].text, "12.50 CR");
    EXPECT_EQ(extracted.rows[0][0].fragments[0].provenance.confidence, 0.7);
    EXPECT_TRUE(extracted.rows[1][0].isEmpty()) << "an empty merged cell";
    // The span is the anchor row and column followed by the counts, derived from the inclusive
    // ends: rows 2 - 1 + 1 = 2 and columns 1 - 0 + 1 = 2. Cells of a single row and column add no
    // span.
    EXPECT_EQ(extracted.spans, (std::vector<CellSpan>{{1, 0, 2, 2}}));
    EXPECT_EQ(extracted.pages, std::vector<int>{3});
}

} // namespace
} // namespace vx
