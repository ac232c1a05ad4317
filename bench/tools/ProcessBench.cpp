// vx-extract --transactions run as a whole process, start-up and all, beside
// `pdftotext -bbox-layout` on the same file in the same run: the median wall
// time of each over the iterations, their ratio, and the peak memory (largest
// resident set) of each. Files:
//   - a generated one-page statement and the generated 50-page statement of
//     the pipeline benchmark;
//   - a page whose content nests 100,000 levels deep (saved states, and marked
//     content), which is read as a damaged page;
//   - every PDF named in VX_BENCH_PDFS (separated by ':'), for statements kept
//     outside the project.
// VX_BENCH_EXTRACT names another vx-extract to measure (another build, for a before
// and after); by default the one built beside this benchmark.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProcessRun.h"
#include "ingest/PdfWriter.h"
#include "pipeline/StatementFile.h"

namespace {

namespace fs = std::filesystem;
using vx::bench::extractProgram;
using vx::bench::runProcess;
using Run = vx::bench::ProcessRun;

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void besidePdftotext(benchmark::State& state, const fs::path& file) {
    const bool yardstick = std::system("command -v pdftotext >/dev/null 2>&1") == 0;
    std::vector<double> ours, theirs;
    double oursPeak = 0, theirsPeak = 0;
    for (auto _ : state) {
        const Run run = runProcess({extractProgram(), "--transactions", file.string()});
        if (!run.finished) {
            state.SkipWithError("vx-extract did not finish");
            return;
        }
        ours.push_back(run.seconds);
        oursPeak = std::max(oursPeak, run.peakMegabytes);
        if (yardstick) {
            const Run other = runProcess({"pdftotext", "-bbox-layout", file.string(), "/dev/null"});
            theirs.push_back(other.seconds);
            theirsPeak = std::max(theirsPeak, other.peakMegabytes);
        }
    }
    state.counters["ours ms"] = 1000 * median(ours);
    state.counters["ours MB"] = oursPeak;
    if (yardstick) {
        state.counters["pdftotext ms"] = 1000 * median(theirs);
        state.counters["pdftotext MB"] = theirsPeak;
        state.counters["x pdftotext"] = median(theirs) > 0 ? median(ours) / median(theirs) : 0;
    }
}

// A file in the temporary folder for the run of this process.
class BenchFile : public vx::bench::TemporaryFile {
public:
    BenchFile(const std::string& name, const std::string& bytes)
        : TemporaryFile(name) {
        std::ofstream(path(), std::ios::binary) << bytes;
    }
};

std::string nestedPage(const std::string& open, const std::string& close, int depth) {
    vx::testing::PdfWriter writer;
    const int font = writer.addSimpleFont("Helvetica");
    std::string content;
    for (int i = 0; i < depth; ++i)
        content += open;
    content += "BT /F1 10 Tf 72 700 Td (Closing balance 1,250.00) Tj ET ";
    for (int i = 0; i < depth; ++i)
        content += close;
    writer.addPage(content, "<< /Font << /F1 " + writer.ref(font) + " >> >>");
    return writer.build();
}

void BM_GeneratedStatement(benchmark::State& state) {
    static const vx::bench::StatementFile one(1, 25), fifty(50, 25);
    besidePdftotext(state, state.range(0) == 1 ? one.path() : fifty.path());
}
BENCHMARK(BM_GeneratedStatement)->Arg(1)->Arg(50)->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_NestedStates(benchmark::State& state) {
    static const BenchFile file("states.pdf", nestedPage("q 0 0 612 792 re W n ", "Q ", 100'000));
    besidePdftotext(state, file.path());
}
BENCHMARK(BM_NestedStates)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_NestedMarkedContent(benchmark::State& state) {
    static const BenchFile file("marked.pdf",
                                nestedPage("/Span <</ActualText (x)>> BDC ", "EMC ", 100'000));
    besidePdftotext(state, file.path());
}
BENCHMARK(BM_NestedMarkedContent)->Iterations(3)->Unit(benchmark::kMillisecond);

void registerNamedFiles() {
    const char* named = std::getenv("VX_BENCH_PDFS");
    if (!named)
        return;
    std::string list = named;
    std::size_t start = 0;
    while (start <= list.size()) {
        const auto end = std::min(list.find(':', start), list.size());
        const fs::path file = list.substr(start, end - start);
        if (!file.empty())
            benchmark::RegisterBenchmark(
                ("BM_File/" + file.filename().string()).c_str(),
                [file](benchmark::State& state) { besidePdftotext(state, file); })
                ->Iterations(7)
                ->Unit(benchmark::kMillisecond);
        start = end + 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    registerNamedFiles();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
