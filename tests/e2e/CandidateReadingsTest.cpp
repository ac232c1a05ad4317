// A generated statement rendered to a page image and read through the
// extraction entry with every candidate reading compared (VX_CANDIDATES_FULL)
// and the debug summary on (VX_CANDIDATES_DEBUG), both set by CTest.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "decisions/DefaultCascade.h"
#include "pipeline/ExtractionEntry.h"
#include "platform/pdf/PdfDocument.h"
#include "statementpdf/StatementPdf.h"
#include "verification/CandidateScore.h"
#include "vx-extract/PipelineSeams.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// The statement's first page drawn at 200 dpi and saved as a PNG.
fs::path renderedStatementPage(const fs::path& folder) {
    // cv::imwrite does not create folders, so the folder has to exist first.
    fs::create_directories(folder);
    auto statement = StatementPdf::generatedStatement(14, 14);
    const auto pdf = pdf::PdfDocument::openBytes(StatementPdf::write(statement));
    // PDF lengths are in points, 72 to the inch, so this is pixels per point at 200 dpi. A page
    // 595 points wide becomes 1652 pixels, because the casts below cut off the fraction.
    const double scale = 200.0 / 72.0;
    const auto box = pdf.mediaBox(0);
    const auto image = pdf.render(0, scale, static_cast<int>(box.width * scale),
                                  static_cast<int>(box.height * scale));
    EXPECT_TRUE(image.has_value());
    // The matrix borrows the pixels without copying them, so image must outlive it. The cast is
    // needed because the constructor takes a non-const pointer; the data is only read. With no
    // step given, the rows are taken to be tightly packed, three bytes to a pixel.
    cv::Mat rgb(image->height, image->width, CV_8UC3,
                const_cast<std::uint8_t*>(image->pixels.data()));
    cv::Mat bgr;
    // OpenCV writes images as BGR; without the conversion red and blue would be swapped in the
    // file.
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    // The test below searches the debug output for this file name, so the two must change
    // together.
    const fs::path file = folder / "candidate-statement.png";
    EXPECT_TRUE(cv::imwrite(file.string(), bgr));
    return file;
}

// Scores the finished document afresh, so both extractions are measured in the same way, whatever
// was scored while they ran.
CandidateScore scoreOf(const ExtractionResult& result) {
    return ScoredCandidates::scoreReading(
        StatementRules::analyzeStatement(result.document, std::nullopt, std::nullopt));
}

TEST(CandidateReadings, ReuseTheOCRAndScoreAtLeastAsWellAsTheSingleReading) {
    const fs::path file = renderedStatementPage(fs::path(VX_TEST_OUTPUT_DIR));
    // The options of the development driver: the PP-OCR reader when it is installed.
    const auto pipeline =
        makeExtractionPipeline(extractdriver::driverOptions(), makeDefaultCascade(), GridBuilder{});

    ::testing::internal::CaptureStderr();
    // Only this run is captured. The single reading comes after the capture has ended, so its
    // output cannot mix with the line parsed below.
    const ExtractionResult scored = extractDocument(pipeline, file, {});
    const std::string debug = ::testing::internal::GetCapturedStderr();

    PipelineOptions single = extractdriver::driverOptions();
    // The baseline differs from the first run in this option alone.
    single.scoredCandidates = false;
    const ExtractionResult alone = extractDocument(
        makeExtractionPipeline(single, makeDefaultCascade(), GridBuilder{}), file, {});

    ASSERT_FALSE(scored.document.pages.empty());
    // The page must have been read from the image; with a text layer there would be no OCR work to
    // reuse.
    EXPECT_NE(scored.document.pages[0].textSource, TextSource::textLayer);
    // "candidates candidate-statement.png: default: … | grid=builder: … | grid=vision: …
    // | shared work: N computed, M reused …"
    const std::string start = "candidates candidate-statement.png: default: ";
    const std::size_t at = debug.find(start);
    ASSERT_NE(at, std::string::npos) << debug;
    // Cuts out this one line. If no newline follows, the length is larger than what remains and
    // substr stops at the end of the text.
    const std::string line = debug.substr(at, debug.find('\n', at) - at);
    // A missing part gives npos, the largest value, so the assertion below compares the positions
    // in a chain: each part must lie after the one before, and the last must not be npos. That
    // proves both the presence and the order of all three.
    const std::size_t builder = line.find("| grid=builder: ");
    const std::size_t vision = line.find("| grid=vision: ");
    const std::size_t shared = line.find("| shared work: ");
    ASSERT_TRUE(builder != std::string::npos && vision > builder && shared > vision &&
                shared != std::string::npos)
        << debug;
    int computed = 0;
    int reused = 0;
    // sscanf returns the number of values it stored, so 2 means that the wording and both counts
    // matched.
    ASSERT_EQ(std::sscanf(line.c_str() + shared, "| shared work: %d computed, %d reused", &computed,
                          &reused),
              2)
        << debug;
    EXPECT_GT(computed, 0) << debug;
    EXPECT_GT(reused, 0) << debug;
    EXPECT_GE(scoreOf(scored), scoreOf(alone)) << debug;
    // Sets a floor on what was read: without it, two equally empty readings would pass the score
    // comparison above.
    EXPECT_GE(ScoredCandidates::transactionKeys(
                  StatementRules::analyzeStatement(scored.document, std::nullopt, std::nullopt)
                      .summary.transactions,
                  false)
                  .size(),
              3u)
        << debug;
}

} // namespace
} // namespace vx
