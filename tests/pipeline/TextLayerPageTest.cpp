/*
 * Builds small PDF documents in memory and checks how a page with a text layer becomes fragments,
 * rulings and tables. buildTextLayerPage returns the page and its report and fills a
 * TextLayerPageInputs, where the grid waits for assembly if page furniture is still to be
 * detected. Other tests ask when the page has to be drawn to find its table regions, and how often
 * that work is done when several readings share it. The last group compares the lines found in a
 * drawn page with those worked out from the paths alone, which must agree or give no answer.
 */
#include "pipeline/TextLayerPage.h"

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "decisions/DefaultCascade.h"
#include "ingest/PDFTextLayerExtractor.h"
#include "ingest/PDFVectorInk.h"
#include "ingest/PdfWriter.h"
#include "ocr/ImageRulings.h"
#include "ocr/PageRenderer.h"
#include "pipeline/PageImages.h"
#include "pipeline/PageTables.h"
#include "pipeline/ScanPreparation.h"

namespace vx {
namespace {

// A statement page whose text layer holds five dated transactions, drawn over
// `drawing`.
std::string statementPdf(const std::string& extra = "", const std::string& drawing = "") {
    testing::PdfWriter writer;
    const int font = writer.addSimpleFont("Helvetica");
    const char* rows[][3] = {{"01/03/2026", "Groceries", "12.50"},
                             {"02/03/2026", "Rent", "800.00"},
                             {"05/03/2026", "Salary", "2,400.00"},
                             {"09/03/2026", "Fuel", "61.20"},
                             {"12/03/2026", "Pharmacy", "9.99"}};
    // Later content paints over earlier content in a PDF, so the drawing goes first and the text
    // stays on top.
    std::string content =
        drawing + "BT /F1 10 Tf 60 740 Td (Statement of account for March) Tj ET\n";
    for (int row = 0; row < 5; ++row) {
        // PDF coordinates grow upwards, so the baselines run down the page from 600 through 580,
        // 560 and 540 to 520, well below the title at 740.
        const std::string y = std::to_string(600 - 20 * row);
        content += "BT /F1 10 Tf 60 " + y + " Td (" + rows[row][0] + ") Tj ET\n";
        content += "BT /F1 10 Tf 200 " + y + " Td (" + rows[row][1] + ") Tj ET\n";
        content += "BT /F1 10 Tf 450 " + y + " Td (" + rows[row][2] + ") Tj ET\n";
    }
    // The last argument adds entries to the page itself, such as "/Rotate 90".
    writer.addPage(content, "<< /Font << /F1 " + testing::PdfWriter::ref(font) + " >> >>",
                   "[0 0 612 792]", extra);
    return writer.build();
}

// Takes the options by value, so switching off the vision regions does not reach the caller's
// copy.
ExtractionPipeline textLayerPipeline(PipelineOptions options) {
    options.useVisionRegions = false;
    return makeExtractionPipeline(std::move(options), makeDefaultCascade(), GridBuilder{});
}

// Measured on a fixed sentence and not on the page under test, so the verdict is the same
// "trustworthy" for every page built here.
TextLayerQuality goodQuality() {
    return TextLayerQuality::measureTextLayer("Statement of account for March 01/03/2026", 0);
}

TEST(TextLayerPage, LeavesItsGridToAssemblyWhilePageFurnitureIsDetected) {
    const auto document =
        std::make_shared<const pdf::PdfDocument>(pdf::PdfDocument::openBytes(statementPdf()));
    const auto pipeline = textLayerPipeline(defaultPipelineOptions());
    TextLayerPageInputs inputs;
    // The flag that detects page furniture is on by default here, so the page comes back with its
    // fragments but no tables, and the grid is kept in inputs under the page's number.
    const auto [page, report] = buildTextLayerPage(pipeline, {document, 0}, 0, goodQuality(), 0.0,
                                                   std::nullopt, std::nullopt, true, inputs, {});
    EXPECT_EQ(page.textSource, TextSource::textLayer);
    EXPECT_FALSE(page.fragments.empty());
    EXPECT_TRUE(page.tables.empty());
    ASSERT_TRUE(inputs.deferredGrids.contains(0));
    // The waiting grid reads the page's own fragments when it is built.
    const auto tables =
        regionAndGridTables(pipeline, inputs.deferredGrids.at(0), page.fragments, 0);
    ASSERT_EQ(tables.size(), 1u);
    // The five transactions form the rows; the title line far above them is not taken into the
    // table.
    EXPECT_EQ(tables[0].rowCount(), 5);
    EXPECT_TRUE(inputs.rulingsByPage.contains(0));
    // Height over width: 792 / 612 is about 1.294.
    EXPECT_NEAR(inputs.aspectRatios.at(0), 792.0 / 612.0, 1e-9);
    EXPECT_EQ(report.route, "textLayer");
    EXPECT_EQ(report.textLayerVerdict, "trustworthy");
    // Counts tables built during this call. The grid is still waiting, so the count is 0 although
    // "grid" is already the chosen way.
    EXPECT_EQ(report.gridBuilderTables, 0);
    EXPECT_EQ(report.chosen, "grid");
    EXPECT_FALSE(report.skewDegrees.has_value());
}

TEST(TextLayerPage, BuildsTablesAtOnceWithoutFurnitureAndTracesTheRoute) {
    const auto document = std::make_shared<const pdf::PdfDocument>(
        pdf::PdfDocument::openBytes(statementPdf("/Rotate 90")));
    std::vector<PipelineTrace> traces;
    PipelineOptions options = defaultPipelineOptions();
    // With no furniture to wait for, nothing is deferred and the page returns with its table
    // built.
    options.detectPageFurniture = false;
    options.trace = [&traces](const PipelineTrace& trace) { traces.push_back(trace); };
    const auto pipeline = textLayerPipeline(options);
    TextLayerPageInputs inputs;
    // The first page of the file is read as page 2 of the document. Everything stored or traced
    // for it has to go by the 2, as the checks below do.
    const auto [page, report] = buildTextLayerPage(pipeline, {document, 0}, 2, goodQuality(), 0.25,
                                                   0.9, std::nullopt, true, inputs, {});
    EXPECT_TRUE(inputs.deferredGrids.empty());
    ASSERT_EQ(page.tables.size(), 1u);
    EXPECT_EQ(page.tables[0].rowCount(), 5);
    EXPECT_EQ(report.gridBuilderTables, 1);
    EXPECT_EQ(report.agreementWithOCR, 0.9);
    EXPECT_EQ(report.imageCoverage, 0.25);
    // Turned a quarter, the page shows landscape, and its text reads sideways.
    const auto& box = page.fragments.front().bbox();
    // A line of horizontal text has a box wider than it is high; the turned page swaps the two.
    EXPECT_GT(box.height, box.width);
    ASSERT_FALSE(traces.empty());
    // The route is traced last, once the verdict and the turn are known.
    const auto& route = traces.back();
    EXPECT_EQ(route.stage, "route");
    EXPECT_EQ(route.page, 2);
    EXPECT_EQ(route.info.at("final"), "trustworthy");
    EXPECT_NE(route.info.at("turns"), "0");
    EXPECT_FALSE(inputs.rulingsByPage.contains(2));
    // The ratio is the same 792 / 612 as for the page without a turn, not its inverse.
    EXPECT_NEAR(inputs.aspectRatios.at(2), 792.0 / 612.0, 1e-9);
}

// Regions the page's drawing must settle are recognised once for every reading
// of the document; those its vector rules tell, which take a moment, each
// reading finds itself, alike.
TEST(TextLayerPage, ReadingsOfOneDocumentRecogniseTheDrawnTableRegionsOnce) {
    // The second drawing has horizontal rules at y 510 and 620 and vertical ones at x 180 and 400.
    // They enclose all five rows, whose baselines lie between 520 and 600, and run between the
    // three text columns at 60, 200 and 450. The outer columns have no rule on their far side.
    const struct {
        const char* name;
        std::string drawing;
        SharedWork::Counts counts;
    } cases[] = {
        {"text only", "", {0, 0}},
        {"rules of both directions",
         "1 w 50 510 m 560 510 l S 50 620 m 560 620 l S "
         "180 510 m 180 620 l S 400 510 m 400 620 l S\n",
         {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = statementPdf("", c.drawing);
        auto shared = std::make_shared<SharedWork>();
        // Both readings are announced before either starts, under the same names their pipelines
        // carry below.
        shared->registerReadings({"default", "other"});
        // Each reading fills its own inputs, so the two sets of regions can be compared
        // afterwards.
        std::vector<TextLayerPageInputs> inputs(2);
        for (int reading = 0; reading < 2; ++reading) {
            // Each reading opens its own copy of the document, as concurrent readings do.
            const auto document =
                std::make_shared<const pdf::PdfDocument>(pdf::PdfDocument::openBytes(bytes));
            PipelineOptions options = defaultPipelineOptions();
            options.isAlternativeReading = reading == 1;
            // Built directly and not through textLayerPipeline, which would switch off the vision
            // regions this test is about.
            auto pipeline =
                makeExtractionPipeline(std::move(options), makeDefaultCascade(), GridBuilder{});
            pipeline.shared = shared;
            pipeline.readingID = reading == 0 ? "default" : "other";
            buildTextLayerPage(pipeline, {document, 0}, 0, goodQuality(), 0.0, std::nullopt,
                               std::nullopt, true, inputs[static_cast<std::size_t>(reading)], {});
        }
        // Two readings have run by now, so a count of 1 means that the second one took over the
        // work of the first.
        EXPECT_EQ(shared->currentCounts(), c.counts);
        // Alike but for the tables' own ids, which a reading that finds its
        // regions itself makes afresh.
        const auto& first = inputs[0].deferredGrids.at(0).regions;
        const auto& second = inputs[1].deferredGrids.at(0).regions;
        // Without this check two empty lists would pass as equal and the loop would compare
        // nothing.
        ASSERT_FALSE(first.empty());
        ASSERT_EQ(first.size(), second.size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            EXPECT_EQ(first[i].cells, second[i].cells);
            EXPECT_EQ(first[i].table.bbox, second[i].table.bbox);
            EXPECT_EQ(first[i].table.textGrid(), second[i].table.textGrid());
        }
    }
}

// A grey picture of a ruled table: three rows of two cells, its rules drawn
// across `box` (page fractions of the picture).
std::string ruledTablePicture(testing::PdfWriter& writer, int width, int height,
                              const BoundingBox& box) {
    // Positions are fractions of the picture and are cut down to whole pixels. For 600 × 300
    // pixels and the box {0.05, 0.1, 0.9, 0.8} the rules span about x 30 to 570 and y 30 to 270.
    testing::PageCanvas canvas(width, height);
    cv::Mat pixels = canvas.image().grey();
    const auto x = [&](double fraction) { return static_cast<int>(fraction * width); };
    const auto y = [&](double fraction) { return static_cast<int>(fraction * height); };
    // Three rows need four rules, at about y 30, 110, 190 and 270 in that example.
    for (int row = 0; row <= 3; ++row) {
        const double at = box.y + box.height * row / 3;
        cv::line(pixels, {x(box.x), y(at)}, {x(box.maxX()), y(at)}, cv::Scalar(0), 2);
    }
    // Two columns need three rules, at about x 30, 300 and 570. Together with the rows this makes
    // the six cells the test looks for.
    for (int column = 0; column <= 2; ++column) {
        const double at = box.x + box.width * column / 2;
        cv::line(pixels, {x(at), y(box.y)}, {x(at), y(box.maxY())}, cv::Scalar(0), 2);
    }
    // total() counts pixels, which equals the number of bytes only for one channel of 8 bits
    // stored without gaps between rows. The image dictionary below declares the same layout.
    const std::string samples(reinterpret_cast<const char*>(pixels.data), pixels.total());
    const int picture = writer.addStream(
        "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
            std::to_string(height) + " /ColorSpace /DeviceGray /BitsPerComponent 8",
        samples);
    // Only the entry for the resources is returned, without the outer brackets, so the caller can
    // put it beside the font.
    return "/XObject << /Im1 " + testing::PdfWriter::ref(picture) + " >>";
}

struct DrawingCase {
    const char* name;
    // Content drawn under the statement's text, and whether it holds a picture.
    std::string content;
    bool picture;
    // Whether the page is expected to be rendered at least once.
    bool drawn;
};

class TextLayerPageDrawing : public ::testing::TestWithParam<DrawingCase> {};

// The table regions of a text-layer page come from its vector paths unless
// something on it can only be seen in pixels.
TEST_P(TextLayerPageDrawing, DrawsThePageOnlyForWhatPixelsAloneShow) {
    const DrawingCase& c = GetParam();
    testing::PdfWriter writer;
    const int font = writer.addSimpleFont("Helvetica");
    std::string resources = "/Font << /F1 " + testing::PdfWriter::ref(font) + " >>";
    // The picture is added to the resources here, but it shows only because the case's content
    // also paints it by the name /Im1.
    if (c.picture)
        resources += " " + ruledTablePicture(writer, 600, 300, {0.05, 0.1, 0.9, 0.8});
    std::string content = c.content;
    const char* rows[][2] = {
        {"01/03/2026", "12.50"}, {"02/03/2026", "800.00"}, {"05/03/2026", "9.99"}};
    // Baselines at 575, 525 and 475 with columns at x 100 and 350. The vector grid of the cases
    // spans x 80 to 480 and y 460 to 600 with a rule at 240, so it holds all the rows and parts
    // the columns.
    for (int row = 0; row < 3; ++row) {
        const std::string y = std::to_string(575 - 50 * row);
        content += "BT /F1 10 Tf 100 " + y + " Td (" + rows[row][0] + ") Tj ET\n";
        content += "BT /F1 10 Tf 350 " + y + " Td (" + rows[row][1] + ") Tj ET\n";
    }
    writer.addPage(content, "<< " + resources + " >>", "[0 0 612 792]");
    const auto document =
        std::make_shared<const pdf::PdfDocument>(pdf::PdfDocument::openBytes(writer.build()));
    PipelineOptions options = defaultPipelineOptions();
    options.renderScale = 1;
    auto pipeline = makeExtractionPipeline(options, makeDefaultCascade(), GridBuilder{});
    TextLayerPageInputs inputs;
    buildTextLayerPage(pipeline, {document, 0}, 0, goodQuality(), 0.0, std::nullopt, std::nullopt,
                       true, inputs, {});
    // The document counts its own renderings, which shows whether pixels were needed without
    // looking into the page builder.
    EXPECT_EQ(document->drawnPages() > 0, c.drawn);
    if (!c.picture)
        return;
    // The picture's rules frame the recognised table, found in the pixels.
    const auto& regions = inputs.deferredGrids.at(0).regions;
    // The picture starts at 56 points and is 500 wide, and its table starts at 0.05 of that. The
    // left edge is therefore (56 + 25) / 612, about 0.132, and the width 450 / 612, about 0.735.
    // The tolerance of 0.01 is some 6 points.
    const bool framed = std::any_of(regions.begin(), regions.end(), [](const auto& region) {
        const auto& box = region.table.bbox;
        return box && std::abs(box->x - 0.05 * 500 / 612 - 56.0 / 612) < 0.01 &&
               std::abs(box->width - 0.9 * 500 / 612) < 0.01 && region.cells.size() == 6;
    });
    EXPECT_TRUE(framed) << regions.size();
}

// The picture is drawn 500 × 250 points at (56, 470): over the statement's rows.
const std::string drawPicture = "q 500 0 0 250 56 470 cm /Im1 Do Q\n";

// Paths alone settle the first four cases, including curves in a small mark away from the table.
// In the fifth a rule at y 574 runs one point below the baseline of the first row at 575, so line
// and glyphs touch and the page is drawn. A picture has no paths to read and always needs drawing
// here.
const DrawingCase drawingCases[] = {
    {"TextOnly", "", false, false},
    {"RulesOfOneDirection", "0.5 w 50 600 m 560 600 l S 50 520 m 560 520 l S\n", false, false},
    {"VectorGridIsReadFromItsPaths", "1 w 80 460 400 140 re S 240 460 m 240 600 l S\n", false,
     false},
    {"VectorGridBesideARoundedMark",
     "1 w 80 460 400 140 re S 240 460 m 240 600 l S 0.05 0.25 0.5 rg 44 700 m 60 700 l "
     "62 700 64 702 64 704 c 64 720 l 64 722 62 724 60 724 c 44 724 l 42 724 40 722 40 720 c "
     "40 704 l 40 702 42 700 44 700 c h f 0 g\n",
     false, false},
    {"VectorGridTouchingTheTextIsMeasuredInItsDrawing",
     "1 w 80 460 400 140 re S 240 460 m 240 600 l S 80 574 m 480 574 l S\n", false, true},
    {"PictureOfATable", drawPicture, true, true},
};

INSTANTIATE_TEST_SUITE_P(TextLayerPage, TextLayerPageDrawing, ::testing::ValuesIn(drawingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The number of drawn lines is checked for undecided cases too, since the drawing is scanned
// either way; "decided" only says whether the paths give an answer as well.
struct InkCase {
    const char* name;
    // Paths drawn beside two words on a 300 × 200 point page.
    std::string paths;
    // Whether the ink read from the paths tells what the scan of the drawing finds.
    bool decided;
    // Lines of tables the scan of the drawing finds (tableRulings).
    std::size_t drawnLines;
};

class VectorInkScan : public ::testing::TestWithParam<InkCase> {};

// The ruling scan of a page's drawing, and the same scan told by the ink its
// paths paint: equal lines to a few pixels, or no answer.
TEST_P(VectorInkScan, FindsTheLinesOfTheDrawingOrLeavesThePageToBeDrawn) {
    // The page is scanned twice: once as a rendered image, and once from the ink of its paths with
    // the boxes of its words. Both are reduced to the lines that frame tables and then compared
    // one by one.
    const InkCase& c = GetParam();
    testing::PdfWriter writer;
    const int font = writer.addSimpleFont("Helvetica");
    writer.addPage(c.paths + "\nBT /F1 9 Tf 50 110 Td (Balance) Tj ET BT /F1 9 Tf 160 110 Td "
                             "(12.50) Tj ET\n",
                   "<< /Font << /F1 " + testing::PdfWriter::ref(font) + " >> >>", "[0 0 300 200]");
    const auto document = pdf::PdfDocument::openBytes(writer.build());
    const pdf::PdfPage page{&document, 0};
    const PipelineOptions options = defaultPipelineOptions();
    // The same scale serves the vector ink, so both scans work at the same pixel size.
    const double scale = ScanPreparation::pageRenderScale(page, options);
    const auto image = PageImages::renderPage(page, options);
    ASSERT_TRUE(image);
    // Only the lines that frame tables count; runs through the words'
    // glyphs that end nowhere are left out of both.
    const auto drawn = tableRulings(ImageRulings::detectImageRulings(*image, 10, 0, 0.04));
    EXPECT_EQ(drawn.size(), c.drawnLines);
    std::vector<BoundingBox> words;
    for (const auto& fragment : PDFTextLayerExtractor::extractTextLayer(page, 0).fragments)
        words.push_back(fragment.bbox());
    // The word boxes go into the scan of the ink, so the page must really hold the two words the
    // cases are laid out around.
    ASSERT_EQ(words.size(), 2u);
    const auto ink = PDFVectorInk::extractVectorInk(page, scale);
    std::optional<std::vector<RulingLine>> told;
    // An empty result at either step, reading the ink or scanning it, leaves the question
    // undecided.
    if (ink)
        told =
            PageImages::scannedPageInk(page, scale, {image->width(), image->height()}, *ink, words);
    if (told)
        told = tableRulings(*told);
    // Stops the test on a mismatch. When both sides agree that there is no answer, nothing is left
    // to compare.
    ASSERT_EQ(told.has_value(), c.decided);
    if (!told)
        return;
    ASSERT_EQ(told->size(), drawn.size());
    // The scans need not list their lines in the same order, so both are sorted by axis, position
    // and start before they are paired by index.
    const auto order = [](const RulingLine& a, const RulingLine& b) {
        return std::tie(a.axis, a.position, a.start) < std::tie(b.axis, b.position, b.start);
    };
    auto expected = drawn;
    std::sort(expected.begin(), expected.end(), order);
    std::sort(told->begin(), told->end(), order);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const bool upright = expected[i].axis == RulingLine::Axis::vertical;
        // Turns pixels into page fractions. A vertical line has its position along the width and
        // its ends along the height, a horizontal one the reverse. On an image 600 pixels wide, 3
        // pixels across are 0.005.
        const double across = 3.0 / (upright ? image->width() : image->height());
        const double along = 4.0 / (upright ? image->height() : image->width());
        EXPECT_EQ((*told)[i].axis, expected[i].axis) << i;
        EXPECT_NEAR((*told)[i].position, expected[i].position, across) << i;
        EXPECT_NEAR((*told)[i].start, expected[i].start, along) << i;
        EXPECT_NEAR((*told)[i].end, expected[i].end, along) << i;
    }
}

// A table frame of three columns around the words, its rules in `style`.
std::string framed(const std::string& style) {
    // The frame spans x 40 to 260 and y 80 to 140, with inner rules at 120 and 200: four sides and
    // two rules make the six lines most cases count from. The words at x 50 and 160 fall into the
    // first two columns. The style comes first, since it must be set before the paths are stroked,
    // and q and Q keep it from the text.
    return "q " + style + " 40 80 220 60 re S 120 80 m 120 140 l S 200 80 m 200 140 l S Q";
}

// Counts follow from the frame. A plain frame has 4 lines, and one more rule makes 5, as with gaps
// of 0.3 between the dashes; gaps of 4 leave 4. A clip at x 150 cuts off the rules at 200 and 260,
// and 2 lines remain. White paint from y 75 to 85 breaks the bottom rule at 80, so 5 of 6 are
// left. A rule at y 107 lies close under the words at 110: the drawing shows 7 lines, but the
// paths give no answer. Stroke widths up to 2 count as rules here, 3 does not.
const InkCase inkCases[] = {
    {"HairlineGrid", framed("0 w"), true, 6},
    {"ThickGrid", framed("2 w"), true, 6},
    {"TooThickToBeARule", framed("3 w"), true, 0},
    {"RoundCapsReachTheFrame", "0.5 w 40 80 220 60 re S q 2 w 1 J 240 81.5 m 240 138.5 l S Q", true,
     5},
    {"ButtCapsStopShort", "0.5 w 40 80 220 60 re S q 2 w 0 J 240 81.5 m 240 138.5 l S Q", true, 5},
    {"DashesWithWideGapsAreNoRule", "0.5 w 40 80 220 60 re S q [4 4] 0 d 40 95 m 260 95 l S Q",
     true, 4},
    {"DashesWithNarrowGapsAreOneRule", "0.5 w 40 80 220 60 re S q [6 0.3] 0 d 40 95 m 260 95 l S Q",
     true, 5},
    {"FilledBarsAsRules", "40 80 220 0.6 re 40 140 220 0.6 re 40 80 0.6 60 re 260 80 0.6 60.6 re f",
     true, 4},
    {"FrameFilledEvenOdd", "40 80 220 60 re 40.6 80.6 218.8 58.8 re f*", true, 4},
    {"GridClippedByARectangle", "q 0 0 150 200 re W n " + framed("1 w") + " Q", true, 2},
    {"GridHiddenUnderAClip", "q 0 0 20 20 re W n " + framed("1 w") + " Q", true, 0},
    {"LightRulesAreNoInk", framed("0.9 G 1 w"), true, 0},
    {"RulesJustLighterThanInk", framed("0.8 G 1 w"), true, 0},
    {"ColourNearTheThreshold", framed("0 0 0 0.2 K 1 w"), false, 0},
    {"WhitePaintOverARule", framed("1 w") + " 1 g 100 75 40 10 re f", true, 5},
    {"RuleUnderTheWords", framed("1 w") + " 0.5 w 40 107 m 260 107 l S", false, 7},
    // Curves long enough to hold a line are read from a drawing of their part
    // of the page; past a quarter of the page, the page is drawn whole.
    {"Curves", framed("1 w") + " 40 60 m 100 20 160 100 260 60 c S", false, 6},
    {"RoundedMarkBesideTheFrame",
     framed("1 w") + " 0.05 0.25 0.5 rg 14 150 m 30 150 l 32 150 34 152 34 154 c 34 170 l "
                     "34 172 32 174 30 174 c 14 174 l 12 174 10 172 10 170 c 10 154 l "
                     "10 152 12 150 14 150 c h f",
     true, 6},
    {"WordFillingACell", "0.5 w 40 80 220 60 re S 158 80 m 158 140 l S 184 80 m 184 140 l S", false,
     6},
    {"PatternColour", "/Pattern cs /P1 scn " + framed("1 w"), false, 6},
};

// The suite shares its prefix with the drawing cases above, which is allowed because the two
// belong to different test classes.
INSTANTIATE_TEST_SUITE_P(TextLayerPage, VectorInkScan, ::testing::ValuesIn(inkCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
