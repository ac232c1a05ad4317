// The scan check of a page whose text layer is uncertain, in a document read
// end to end: a generated three-page statement whose middle page's text layer
// a broken character map spoils, so that the check compares it with the
// recogniser's reading of the drawn page, rejects it and reads the page by
// OCR. The checked page's own time and the other pages' times are reported
// from the page reports, beside the wall time of the whole reading (the pages
// are read at once, so the checked page should set the pace alone).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "statementpdf/StatementPdf.h"
#include "vx-extract/PipelineSeams.h"

namespace {

namespace fs = std::filesystem;

constexpr int pages = 3;
constexpr int checkedPage = 1; // counted from 0

// Written once per process into the temporary folder, removed at its end.
class ScrambledStatementFile {
public:
    ScrambledStatementFile()
        : path_(fs::temp_directory_path() /
                ("vx-bench-scan-check-" + std::to_string(::getpid()) + ".pdf")) {
        auto statement = vx::StatementPdf::generatedStatement(pages * 25, 25);
        statement.scrambledTextLayerPage = checkedPage + 1;
        std::ofstream(path_, std::ios::binary) << vx::StatementPdf::write(statement);
    }
    ~ScrambledStatementFile() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    ScrambledStatementFile(const ScrambledStatementFile&) = delete;
    ScrambledStatementFile& operator=(const ScrambledStatementFile&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void BM_UncertainPageScanCheck(benchmark::State& state) {
    static const ScrambledStatementFile file;
    const auto seams = vx::extractdriver::pipelineSeams();
    // The reader's models are loaded on first use; that happens before timing.
    benchmark::DoNotOptimize(seams.extract(file.path(), {}));
    double checked = 0;
    double others = 0;
    for (auto _ : state) {
        const auto result = seams.extract(file.path(), {});
        for (const auto& report : result.pages) {
            if (report.page != checkedPage) {
                others += report.milliseconds / (pages - 1);
            } else if (!report.agreementWithOCR || report.route.rfind("ocr", 0) != 0) {
                state.SkipWithError("the middle page was not checked and read by OCR");
                return;
            } else {
                checked += report.milliseconds;
            }
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["checked page ms"] = checked / iterations;
    state.counters["other page ms"] = others / iterations;
}
BENCHMARK(BM_UncertainPageScanCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
