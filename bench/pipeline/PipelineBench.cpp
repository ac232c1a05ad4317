// Pages per second from PDF file to extraction result, on a generated 50-page
// text-layer statement, beside the text-with-boxes dump of the system's
// poppler command-line tools on the same file as a yardstick.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "StatementFile.h"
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

} // namespace
