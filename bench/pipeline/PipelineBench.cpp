// Pages per second from PDF file to extraction result, on a generated 50-page
// text-layer statement and on its pages scanned, with and without scored
// candidate readings, beside the text-with-boxes dump of the system's
// poppler command-line tools on the same file as a yardstick.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "decisions/DefaultCascade.h"
#include "pipeline/ExtractionEntry.h"
#include "platform/pdf/PdfDocument.h"
#include "StatementFile.h"
#include "statementpdf/StatementPdf.h"
#include "vx-extract/PipelineSeams.h"

namespace {

namespace fs = std::filesystem;

constexpr int statementPages = 50;
constexpr int rowsPerPage = 25;

// The statement, written once per process.
const fs::path& statementFile() {
    static const vx::bench::StatementFile file(statementPages, rowsPerPage);
    return file.path();
}

void setPageRate(benchmark::State& state) {
    state.counters["pages/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * statementPages, benchmark::Counter::kIsRate);
}

void BM_ExtractStatement(benchmark::State& state) {
    const auto seams = vx::extractdriver::pipelineSeams();
    const fs::path& file = statementFile();
    for (auto _ : state) {
        auto result = seams.extract(file, {});
        benchmark::DoNotOptimize(result);
    }
    setPageRate(state);
}
BENCHMARK(BM_ExtractStatement)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdftotextBboxLayout(benchmark::State& state) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) {
        state.SkipWithError("pdftotext is not installed");
        return;
    }
    const std::string command =
        "pdftotext -bbox-layout '" + statementFile().string() + "' /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("pdftotext failed");
            return;
        }
    setPageRate(state);
}
BENCHMARK(BM_PdftotextBboxLayout)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same statement's pages drawn at 200 dpi into one multi-page TIFF, as a
// scanner would deliver them; written once per process.
const fs::path& scannedStatementFile() {
    static const fs::path file = [] {
        const auto document = vx::pdf::PdfDocument::openFile(statementFile());
        std::vector<cv::Mat> frames;
        const double scale = 200.0 / 72.0;
        for (int page = 0; page < document.pageCount(); ++page) {
            const auto box = document.mediaBox(page);
            const auto image = document.render(page, scale, static_cast<int>(box.width * scale),
                                               static_cast<int>(box.height * scale));
            if (!image)
                continue;
            const cv::Mat rgb(image->height, image->width, CV_8UC3,
                              const_cast<std::uint8_t*>(image->pixels.data()));
            cv::Mat grey;
            cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
            frames.push_back(grey);
        }
        const fs::path path =
            fs::temp_directory_path() / ("vx-bench-scan-" + std::to_string(::getpid()) + ".tiff");
        cv::imwrite(path.string(), frames);
        std::atexit([] { fs::remove(scannedStatementFile()); });
        return path;
    }();
    return file;
}

// Wall time of one document read with scored candidate readings (argument 1)
// beside the single reading (argument 0), with the driver's options. Run with
// VX_CANDIDATES_DEBUG=1 to see on standard error how much keyed work (OCR among
// it) the readings of each scored run computed once and reused.
void extractWithCandidates(benchmark::State& state, const fs::path& file) {
    vx::PipelineOptions options = vx::extractdriver::driverOptions();
    options.scoredCandidates = state.range(0) != 0;
    const auto pipeline =
        vx::makeExtractionPipeline(options, vx::makeDefaultCascade(), vx::GridBuilder{});
    for (auto _ : state) {
        auto result = vx::extractDocument(pipeline, file, {});
        benchmark::DoNotOptimize(result);
    }
    setPageRate(state);
}

void BM_TextStatementCandidates(benchmark::State& state) {
    extractWithCandidates(state, statementFile());
}
BENCHMARK(BM_TextStatementCandidates)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScannedStatementCandidates(benchmark::State& state) {
    extractWithCandidates(state, scannedStatementFile());
}
BENCHMARK(BM_ScannedStatementCandidates)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
