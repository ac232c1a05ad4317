#pragma once

// One document read as `vx-extract --transactions` reads it, timed by stage:
// read (the page walk, up to the last page's progress report), assembly
// (table assembly, with the grids of the text-layer pages, which wait for page
// furniture), analysis (the statement analysis and verification) and export
// (the transactions CSV).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "export/TransactionExports.h"
#include "verification/StatementAnalysis.h"
#include "vx-extract/PipelineSeams.h"

namespace vx::bench {

struct StageSeconds {
    double read = 0;
    double assembly = 0;
    double analysis = 0;
    double exported = 0;

    double total() const { return read + assembly + analysis + exported; }
    StageSeconds& operator+=(const StageSeconds& other) {
        read += other.read;
        assembly += other.assembly;
        analysis += other.analysis;
        exported += other.exported;
        return *this;
    }
};

inline StageSeconds readInStages(const extractdriver::DriverSeams& seams,
                                 const std::filesystem::path& file) {
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::duration duration) {
        return std::chrono::duration<double>(duration).count();
    };
    const auto begun = Clock::now();
    Clock::time_point read = begun;
    extractdriver::ExtractionControl control;
    control.progress = [&read](int done, int total) {
        if (done == total)
            read = Clock::now();
    };
    const auto result = seams.extract(file, control);
    const auto assembled = Clock::now();
    const StatementAnalysis analysis =
        StatementRules::analyzeStatement(result.document, std::nullopt, std::nullopt);
    const auto analysed = Clock::now();
    const auto data = TransactionExport::transactionsData(analysis, TransactionExportFormat::csv);
    const auto exported = Clock::now();
    benchmark::DoNotOptimize(data);
    return {seconds(read - begun), seconds(assembled - read), seconds(analysed - assembled),
            seconds(exported - analysed)};
}

} // namespace vx::bench
