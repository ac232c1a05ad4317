#include "pipeline/PDFPageReading.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ConcurrencySupport.h"
#include "core/RuleSwitch.h"
#include "decisions/DefaultCascade.h"
#include "ingest/PdfWriter.h"
#include "ingest/QpdfFixtures.h"
#include "ocr/PageRenderer.h"
#include "pipeline/PipelineError.h"
#include "pipeline/TextLayerPage.h"
#include "platform/base/Error.h"
#include "platform/ocr/TextRecognizer.h"

namespace vx {
namespace {

using testing::PdfWriter;

// Page size in points of every generated page: small, so that rendering and
// recognition stay quick.
constexpr int pageWidth = 400;
constexpr int pageHeight = 300;

const std::vector<std::string> imageWords{"Groceries", "Pharmacy",  "Electricity",
                                          "Insurance", "Mortgage",  "Transfer",
                                          "Bakery",    "Newsagent", "Garage"};

// A grey picture with the words written on it, two to a line.
Image wordsPicture(const std::vector<std::string>& words, int width, int height) {
    testing::PageCanvas canvas(width, height);
    for (std::size_t k = 0; k < words.size(); k += 2) {
        std::string line;
        for (std::size_t j = k; j < std::min(k + 2, words.size()); ++j)
            line += (line.empty() ? "" : " ") + words[j];
        canvas.text(line, 20, 50 + 60 * static_cast<int>(k / 2), 30);
    }
    return canvas.image();
}

// Adds the picture as a deflated grey image object.
int addPicture(PdfWriter& writer, const Image& picture) {
    const cv::Mat grey = picture.grey();
    const std::string samples(reinterpret_cast<const char*>(grey.data),
                              static_cast<std::size_t>(grey.total()));
    return writer.addStream("/Type /XObject /Subtype /Image /Width " +
                                std::to_string(picture.width()) + " /Height " +
                                std::to_string(picture.height()) +
                                " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                            testing::deflated(samples));
}

std::string textOperators(const std::string& text, int x, int y, int size = 12) {
    return "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(x) + " " + std::to_string(y) +
           " Td (" + text + ") Tj ET\n";
}

// A font whose codes all stand for private-use characters: text that shows
// but reads as garbage.
int addGarbageFont(PdfWriter& writer) {
    const int map = writer.addStream(
        "", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Garbage def /CMapType 2 def\n"
            "1 begincodespacerange <00> <FF> endcodespacerange\n"
            "1 beginbfrange <20> <7E> <E020> endbfrange\n"
            "endcmap CMapName currentdict /CMap defineresource pop end end");
    return writer.addSimpleFont("Helvetica", 500,
                                "/Encoding /WinAnsiEncoding /ToUnicode " + PdfWriter::ref(map));
}

struct PageKind {
    const char* name;
    std::string routeStart;
    std::string verdictStart;
    // Whether the page was checked against OCR, and whether the check passed.
    bool checked;
    bool passed;
    TextSource source;
};

// The five kinds of page, in document order.
const PageKind pageKinds[] = {
    {"GoodTextLayer", "textLayer", "trustworthy", false, false, TextSource::textLayer},
    {"ImageOnly", "ocr", "needsOCR(reason: \"no or almost no text layer\")", false, false,
     TextSource::ocr},
    {"GarbageTextLayer", "ocr (text layer rejected: needsOCR(reason: \"garbled characters ",
     "needsOCR(reason: \"garbled characters ", false, false, TextSource::ocr},
    {"UncertainPassesTheScanCheck", "textLayer", "uncertain", true, true, TextSource::textLayer},
    {"UncertainFailsTheScanCheck", "ocr (text layer rejected: needsOCR(reason: \"OCR agreement ",
     "uncertain", true, false, TextSource::ocr},
};

std::string fivePageDocument() {
    PdfWriter writer;
    const int font = writer.addSimpleFont("Helvetica");
    const int garbage = addGarbageFont(writer);
    const std::string fonts = "/Font << /F1 " + PdfWriter::ref(font) + " >>";
    const std::string media =
        "[0 0 " + std::to_string(pageWidth) + " " + std::to_string(pageHeight) + "]";
    const auto withPicture = [&](int picture, const std::string& more = "") {
        return "<< " + fonts + " /XObject << /Im1 " + PdfWriter::ref(picture) + " >> " + more +
               " >>";
    };
    // The picture fills the page and has more samples than the page has
    // points, so the page counts as an image.
    const Image full = wordsPicture(imageWords, 600, 450);
    const int fullPicture = addPicture(writer, full);
    const std::string drawFull = "q " + std::to_string(pageWidth) + " 0 0 " +
                                 std::to_string(pageHeight) + " 0 0 cm /Im1 Do Q\n";

    std::string good;
    const char* rows[][3] = {{"01/03/2026", "Groceries", "12.50"},
                             {"02/03/2026", "Rent", "800.00"},
                             {"05/03/2026", "Salary", "2,400.00"},
                             {"09/03/2026", "Fuel", "61.20"}};
    good += textOperators("Statement of account for March 2026", 30, 260);
    for (int row = 0; row < 4; ++row) {
        const int y = 200 - 24 * row;
        good += textOperators(rows[row][0], 30, y) + textOperators(rows[row][1], 140, y) +
                textOperators(rows[row][2], 300, y);
    }
    writer.addPage(good, "<< " + fonts + " >>", media);

    writer.addPage(drawFull, withPicture(fullPicture), media);

    writer.addPage(drawFull + "BT /F2 12 Tf 30 20 Td (Statement of account for March) Tj ET\n",
                   withPicture(fullPicture, "/Font << /F1 " + PdfWriter::ref(font) + " /F2 " +
                                                PdfWriter::ref(garbage) + " >>"),
                   media);

    // A picture over the top of the page and a short text line below it: the
    // text layer is too short for a page this much image to be trusted unseen.
    const std::vector<std::string> lineWords{"Opening", "balance", "carried", "forward"};
    const Image top = wordsPicture(lineWords, 600, 345);
    const int topPicture = addPicture(writer, top);
    const std::string drawTop = "q " + std::to_string(pageWidth) + " 0 0 230 0 70 cm /Im1 Do Q\n";
    writer.addPage(drawTop + textOperators("Opening balance carried forward", 30, 30, 14),
                   withPicture(topPicture), media);
    const Image other = wordsPicture(imageWords, 600, 345);
    const int otherPicture = addPicture(writer, other);
    writer.addPage(drawTop + textOperators("Opening balance carried forward", 30, 30, 14),
                   withPicture(otherPicture), media);
    return writer.build();
}

PipelineOptions quickPageOptions() {
    PipelineOptions options = defaultPipelineOptions();
    // Rendering at two pixels a point and one recognition per preparation
    // keep the test quick; the pictures' text is large enough for that.
    options.renderScale = 2;
    options.minimumTextHeightFraction.reset();
    options.detectOrientation = false;
    options.recoverEmptyCells = false;
    options.useVisionRegions = false;
    return options;
}

ExtractionPipeline pagePipeline(PipelineOptions options) {
    return makeExtractionPipeline(std::move(options), makeDefaultCascade(), GridBuilder{});
}

std::shared_ptr<const pdf::PdfDocument> opened(const std::string& bytes) {
    return std::make_shared<const pdf::PdfDocument>(pdf::PdfDocument::openBytes(bytes));
}

bool holdsWord(const Page& page, const std::string& word) {
    return std::any_of(page.fragments.begin(), page.fragments.end(),
                       [&word](const TextFragment& fragment) {
                           return fragment.text.find(word) != std::string::npos;
                       });
}

void expectPage(const PageKind& kind, int index, const Page& page, const PageReport& report) {
    SCOPED_TRACE(kind.name);
    EXPECT_EQ(report.page, index);
    EXPECT_EQ(page.index, index);
    EXPECT_EQ(report.route.rfind(kind.routeStart, 0), 0u) << report.route;
    EXPECT_EQ(report.textLayerVerdict.rfind(kind.verdictStart, 0), 0u) << report.textLayerVerdict;
    EXPECT_EQ(page.textSource, kind.source);
    EXPECT_EQ(report.agreementWithOCR.has_value(), kind.checked);
    if (kind.checked && report.agreementWithOCR) {
        if (kind.passed)
            EXPECT_GE(*report.agreementWithOCR, 0.6);
        else
            EXPECT_LT(*report.agreementWithOCR, 0.6);
    }
    if (kind.source == TextSource::ocr) {
        // The words come from the picture, whatever the text layer said.
        const auto found =
            std::count_if(imageWords.begin(), imageWords.end(),
                          [&page](const auto& word) { return holdsWord(page, word); });
        EXPECT_GE(found, 6);
        // Only a page without any text gets the plain OCR route.
        EXPECT_EQ(report.route == "ocr" || report.route.rfind("ocr [", 0) == 0,
                  std::string(kind.name) == "ImageOnly")
            << report.route;
    }
}

// One reading of a document holding one page of each kind, in the table's order.
TEST(PDFPageReading, EachPageTakesItsRouteAndReportsIt) {
    std::vector<std::pair<int, int>> progress;
    std::vector<PipelineTrace> traces;
    PipelineOptions options = quickPageOptions();
    options.progress = [&progress](int done, int total) { progress.emplace_back(done, total); };
    options.trace = [&traces](const PipelineTrace& trace) {
        if (trace.stage == "route")
            traces.push_back(trace);
    };
    const auto result =
        extractPDF(pagePipeline(options), opened(fivePageDocument()), "five.pdf", {});

    constexpr int count = static_cast<int>(std::size(pageKinds));
    ASSERT_EQ(result.pages.size(), static_cast<std::size_t>(count));
    ASSERT_EQ(result.document.pages.size(), static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        const auto k = static_cast<std::size_t>(index);
        expectPage(pageKinds[k], index, result.document.pages[k], result.pages[k]);
    }
    EXPECT_EQ(progress,
              (std::vector<std::pair<int, int>>{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));

    // Text-layer pages trace their route from the page building, OCR pages here.
    ASSERT_EQ(traces.size(), 5u);
    EXPECT_EQ(traces[0].info.at("final"), "trustworthy");
    EXPECT_EQ(traces[3].info.at("final"), "trustworthy");
    EXPECT_EQ(traces[1].info.at("final").rfind("needsOCR(reason: \"no or almost", 0), 0u);
    // The failed check's verdict names the agreement as a whole percentage.
    const auto& failed = traces[4];
    EXPECT_EQ(failed.info.at("verdict"), "uncertain");
    ASSERT_TRUE(result.pages[4].agreementWithOCR.has_value());
    const int percent = static_cast<int>(std::trunc(*result.pages[4].agreementWithOCR * 100));
    EXPECT_EQ(failed.info.at("final"),
              "needsOCR(reason: \"OCR agreement " + std::to_string(percent) + "%\")");
    EXPECT_EQ(failed.info.at("upscale"), "1.0");
    EXPECT_TRUE(failed.image.has_value());
}

// With the minimum text height on, as by default, a page read by OCR is read
// by the recogniser once: the readings with and without the height come from
// one reading, and a page whose scan check rejected its text layer is not
// drawn and read again for the OCR route.
TEST(PDFPageReading, EveryPageReadByOCRIsRecognisedOnce) {
    PipelineOptions options = quickPageOptions();
    options.minimumTextHeightFraction = defaultPipelineOptions().minimumTextHeightFraction;
    ASSERT_TRUE(options.minimumTextHeightFraction.has_value());
    // Rectification measures a page without text by reading it as well.
    options.rectifyImages = false;
    // Pages in turn, each tracing its route when it ends.
    std::vector<std::int64_t> readingsAtTraces;
    options.trace = [&readingsAtTraces](const PipelineTrace& trace) {
        if (trace.stage == "route")
            readingsAtTraces.push_back(recognitionCount());
    };
    const auto start = recognitionCount();
    const auto result =
        extractPDF(pagePipeline(options), opened(fivePageDocument()), "five.pdf", {});
    ASSERT_EQ(readingsAtTraces.size(), std::size(pageKinds));
    for (std::size_t k = 0; k < std::size(pageKinds); ++k) {
        SCOPED_TRACE(pageKinds[k].name);
        expectPage(pageKinds[k], static_cast<int>(k), result.document.pages[k], result.pages[k]);
        const auto readings = readingsAtTraces[k] - (k == 0 ? start : readingsAtTraces[k - 1]);
        // The text-layer pages without a check are not recognised at all.
        EXPECT_EQ(readings, k == 0 ? 0 : 1);
    }
}

// A statement page beside a picture of a few pixels set far larger than the
// page: drawing the page for its tables leaves the picture out rather than have
// poppler complain on the standard error, and the report says so.
TEST(PDFPageReading, APictureTooLargeToDrawIsLeftOutAndReported) {
    PdfWriter writer;
    const int font = writer.addSimpleFont("Helvetica");
    const int picture = writer.addStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 "
                                         "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                         "\x10\x80\xff\x40");
    std::string content = textOperators("Statement of account for March 2026", 30, 260);
    for (int row = 0; row < 4; ++row)
        content += textOperators("0" + std::to_string(row + 1) + "/03/2026", 30, 200 - 24 * row) +
                   textOperators("Card payment", 140, 200 - 24 * row) +
                   textOperators(std::to_string(10 + row) + ".00", 300, 200 - 24 * row);
    writer.addPage(content + "q 400000 0 0 400000 0 0 cm /Im1 Do Q\n",
                   "<< /Font << /F1 " + PdfWriter::ref(font) + " >> /XObject << /Im1 " +
                       PdfWriter::ref(picture) + " >> >>",
                   "[0 0 " + std::to_string(pageWidth) + " " + std::to_string(pageHeight) + "]");
    PipelineOptions options = quickPageOptions();
    options.useVisionRegions = true;

    ::testing::internal::CaptureStderr();
    const auto result = extractPDF(pagePipeline(options), opened(writer.build()), "far.pdf", {});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(result.pages.size(), 1u);
    EXPECT_EQ(result.pages[0].route, "textLayer [an image too large to draw was left out]");
    EXPECT_TRUE(holdsWord(result.document.pages[0], "Card"));
}

// Pages drawn for recognition hold their estimate of the page memory while
// they are read, and give it back when they are done: read in turn, no more
// than the page being read is held, twice for a page checked against one
// drawing and read from another, which still goes in under a budget of a
// single page. Read at once under a budget of one or two pages, the document
// is read, and its pages are those read without the bound.
TEST(PDFPageReading, PagesDrawnForRecognitionStayWithinTheMemoryBudget) {
    PipelineOptions options = quickPageOptions();
    const auto estimate =
        PageMemoryBudget::pageEstimate(static_cast<int>(options.renderScale * pageWidth),
                                       static_cast<int>(options.renderScale * pageHeight));
    const std::string bytes = fivePageDocument();
    const auto unbounded = extractPDF(pagePipeline(options), opened(bytes), "five.pdf", {});
    const auto expectUnbounded = [&unbounded](const ExtractionResult& read) {
        ASSERT_EQ(read.document.pages.size(), unbounded.document.pages.size());
        for (std::size_t k = 0; k < read.document.pages.size(); ++k) {
            EXPECT_EQ(read.document.pages[k].fragments, unbounded.document.pages[k].fragments) << k;
            EXPECT_EQ(read.pages[k].route, unbounded.pages[k].route) << k;
        }
    };
    for (const std::int64_t pages : {2, 1}) {
        SCOPED_TRACE(pages);
        ExtractionPipeline atOnce = pagePipeline(options);
        atOnce.pageMemory = std::make_shared<PageMemoryBudget>(pages * estimate);
        expectUnbounded(extractPDF(atOnce, opened(bytes), "five.pdf", {}));
        EXPECT_GE(atOnce.pageMemory->peakPages(), 1);
    }
    // With a minimum text height, the page that fails its check is drawn
    // again for its reading while the check's drawing is still held.
    PipelineOptions traced = options;
    traced.minimumTextHeightFraction = defaultPipelineOptions().minimumTextHeightFraction;
    traced.trace = [](const PipelineTrace&) {};
    const auto unboundedInTurn = extractPDF(pagePipeline(traced), opened(bytes), "five.pdf", {});
    ExtractionPipeline inTurn = pagePipeline(traced);
    inTurn.pageMemory = std::make_shared<PageMemoryBudget>(estimate);
    const auto boundedInTurn = extractPDF(inTurn, opened(bytes), "five.pdf", {});
    ASSERT_EQ(boundedInTurn.document.pages.size(), unboundedInTurn.document.pages.size());
    for (std::size_t k = 0; k < boundedInTurn.document.pages.size(); ++k)
        EXPECT_EQ(boundedInTurn.document.pages[k].fragments,
                  unboundedInTurn.document.pages[k].fragments)
            << k;
    // One page at a time, held twice at once.
    EXPECT_EQ(inTurn.pageMemory->peakPages(), 1);
    EXPECT_EQ(inTurn.pageMemory->peakBytes(), 2 * estimate);
}

struct RouteCase {
    const char* name;
    TextLayerQuality::Verdict verdict;
    double coverage;
    bool fastMode;
    bool vision;
    bool ruleOn; // fast-reading-skips-scan-check
    PageRouteChoice expected;
};

class RouteChoice : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteChoice, FollowsVerdictCoverageAndFastMode) {
    const RouteCase& c = GetParam();
    PipelineOptions options = defaultPipelineOptions();
    options.fastMode = c.fastMode;
    options.useVisionRegions = c.vision;
    options.useVisionTables = c.vision;
    RuleSet off;
    if (!c.ruleOn)
        off.insert(Rule::fastReadingSkipsScanCheck);
    const auto choice = RuleSwitch::withRulesOff(
        off, [&] { return choosePageRoute(c.verdict, c.coverage, options); });
    EXPECT_EQ(choice, c.expected);
}

const TextLayerQuality::Verdict trustworthy = TextLayerQuality::Trustworthy{};

const RouteCase routeCases[] = {
    {"NoTextLayerGoesToOCR", TextLayerQuality::NeedsOCR{"no or almost no text layer"}, 0.9, false,
     true, true, PageRouteChoice::ocr},
    {"UncertainIsCheckedEvenWhenFast", TextLayerQuality::Uncertain{}, 0.0, true, false, true,
     PageRouteChoice::scanCheck},
    {"LittleImageKeepsTheTextLayer", trustworthy, 0.3, false, true, true,
     PageRouteChoice::textLayer},
    {"CoverageAtTheLimitIsChecked", trustworthy, 0.5, false, true, true,
     PageRouteChoice::scanCheck},
    {"FastModeSkipsTheCheck", trustworthy, 0.7, true, true, true, PageRouteChoice::textLayer},
    {"FastModeChecksWithTheRuleOff", trustworthy, 0.7, true, true, false,
     PageRouteChoice::scanCheck},
    {"NoRecognitionSkipsTheCheck", trustworthy, 0.7, false, false, true,
     PageRouteChoice::textLayer},
    {"NoRecognitionChecksWithTheRuleOff", trustworthy, 0.7, false, false, false,
     PageRouteChoice::scanCheck},
};

INSTANTIATE_TEST_SUITE_P(PDFPageReading, RouteChoice, ::testing::ValuesIn(routeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A document of text pages whose reading is stopped after its first page. The
// line of text sits in a ruled box, a table whose recognition reads the text.
std::string textPages(int count) {
    PdfWriter writer;
    const int font = writer.addSimpleFont("Helvetica");
    for (int page = 0; page < count; ++page)
        writer.addPage(textOperators("Statement of account page " + std::to_string(page + 1) +
                                         " for March 2026 closing balance",
                                     30, 250) +
                           "2 w 20 238 360 32 re S\n",
                       "<< /Font << /F1 " + PdfWriter::ref(font) + " >> >>",
                       "[0 0 " + std::to_string(pageWidth) + " " + std::to_string(pageHeight) +
                           "]");
    return writer.build();
}

// A scan carrying the words a recogniser read, drawn invisibly over its
// picture: the words agree with the picture, so the layer is read, as
// recognised text, with an amount the recogniser broke at its point whole
// again. The same words printed over the same picture (too small for the scan
// check to read them through the picture's) stay the page's own text.
TEST(PDFPageReading, ARecognisedTextLayerIsReadAsRecognisedText) {
    const auto page = [](const std::string& mode, int size) {
        PdfWriter writer;
        const int font = writer.addSimpleFont("Helvetica");
        const int picture = addPicture(writer, wordsPicture(imageWords, 600, 450));
        const auto shown = [&](const std::string& text, double x, double y) {
            return "BT " + mode + " Tr /F1 " + std::to_string(size) + " Tf " + std::to_string(x) +
                   " " + std::to_string(y) + " Td (" + text + ") Tj ET\n";
        };
        std::string content = "q " + std::to_string(pageWidth) + " 0 0 " +
                              std::to_string(pageHeight) + " 0 0 cm /Im1 Do Q\n";
        for (std::size_t k = 0; k < imageWords.size(); ++k)
            content += shown(imageWords[k], 14 + 150 * static_cast<double>(k % 2),
                             260 - 40 * static_cast<double>(k / 2));
        // "702" (500 units a glyph) and ".10" a sixth of an em after it.
        content += shown("702", 300, 20) + shown(".10", 300 + 1.5 * size + size / 6.0, 20);
        writer.addPage(content,
                       "<< /Font << /F1 " + PdfWriter::ref(font) + " >> /XObject << /Im1 " +
                           PdfWriter::ref(picture) + " >> >>",
                       "[0 0 " + std::to_string(pageWidth) + " " + std::to_string(pageHeight) +
                           "]");
        return extractPDF(pagePipeline(quickPageOptions()), opened(writer.build()), "scan.pdf", {});
    };
    const auto recognised = page("3", 12);
    ASSERT_EQ(recognised.document.pages.size(), 1u);
    EXPECT_EQ(recognised.pages[0].route, recognisedTextLayerRoute);
    const Page& scan = recognised.document.pages[0];
    EXPECT_EQ(scan.textSource, TextSource::ocr);
    EXPECT_TRUE(holdsWord(scan, "702.10"));
    EXPECT_TRUE(holdsWord(scan, "Groceries"));
    for (const auto& fragment : scan.fragments)
        EXPECT_EQ(fragment.provenance.source, TextSource::ocr) << fragment.text;

    const auto printed = page("0", 2);
    EXPECT_EQ(printed.pages[0].route, "textLayer");
    EXPECT_EQ(printed.document.pages[0].textSource, TextSource::textLayer);
    EXPECT_TRUE(holdsWord(printed.document.pages[0], "Groceries"));
    EXPECT_FALSE(holdsWord(printed.document.pages[0], "702.10"));
}

TEST(PDFPageReading, CancelledMidDocumentStopsAtTheNextPageAndLeavesNothingBehind) {
    auto shared = std::make_shared<SharedWork>();
    shared->registerReading("default");
    std::stop_source source;
    std::vector<std::pair<int, int>> progress;
    PipelineOptions options = quickPageOptions();
    options.progress = [&](int done, int total) {
        progress.emplace_back(done, total);
        if (done > 0)
            source.request_stop();
    };
    auto pipeline = pagePipeline(options);
    pipeline.shared = shared;
    pipeline.readingID = "default";
    EXPECT_THROW(extractPDF(pipeline, opened(textPages(3)), "three.pdf", source.get_token()),
                 Cancelled);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}}));
    // The finished page's shared entries are gone, and nobody waits in vain
    // for the default tables of the pages never read.
    EXPECT_FALSE(shared->hasSharedWork(0));
    for (int page = 0; page < 3; ++page) {
        const auto tables = shared->awaitDefaultTables(page, {});
        EXPECT_TRUE(tables.pre.empty() && tables.post.empty()) << page;
    }
}

// Pages read at once, each from its own copy of the document, give what the
// same pages read one after another give, and report their progress in order.
TEST(PDFPageReading, PagesReadAtOnceGiveThePagesReadInTurn) {
    const std::string bytes = textPages(6);
    PipelineOptions options = quickPageOptions();
    options.useVisionRegions = true;
    std::vector<std::pair<int, int>> progress;
    options.progress = [&progress](int done, int total) { progress.emplace_back(done, total); };
    const auto atOnce = extractPDF(pagePipeline(options), opened(bytes), "six.pdf", {});
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{
                            {0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}}));

    // A trace callback has the pages read one after another.
    options.trace = [](const PipelineTrace&) {};
    const auto inTurn = extractPDF(pagePipeline(options), opened(bytes), "six.pdf", {});
    ASSERT_EQ(atOnce.document.pages.size(), 6u);
    ASSERT_EQ(inTurn.document.pages.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        const Page& page = atOnce.document.pages[k];
        EXPECT_EQ(page.index, static_cast<int>(k));
        EXPECT_EQ(page.fragments, inTurn.document.pages[k].fragments);
        ASSERT_EQ(page.tables.size(), inTurn.document.pages[k].tables.size());
        for (std::size_t t = 0; t < page.tables.size(); ++t)
            EXPECT_EQ(page.tables[t].textGrid(), inTurn.document.pages[k].tables[t].textGrid());
        EXPECT_EQ(atOnce.pages[k].route, inTurn.pages[k].route);
    }
}

