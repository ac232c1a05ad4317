// A generated 2,000-page text-layer statement read end to end, as
// `vx-extract --transactions` reads it: pages per second, and resident memory
// as the pages go by and at its peak, which shows whether what a page leaves
// behind stays flat as the document grows.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "StatementFile.h"
#include "vx-extract/PipelineSeams.h"

namespace {

namespace fs = std::filesystem;

constexpr int statementPages = 2000;
constexpr int rowsPerPage = 25;

const fs::path& statementFile() {
    static const vx::bench::StatementFile file(statementPages, rowsPerPage);
    return file.path();
}

double residentMegabytes() {
    long pages = 0;
    long resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

double peakMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ReadLongStatement(benchmark::State& state) {
    const auto seams = vx::extractdriver::pipelineSeams();
    const fs::path& file = statementFile();
    std::map<int, double> residentAt;
    vx::extractdriver::ExtractionControl control;
    control.progress = [&residentAt](int done, int) {
        if (done == 1 || done % 500 == 0)
            residentAt[done] = residentMegabytes();
    };
    std::size_t transactionBytes = 0;
    for (auto _ : state) {
        const auto result = seams.extract(file, control);
        const auto output = seams.transactions(result.document, vx::TransactionExportFormat::csv);
        transactionBytes = output.data.size();
        benchmark::DoNotOptimize(transactionBytes);
    }
    state.counters["pages/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * statementPages, benchmark::Counter::kIsRate);
    for (const auto& [page, megabytes] : residentAt)
        state.counters["MB@" + std::to_string(page)] = megabytes;
    state.counters["peak MB"] = peakMegabytes();
    state.counters["CSV KB"] = static_cast<double>(transactionBytes) / 1024.0;
}
BENCHMARK(BM_ReadLongStatement)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
