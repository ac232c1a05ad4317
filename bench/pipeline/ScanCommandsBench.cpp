// Scanned statements read by `vx-extract --transactions` in a process of its
// own, so that each reading's peak resident memory is its own: a two-page
// scan beside the `tesseract` command reading the same page images in the same
// run, a twenty-page scan on four cores and on all, a fifty-page scan, and a
// TIFF of a thousand blank 1 x 1 frames. Wall
// time and peak memory of each command; the machine's other load stretches
// both commands' wall times alike. VX_BENCH_EXTRACT names another build's
// vx-extract to measure instead.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "ProcessRun.h"
#include "ScannedStatementFile.h"
#include "StatementFile.h"

namespace {

namespace fs = std::filesystem;
using vx::bench::extractProgram;
using vx::bench::runProcess;
using CommandRun = vx::bench::ProcessRun;

CommandRun readTransactions(const fs::path& file, benchmark::State& state) {
    const CommandRun run = runProcess({extractProgram(), "--transactions", file.string()});
    if (!run.finished)
        state.SkipWithError("vx-extract could not be started or did not finish");
    return run;
}

void BM_TwoPageScanBesideTesseract(benchmark::State& state) {
    static const vx::bench::StatementFile statement(2, 25);
    static const vx::bench::ScannedStatementFile scan(statement.path());
    CommandRun reading;
    CommandRun tesseract;
    for (auto _ : state) {
        tesseract = runProcess({"tesseract", scan.path().string(), "stdout"});
        if (!tesseract.started) {
            state.SkipWithError("the tesseract command is not installed");
            return;
        }
        reading = readTransactions(scan.path(), state);
    }
    state.counters["wall s"] = reading.seconds;
    state.counters["peak MB"] = reading.peakMegabytes;
    state.counters["tesseract wall s"] = tesseract.seconds;
    state.counters["tesseract peak MB"] = tesseract.peakMegabytes;
    state.counters["x tesseract wall"] =
        tesseract.seconds > 0 ? reading.seconds / tesseract.seconds : 0;
    state.counters["pages"] = scan.pages();
}
BENCHMARK(BM_TwoPageScanBesideTesseract)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The pages read at once, and what they hold, are bounded by the cores and
// by memory, not by the page count: a twenty-page scan should peak at no
// more than 400 MB, on four cores (argument 4, under `taskset`) as on all
// of them (argument 0).
void BM_TwentyPageScan(benchmark::State& state) {
    static const vx::bench::StatementFile statement(20, 25);
    static const vx::bench::ScannedStatementFile scan(statement.path());
    const auto cores = state.range(0);
    std::vector<std::string> command;
    if (cores > 0)
        command = {"taskset", "-c", "0-" + std::to_string(cores - 1)};
    command.insert(command.end(), {extractProgram(), "--transactions", scan.path().string()});
    CommandRun reading;
    for (auto _ : state) {
        reading = runProcess(command);
        if (!reading.finished)
            state.SkipWithError("vx-extract could not be started or did not finish");
    }
    state.counters["wall s"] = reading.seconds;
    state.counters["peak MB"] = reading.peakMegabytes;
    state.counters["pages"] = scan.pages();
}
BENCHMARK(BM_TwentyPageScan)
    ->Arg(4)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_FiftyPageScan(benchmark::State& state) {
    static const vx::bench::StatementFile statement(50, 25);
    static const vx::bench::ScannedStatementFile scan(statement.path());
    CommandRun reading;
    for (auto _ : state)
        reading = readTransactions(scan.path(), state);
    state.counters["wall s"] = reading.seconds;
    state.counters["peak MB"] = reading.peakMegabytes;
    state.counters["pages"] = scan.pages();
}
BENCHMARK(BM_FiftyPageScan)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A TIFF of blank 1 x 1 frames in the temporary folder, removed when it goes.
class BlankFramesFile : public vx::bench::TemporaryFile {
public:
    explicit BlankFramesFile(int frames)
        : TemporaryFile("blank-" + std::to_string(frames) + ".tiff") {
        const std::vector<cv::Mat> pages(static_cast<std::size_t>(frames),
                                         cv::Mat(1, 1, CV_8UC1, cv::Scalar(255)));
        cv::imwrite(path().string(), pages);
    }
};

void BM_ThousandBlankFrames(benchmark::State& state) {
    static const BlankFramesFile blank(1000);
    CommandRun reading;
    for (auto _ : state)
        reading = readTransactions(blank.path(), state);
    state.counters["wall s"] = reading.seconds;
    state.counters["peak MB"] = reading.peakMegabytes;
}
BENCHMARK(BM_ThousandBlankFrames)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
