// A scanned statement imported through the library model reads as the
// command-line driver reads it: the same options, the same transactions.

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "ModelFixtures.h"
#include "export/TransactionExports.h"
#include "platform/pdf/PdfDocument.h"
#include "verification/StatementAnalysis.h"
#include "vx-extract/PipelineSeams.h"

namespace vx {
namespace {

using namespace modeltest;

// The first page of a generated statement drawn at 200 dpi in grey and saved
// as a JPEG, as a scanner would deliver it.
fs::path scannedStatement(const fs::path& file) {
    const auto pdf =
        pdf::PdfDocument::openBytes(StatementPdf::write(StatementPdf::generatedStatement(9, 9)));
    const double scale = 200.0 / 72.0;
    const auto box = pdf.mediaBox(0);
    const auto image = pdf.render(0, scale, static_cast<int>(box.width * scale),
                                  static_cast<int>(box.height * scale));
    EXPECT_TRUE(image.has_value());
    const cv::Mat rgb(image->height, image->width, CV_8UC3,
                      const_cast<std::uint8_t*>(image->pixels.data()));
    cv::Mat grey;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    fs::create_directories(file.parent_path());
    EXPECT_TRUE(cv::imwrite(file.string(), grey, {cv::IMWRITE_JPEG_QUALITY, 80}));
    return file;
}

std::string transactionsOf(const Document& document) {
    const StatementAnalysis analysis =
        StatementRules::analyzeStatement(document, std::nullopt, std::nullopt);
    const Bytes data = TransactionExport::transactionsData(analysis, TransactionExportFormat::csv);
    return std::string(data.begin(), data.end());
}

TEST(ScanImport, ReadsTheTransactionsTheCommandLineReads) {
    ModelHarness harness;
    harness.settings.remove("scoredCandidates");
    harness.settings.remove("ppocrFill");
    auto model = harness.makeModel();

    // Without the settings, the import asks for what the driver asks for;
    // "ppocrFill" false still leaves PP-OCR out.
    PipelineOptions imported = model->makeExtractionOptions(Uuid::random());
    imported.progress = nullptr;
    EXPECT_EQ(imported, extractdriver::driverOptions());
    harness.settings.setBool("ppocrFill", false);
    EXPECT_EQ(ppocrReaderOf(model->makeExtractionOptions(Uuid::random())), nullptr);
    harness.settings.remove("ppocrFill");

    const fs::path scan = scannedStatement(harness.path("drop/scan.jpg"));
    const auto seams = extractdriver::pipelineSeams();
    const std::string expected = transactionsOf(seams.extract(scan, {}).document);
    ASSERT_NE(expected.find('\n'), std::string::npos) << "the driver read no header";

    model->importFiles({scan});
    ASSERT_TRUE(waitUntil([&] { return !model->worker() && model->items().size() == 1; }));
    EXPECT_TRUE(model->failures().empty());
    EXPECT_EQ(transactionsOf(model->items()[0].document), expected);
}

} // namespace
} // namespace vx