// Text pages with the given words, one line each.
PdfWriter wordPages(const std::vector<std::string>& lines) {
    PdfWriter writer;
    const int font = writer.addSimpleFont("Helvetica");
    for (const auto& line : lines)
        writer.addPage(
            textOperators(line, 30, 250), "<< /Font << /F1 " + PdfWriter::ref(font) + " >> >>",
            "[0 0 " + std::to_string(pageWidth) + " " + std::to_string(pageHeight) + "]");
    return writer;
}

// Whether the page's text holds the word, however its fragments part it: the
// pages' font declares every letter equally wide, so the drawn letters leave
// gaps that may part a word.
bool pageHolds(const Page& page, const std::string& word) {
    std::string text;
    for (const TextFragment& fragment : page.fragments)
        text += fragment.text;
    return text.find(word) != std::string::npos;
}

// The page count and every page come from one reader of the file: a page tree
// the object layer cannot walk (it loops back to itself) still gives every
// page, and a page the file counts but cannot hand out is kept as an
// unreadable page, never dropped.
TEST(PDFPageReading, PagesComeFromTheReaderThatCountsThem) {
    PdfWriter looped = wordPages({"Opening balance Alpha", "Closing balance Omega"});
    looped.addKid(0);
    const auto loop =
        extractPDF(pagePipeline(quickPageOptions()), opened(looped.build()), "loop.pdf", {});
    ASSERT_EQ(loop.document.pages.size(), 2u);
    EXPECT_TRUE(pageHolds(loop.document.pages[0], "Alpha"));
    EXPECT_TRUE(pageHolds(loop.document.pages[1], "Omega"));

    // The page tree counts three pages and holds two.
    std::string counted = wordPages({"Opening balance Alpha", "Closing balance Omega"}).build();
    const auto count = counted.find("/Count 2");
    ASSERT_NE(count, std::string::npos);
    counted.replace(count, 8, "/Count 3");
    std::vector<std::pair<int, int>> progress;
    PipelineOptions options = quickPageOptions();
    options.progress = [&progress](int done, int total) { progress.emplace_back(done, total); };
    const auto short_ = extractPDF(pagePipeline(options), opened(counted), "short.pdf", {});
    ASSERT_EQ(short_.document.pages.size(), 3u);
    ASSERT_EQ(short_.pages.size(), 3u);
    EXPECT_TRUE(pageHolds(short_.document.pages[1], "Omega"));
    const Page& lost = short_.document.pages[2];
    EXPECT_EQ(lost.index, 2);
    EXPECT_TRUE(lost.fragments.empty());
    EXPECT_EQ(lost.unreadableRegions, (std::vector<BoundingBox>{{0, 0, 1, 1}}));
    EXPECT_EQ(short_.pages[2].page, 2);
    EXPECT_EQ(short_.pages[2].route, unreadablePageRoute);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

TEST(PDFPageReading, ADocumentWithoutPagesIsUnreadable) {
    PdfWriter writer;
    try {
        extractPDF(pagePipeline(quickPageOptions()), opened(writer.build()), "none.pdf", {});
        ADD_FAILURE() << "read";
    } catch (const PipelineError& error) {
        EXPECT_EQ(error.which(), PipelineError::Case::unreadable);
        EXPECT_EQ(error.fileName(), "none.pdf");
    }
}

// The recognition of a page's table regions runs on a thread of its own for
// every reading of the document; the reading that started it may be stopped
// and gone before it ends, while another reading still waits for it.
TEST(PDFPageReading, SharedRegionWorkOutlivesTheCancelledReadingThatStartedIt) {
    // Each reading reports as it starts to wait for keyed work.
    testing::Signal waits;
    auto shared = std::make_shared<SharedWork>();
    shared->registerReadings({"default", "other"});
    PipelineOptions options = quickPageOptions();
    options.useVisionRegions = true;
    // The first reading is held at its first page's report until it has been
    // cancelled, so that it cannot end before.
    const auto held = std::make_shared<testing::Gate>();
    options.progress = [held](int done, int) {
        if (done > 0)
            held->pass();
    };
    auto pipeline = pagePipeline(options);
    pipeline.shared = shared;
    pipeline.readingID = "default";
    shared->onWaiting([&] { waits.notify(); });

    const auto released = std::make_shared<testing::Signal>();
    auto document = testing::watchedShare(opened(textPages(2)), released);
    const std::weak_ptr<const pdf::PdfDocument> watched = document;
    testing::Reading<bool> first(
        [pipeline, document = std::move(document)](std::stop_token stop) mutable {
            try {
                extractPDF(pipeline, std::move(document), "two.pdf", stop);
            } catch (const Cancelled&) {
                return true;
            }
            return false;
        });
    // The pages are read at once: wait for the first page's recognition itself.
    ASSERT_TRUE(waits.holds([&] { return shared->hasSharedWork(0); }));
    // Another reading joins the running recognition before the first one stops
    // (it reports as it waits, or once it has the result should the work have
    // ended before it asked).
    testing::Reading<std::optional<OCRPageResult>> second([shared, &waits](std::stop_token stop) {
        auto recognised = shared->value<std::optional<OCRPageResult>>(
            SharedWorkKeys::regions(0),
            [](std::stop_token) -> std::optional<OCRPageResult> { return std::nullopt; }, stop);
        waits.notify();
        return recognised;
    });
    ASSERT_TRUE(waits.holds([&] { return shared->currentCounts().hits == 1; }));
    first.cancel();
    held->open();
    EXPECT_TRUE(first.get());

    // The work's own result reaches the second reading, not its fallback.
    const auto recognised = second.get();
    ASSERT_TRUE(recognised.has_value());
    EXPECT_GT(recognised->aspectRatio, 0);
    // The work let go of its share when it ended (the other page's work too).
    ASSERT_TRUE(released->reached(1));
    EXPECT_TRUE(watched.expired());
}

} // namespace
} // namespace vx
