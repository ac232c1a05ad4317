// The generated 50-page statement drawn at 200 dpi into one TIFF and read end
// to end as `vx-extract --transactions` reads it, beside the recognition
// passes alone: the processor time the engines spent in their own calls
// during that reading (every text recognition, the PP-OCR detector's and
// recogniser's runs and the re-reads, added up over all threads; both engines
// work on the calling thread). Processor time, not wall time, because the
// engines' calls run at once and a busy machine stretches their wall time:
//   "cpu x engines"  the reading's processor time over the engines' (what
//                    everything around recognition costs, however wide);
//   "x engines"      wall time over the engines' time spread evenly over the
//                    pages read at once, min(pool threads, pages).
// Also the stages (read, assembly, analysis, export) and the text recognitions
// per page with their average size.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>

#include "ScannedStatementFile.h"
#include "StagedReading.h"
#include "StatementFile.h"
#include "platform/base/EngineTime.h"
#include "platform/concurrency/Tasks.h"
#include "vx-extract/PipelineSeams.h"

namespace {

using vx::EngineTime::Engine;

constexpr int statementPages = 50;
constexpr int rowsPerPage = 25;

double processCPUSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& value) {
        return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double engineSeconds(Engine engine) {
    return std::chrono::duration<double>(vx::EngineTime::total(engine).processorTime).count();
}

// The text recogniser's time: its readings and its layout analyses.
double recognizerSeconds() {
    return engineSeconds(Engine::textRecognizer) + engineSeconds(Engine::textLayout);
}

void BM_ScannedStatementBesideEngines(benchmark::State& state) {
    static const vx::bench::StatementFile statement(statementPages, rowsPerPage);
    static const vx::bench::ScannedStatementFile scan(statement.path());
    const auto seams = vx::extractdriver::pipelineSeams();
    vx::bench::StageSeconds stages;
    double cpu = 0;
    double recognizer = 0;
    double models = 0;
    double recognitions = 0;
    double pixels = 0;
    for (auto _ : state) {
        const double cpuBefore = processCPUSeconds();
        const double recognizerBefore = recognizerSeconds();
        const double modelsBefore = engineSeconds(Engine::model);
        const auto textBefore = vx::EngineTime::total(Engine::textRecognizer);
        stages += vx::bench::readInStages(seams, scan.path());
        cpu += processCPUSeconds() - cpuBefore;
        recognizer += recognizerSeconds() - recognizerBefore;
        models += engineSeconds(Engine::model) - modelsBefore;
        const auto textAfter = vx::EngineTime::total(Engine::textRecognizer);
        recognitions += static_cast<double>(textAfter.calls - textBefore.calls);
        pixels += static_cast<double>(textAfter.pixels - textBefore.pixels);
    }
    const double iterations = static_cast<double>(state.iterations());
    const double wall = stages.total();
    const double engines = recognizer + models;
    const int atOnce = std::min(vx::poolConcurrency(), scan.pages());
    state.counters["wall s"] = wall / iterations;
    state.counters["cpu s"] = cpu / iterations;
    state.counters["engines cpu s"] = engines / iterations;
    state.counters["x engines"] = engines > 0 ? wall / (engines / atOnce) : 0;
    state.counters["cpu x engines"] = engines > 0 ? cpu / engines : 0;
    state.counters["at once"] = atOnce;
    state.counters["tesseract cpu s"] = recognizer / iterations;
    state.counters["models cpu s"] = models / iterations;
    state.counters["read s"] = stages.read / iterations;
    state.counters["assembly s"] = stages.assembly / iterations;
    state.counters["analysis s"] = stages.analysis / iterations;
    state.counters["export s"] = stages.exported / iterations;
    state.counters["recognitions/page"] = recognitions / iterations / scan.pages();
    state.counters["MPixel/recognition"] = recognitions > 0 ? pixels / recognitions / 1e6 : 0;
}
BENCHMARK(BM_ScannedStatementBesideEngines)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
