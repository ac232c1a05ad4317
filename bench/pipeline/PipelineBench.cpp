// A generated text-layer statement of 50 and of 200 pages from PDF file to
// transactions, beside the text-with-boxes dump of the system's poppler
// command-line tools on the same file, run in the same process as the
// yardstick: the whole reading and each of its stages as a multiple of the
// yardstick's time, and pages per second. Also the 50-page statement and its
// pages scanned, read with and without scored candidate readings.
//
// Stages: read (the page walk, up to the last page's progress report),
// assembly (table assembly, with the grids of the text-layer pages, which wait
// for page furniture), analysis (the statement analysis and verification) and
// export (the transactions CSV).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "StatementFile.h"
#include "decisions/DefaultCascade.h"
#include "export/TransactionExports.h"
#include "pipeline/ExtractionEntry.h"
#include "platform/pdf/PdfDocument.h"
#include "verification/StatementAnalysis.h"
#include "vx-extract/PipelineSeams.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int rowsPerPage = 25;

// One statement of each length, written once per process.
const fs::path& statementFile(int pages) {
    static std::map<int, std::unique_ptr<vx::bench::StatementFile>> files;
    auto& file = files[pages];
    if (!file)
        file = std::make_unique<vx::bench::StatementFile>(pages, rowsPerPage);
    return file->path();
}

double seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

struct StageSeconds {
    double yardstick = 0;
    double read = 0;
    double assembly = 0;
    double analysis = 0;
    double exported = 0;
};

void BM_StatementBesidePdftotext(benchmark::State& state) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) {
        state.SkipWithError("pdftotext is not installed");
        return;
    }
    const int pages = static_cast<int>(state.range(0));
    const fs::path& file = statementFile(pages);
    const std::string command = "pdftotext -bbox-layout '" + file.string() + "' /dev/null";
    const auto seams = vx::extractdriver::pipelineSeams();
    StageSeconds sum;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("pdftotext failed");
            return;
        }
        const auto begun = Clock::now();
        Clock::time_point read = begun;
        vx::extractdriver::ExtractionControl control;
        control.progress = [&read](int done, int total) {
            if (done == total)
                read = Clock::now();
        };
        const auto result = seams.extract(file, control);
        const auto assembled = Clock::now();
        const vx::StatementAnalysis analysis =
            vx::StatementRules::analyzeStatement(result.document, std::nullopt, std::nullopt);
        const auto analysed = Clock::now();
        const auto data =
            vx::TransactionExport::transactionsData(analysis, vx::TransactionExportFormat::csv);
        const auto exported = Clock::now();
        benchmark::DoNotOptimize(data);
        sum.yardstick += seconds(begun - start);
        sum.read += seconds(read - begun);
        sum.assembly += seconds(assembled - read);
        sum.analysis += seconds(analysed - assembled);
        sum.exported += seconds(exported - analysed);
    }
    const double ours = sum.read + sum.assembly + sum.analysis + sum.exported;
    const auto ratio = [&sum](double stage) {
        return sum.yardstick > 0 ? stage / sum.yardstick : 0;
    };
    state.counters["x pdftotext"] = ratio(ours);
    state.counters["read x"] = ratio(sum.read);
    state.counters["assembly x"] = ratio(sum.assembly);
    state.counters["analysis x"] = ratio(sum.analysis);
    state.counters["export x"] = ratio(sum.exported);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["pdftotext ms"] = 1000 * sum.yardstick / iterations;
    state.counters["ours ms"] = 1000 * ours / iterations;
    state.counters["pages/s"] = ours > 0 ? iterations * pages / ours : 0;
}
BENCHMARK(BM_StatementBesidePdftotext)
    ->Arg(50)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr int candidatePages = 50;

// The same statement's pages drawn at 200 dpi into one multi-page TIFF, as a
// scanner would deliver them; written once per process.
const fs::path& scannedStatementFile() {
    static const fs::path file = [] {
        const auto document = vx::pdf::PdfDocument::openFile(statementFile(candidatePages));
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
    state.counters["pages/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * candidatePages, benchmark::Counter::kIsRate);
}

void BM_TextStatementCandidates(benchmark::State& state) {
    extractWithCandidates(state, statementFile(candidatePages));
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
