// Scanned statements read by `vx-extract --transactions` in a process of its
// own, so that each reading's peak resident memory is its own: a two-page
// scan beside the `tesseract` command reading the same page images in the same
// run, a fifty-page scan, and a TIFF of a thousand blank 1 x 1 frames. Wall
// time and peak memory of each command; the machine's other load stretches
// both commands' wall times alike. VX_BENCH_EXTRACT names another build's
// vx-extract to measure instead.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "ScannedStatementFile.h"
#include "StatementFile.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct CommandRun {
    double wallSeconds = 0;
    double peakMegabytes = 0;
    int status = -1;
};

// Runs the command with its output thrown away; `found` false when it could
// not be started.
CommandRun runCommand(const std::vector<std::string>& arguments, bool& found) {
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    CommandRun run;
    found = spawned == 0;
    if (!found)
        return run;
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    run.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The program built beside this benchmark, or the one VX_BENCH_EXTRACT names
// (another build's, for figures before a change).
std::string extractProgram() {
    const char* named = std::getenv("VX_BENCH_EXTRACT");
    return named && *named ? named : VX_EXTRACT_PROGRAM;
}

CommandRun readTransactions(const fs::path& file, benchmark::State& state) {
    bool found = false;
    const CommandRun run = runCommand({extractProgram(), "--transactions", file.string()}, found);
    if (!found)
        state.SkipWithError("vx-extract could not be started");
    return run;
}

void BM_TwoPageScanBesideTesseract(benchmark::State& state) {
    static const vx::bench::StatementFile statement(2, 25);
    static const vx::bench::ScannedStatementFile scan(statement.path());
    CommandRun reading;
    CommandRun tesseract;
    for (auto _ : state) {
        bool found = false;
        tesseract = runCommand({"tesseract", scan.path().string(), "stdout"}, found);
        if (!found) {
            state.SkipWithError("the tesseract command is not installed");
            return;
        }
        reading = readTransactions(scan.path(), state);
    }
    state.counters["wall s"] = reading.wallSeconds;
    state.counters["peak MB"] = reading.peakMegabytes;
    state.counters["tesseract wall s"] = tesseract.wallSeconds;
    state.counters["tesseract peak MB"] = tesseract.peakMegabytes;
    state.counters["x tesseract wall"] =
        tesseract.wallSeconds > 0 ? reading.wallSeconds / tesseract.wallSeconds : 0;
    state.counters["pages"] = scan.pages();
}
BENCHMARK(BM_TwoPageScanBesideTesseract)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_FiftyPageScan(benchmark::State& state) {
    static const vx::bench::StatementFile statement(50, 25);
    static const vx::bench::ScannedStatementFile scan(statement.path());
    CommandRun reading;
    for (auto _ : state)
        reading = readTransactions(scan.path(), state);
    state.counters["wall s"] = reading.wallSeconds;
    state.counters["peak MB"] = reading.peakMegabytes;
    state.counters["pages"] = scan.pages();
}
BENCHMARK(BM_FiftyPageScan)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A TIFF of blank 1 x 1 frames in the temporary folder, removed when it goes.
class BlankFramesFile {
public:
    explicit BlankFramesFile(int frames)
        : path_(fs::temp_directory_path() / ("vx-bench-blank-" + std::to_string(frames) + "-" +
                                             std::to_string(::getpid()) + ".tiff")) {
        const std::vector<cv::Mat> pages(static_cast<std::size_t>(frames),
                                         cv::Mat(1, 1, CV_8UC1, cv::Scalar(255)));
        cv::imwrite(path_.string(), pages);
    }
    ~BlankFramesFile() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    BlankFramesFile(const BlankFramesFile&) = delete;
    BlankFramesFile& operator=(const BlankFramesFile&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void BM_ThousandBlankFrames(benchmark::State& state) {
    static const BlankFramesFile blank(1000);
    CommandRun reading;
    for (auto _ : state)
        reading = readTransactions(blank.path(), state);
    state.counters["wall s"] = reading.wallSeconds;
    state.counters["peak MB"] = reading.peakMegabytes;
}
BENCHMARK(BM_ThousandBlankFrames)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
