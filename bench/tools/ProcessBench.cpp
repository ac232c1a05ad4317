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
// VX_EXTRACT names another vx-extract to measure (another build, for a before
// and after); by default the one built beside this benchmark.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ingest/PdfWriter.h"
#include "pipeline/StatementFile.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Run {
    double seconds = 0;
    double peakMegabytes = 0;
    bool ok = false;
};

// Runs the program with its output thrown away; its own peak resident set
// comes from the kernel's account of the child.
Run runProcess(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(child, &status, 0, &usage) == child) {
            run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
            run.ok = WIFEXITED(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string extractProgram() {
    const char* other = std::getenv("VX_EXTRACT");
    return other && *other ? other : VX_EXTRACT_PROGRAM;
}

void besidePdftotext(benchmark::State& state, const fs::path& file) {
    const bool yardstick = std::system("command -v pdftotext >/dev/null 2>&1") == 0;
    std::vector<double> ours, theirs;
    double oursPeak = 0, theirsPeak = 0;
    for (auto _ : state) {
        const Run run = runProcess({extractProgram(), "--transactions", file.string()});
        if (!run.ok) {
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
class BenchFile {
public:
    BenchFile(const std::string& name, const std::string& bytes)
        : path_(fs::temp_directory_path() /
                ("vx-process-bench-" + std::to_string(::getpid()) + "-" + name)) {
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~BenchFile() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    BenchFile(const BenchFile&) = delete;
    BenchFile& operator=(const BenchFile&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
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
