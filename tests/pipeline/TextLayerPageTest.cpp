#include "pipeline/TextLayerPage.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "decisions/DefaultCascade.h"
#include "ingest/PdfWriter.h"
#include "ocr/PageRenderer.h"

namespace vx {
namespace {

// A statement page whose text layer holds five dated transactions.
std::string statementPdf(const std::string& extra = "") {
    testing::PdfWriter writer;
    const int font = writer.addSimpleFont("Helvetica");
    const char* rows[][3] = {{"01/03/2026", "Groceries", "12.50"},
                             {"02/03/2026", "Rent", "800.00"},
                             {"05/03/2026", "Salary", "2,400.00"},
                             {"09/03/2026", "Fuel", "61.20"},
                             {"12/03/2026", "Pharmacy", "9.99"}};
    std::string content = "BT /F1 10 Tf 60 740 Td (Statement of account for March) Tj ET\n";
    for (int row = 0; row < 5; ++row) {
        const std::string y = std::to_string(600 - 20 * row);
        content += "BT /F1 10 Tf 60 " + y + " Td (" + rows[row][0] + ") Tj ET\n";
        content += "BT /F1 10 Tf 200 " + y + " Td (" + rows[row][1] + ") Tj ET\n";
        content += "BT /F1 10 Tf 450 " + y + " Td (" + rows[row][2] + ") Tj ET\n";
    }
    writer.addPage(content, "<< /Font << /F1 " + testing::PdfWriter::ref(font) + " >> >>",
                   "[0 0 612 792]", extra);
    return writer.build();
}

ExtractionPipeline textLayerPipeline(PipelineOptions options) {
    options.useVisionRegions = false;
    return makeExtractionPipeline(std::move(options), makeDefaultCascade(), GridBuilder{});
}

TextLayerQuality goodQuality() {
    return TextLayerQuality::measureTextLayer("Statement of account for March 01/03/2026", 0);
}

TEST(TextLayerPage, LeavesItsGridToAssemblyWhilePageFurnitureIsDetected) {
    const auto document =
        std::make_shared<const pdf::PdfDocument>(pdf::PdfDocument::openBytes(statementPdf()));
    const auto pipeline = textLayerPipeline(defaultPipelineOptions());
    TextLayerPageInputs inputs;
    const auto [page, report] = buildTextLayerPage(pipeline, {document, 0}, 0, goodQuality(), 0.0,
                                                   std::nullopt, std::nullopt, true, inputs, {});
    EXPECT_EQ(page.textSource, TextSource::textLayer);
    EXPECT_FALSE(page.fragments.empty());
    EXPECT_TRUE(page.tables.empty());
    ASSERT_TRUE(inputs.deferredGrids.contains(0));
    EXPECT_EQ(inputs.deferredGrids.at(0).upright.size(), page.fragments.size());
    EXPECT_TRUE(inputs.rulingsByPage.contains(0));
    EXPECT_NEAR(inputs.aspectRatios.at(0), 792.0 / 612.0, 1e-9);
    EXPECT_EQ(report.route, "textLayer");
    EXPECT_EQ(report.textLayerVerdict, "trustworthy");
    EXPECT_EQ(report.gridBuilderTables, 0);
    EXPECT_EQ(report.chosen, "grid");
    EXPECT_FALSE(report.skewDegrees.has_value());
}

TEST(TextLayerPage, BuildsTablesAtOnceWithoutFurnitureAndTracesTheRoute) {
    const auto document = std::make_shared<const pdf::PdfDocument>(
        pdf::PdfDocument::openBytes(statementPdf("/Rotate 90")));
    std::vector<PipelineTrace> traces;
    PipelineOptions options = defaultPipelineOptions();
    options.detectPageFurniture = false;
    options.trace = [&traces](const PipelineTrace& trace) { traces.push_back(trace); };
    const auto pipeline = textLayerPipeline(options);
    TextLayerPageInputs inputs;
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
    EXPECT_GT(box.height, box.width);
    ASSERT_FALSE(traces.empty());
    const auto& route = traces.back();
    EXPECT_EQ(route.stage, "route");
    EXPECT_EQ(route.page, 2);
    EXPECT_EQ(route.info.at("final"), "trustworthy");
    EXPECT_NE(route.info.at("turns"), "0");
    EXPECT_FALSE(inputs.rulingsByPage.contains(2));
    EXPECT_NEAR(inputs.aspectRatios.at(2), 792.0 / 612.0, 1e-9);
}

TEST(TextLayerPage, ReadingsOfOneDocumentRecogniseTheTableRegionsOnce) {
    const std::string bytes = statementPdf();
    auto shared = std::make_shared<SharedWork>();
    shared->registerReadings({"default", "other"});
    std::vector<TextLayerPageInputs> inputs(2);
    for (int reading = 0; reading < 2; ++reading) {
        // Each reading opens its own copy of the document, as concurrent readings do.
        const auto document =
            std::make_shared<const pdf::PdfDocument>(pdf::PdfDocument::openBytes(bytes));
        PipelineOptions options = defaultPipelineOptions();
        options.isAlternativeReading = reading == 1;
        auto pipeline =
            makeExtractionPipeline(std::move(options), makeDefaultCascade(), GridBuilder{});
        pipeline.shared = shared;
        pipeline.readingID = reading == 0 ? "default" : "other";
        buildTextLayerPage(pipeline, {document, 0}, 0, goodQuality(), 0.0, std::nullopt,
                           std::nullopt, true, inputs[static_cast<std::size_t>(reading)], {});
    }
    EXPECT_EQ(shared->currentCounts(), (SharedWork::Counts{1, 1}));
    EXPECT_EQ(inputs[0].deferredGrids.at(0).regions, inputs[1].deferredGrids.at(0).regions);
}

// A grey picture of a ruled table: three rows of two cells, its rules drawn
// across `box` (page fractions of the picture).
std::string ruledTablePicture(testing::PdfWriter& writer, int width, int height,
                              const BoundingBox& box) {
    testing::PageCanvas canvas(width, height);
    cv::Mat pixels = canvas.image().grey();
    const auto x = [&](double fraction) { return static_cast<int>(fraction * width); };
    const auto y = [&](double fraction) { return static_cast<int>(fraction * height); };
    for (int row = 0; row <= 3; ++row) {
        const double at = box.y + box.height * row / 3;
        cv::line(pixels, {x(box.x), y(at)}, {x(box.maxX()), y(at)}, cv::Scalar(0), 2);
    }
    for (int column = 0; column <= 2; ++column) {
        const double at = box.x + box.width * column / 2;
        cv::line(pixels, {x(at), y(box.y)}, {x(at), y(box.maxY())}, cv::Scalar(0), 2);
    }
    const std::string samples(reinterpret_cast<const char*>(pixels.data), pixels.total());
    const int picture = writer.addStream(
        "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
            std::to_string(height) + " /ColorSpace /DeviceGray /BitsPerComponent 8",
        samples);
    return "/XObject << /Im1 " + testing::PdfWriter::ref(picture) + " >>";
}

struct DrawingCase {
    const char* name;
    // Content drawn under the statement's text, and whether it holds a picture.
    std::string content;
    bool picture;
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
    if (c.picture)
        resources += " " + ruledTablePicture(writer, 600, 300, {0.05, 0.1, 0.9, 0.8});
    std::string content = c.content;
    const char* rows[][2] = {
        {"01/03/2026", "12.50"}, {"02/03/2026", "800.00"}, {"05/03/2026", "9.99"}};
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
    EXPECT_EQ(document->drawnPages() > 0, c.drawn);
    if (!c.picture)
        return;
    // The picture's rules frame the recognised table, found in the pixels.
    const auto& regions = inputs.deferredGrids.at(0).regions;
    const bool framed = std::any_of(regions.begin(), regions.end(), [](const auto& region) {
        const auto& box = region.table.bbox;
        return box && std::abs(box->x - 0.05 * 500 / 612 - 56.0 / 612) < 0.01 &&
               std::abs(box->width - 0.9 * 500 / 612) < 0.01 && region.cells.size() == 6;
    });
    EXPECT_TRUE(framed) << regions.size();
}

// The picture is drawn 500 × 250 points at (56, 470): over the statement's rows.
const std::string drawPicture = "q 500 0 0 250 56 470 cm /Im1 Do Q\n";

const DrawingCase drawingCases[] = {
    {"TextOnly", "", false, false},
    {"RulesOfOneDirection", "0.5 w 50 600 m 560 600 l S 50 520 m 560 520 l S\n", false, false},
    {"VectorGridIsMeasuredInItsDrawing", "1 w 80 460 400 140 re S 240 460 m 240 600 l S\n", false,
     true},
    {"PictureOfATable", drawPicture, true, true},
};

INSTANTIATE_TEST_SUITE_P(TextLayerPage, TextLayerPageDrawing, ::testing::ValuesIn(drawingCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
