// A generated text-layer statement of 50 and of 200 pages from PDF file to
// transactions, beside the text-with-boxes dump of the system's poppler
// command-line tools on the same file, run in the same process as the
// yardstick: the whole reading and each of its stages as a multiple of the
// yardstick's time, and pages per second. Also the 50-page statement and its
// pages scanned, read with and without scored candidate readings.
//
// Stages: as StagedReading.h times them.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "ScannedStatementFile.h"
#include "StagedReading.h"
#include "StatementFile.h"
#include "decisions/DefaultCascade.h"
#include "pipeline/ExtractionEntry.h"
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

void BM_StatementBesidePdftotext(benchmark::State& state) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) {
        state.SkipWithError("pdftotext is not installed");
        return;
    }
    const int pages = static_cast<int>(state.range(0));
    const fs::path& file = statementFile(pages);
    const std::string command = "pdftotext -bbox-layout '" + file.string() + "' /dev/null";
    const auto seams = vx::extractdriver::pipelineSeams();
    double yardstick = 0;
    vx::bench::StageSeconds sum;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("pdftotext failed");
            return;
        }
        yardstick += seconds(Clock::now() - start);
        sum += vx::bench::readInStages(seams, file);
    }
    const double ours = sum.total();
    const auto ratio = [yardstick](double stage) { return yardstick > 0 ? stage / yardstick : 0; };
    state.counters["x pdftotext"] = ratio(ours);
    state.counters["read x"] = ratio(sum.read);
    state.counters["assembly x"] = ratio(sum.assembly);
    state.counters["analysis x"] = ratio(sum.analysis);
    state.counters["export x"] = ratio(sum.exported);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["pdftotext ms"] = 1000 * yardstick / iterations;
    state.counters["ours ms"] = 1000 * ours / iterations;
    state.counters["pages/s"] = ours > 0 ? iterations * pages / ours : 0;
}
BENCHMARK(BM_StatementBesidePdftotext)
    ->Arg(50)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr int candidatePages = 50;

// The same statement's pages scanned; written once per process.
const fs::path& scannedStatementFile() {
    static const vx::bench::ScannedStatementFile file(statementFile(candidatePages));
    return file.path();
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
