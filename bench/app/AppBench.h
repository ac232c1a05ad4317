#pragma once

// What the application's benchmarks share: a workspace over a record without
// the latency harness's hooks, the median of the measured times as a counter,
// and a main that runs the benchmarks under an offscreen application.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QApplication>
#include <benchmark/benchmark.h>

#include "app/workspace/Workspace.h"
#include "platform/settings/Settings.h"

namespace vx::bench {

// `drawn` is called when a selection's page overlay has drawn it; none when
// the benchmark does not wait for it.
inline std::shared_ptr<Workspace> benchWorkspace(Settings& settings, const StoredDocument& record,
                                                 std::optional<std::filesystem::path> original,
                                                 std::function<void()> drawn = {}) {
    WorkspaceServices services = WorkspaceServices::ofProcess(settings);
    services.harness = {};
    services.harness.logSelectionLatency = std::move(drawn);
    return Workspace::create(record, std::move(original), {}, services);
}

inline void reportMedian(benchmark::State& state, std::vector<double> seconds) {
    if (seconds.empty())
        return;
    std::sort(seconds.begin(), seconds.end());
    state.counters["median_ms"] = seconds[seconds.size() / 2] * 1000;
}

// The median and the 99th percentile, in milliseconds.
inline void reportPercentiles(benchmark::State& state, std::vector<double> seconds) {
    if (seconds.empty())
        return;
    std::sort(seconds.begin(), seconds.end());
    state.counters["median_ms"] = seconds[seconds.size() / 2] * 1000;
    state.counters["p99_ms"] = seconds[(seconds.size() - 1) * 99 / 100] * 1000;
    state.counters["max_ms"] = seconds.back() * 1000;
}

// Runs the registered benchmarks; `finish` drops what they kept before the
// application goes.
inline int runOffscreen(int argc, char** argv, const std::function<void()>& finish = {}) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (finish)
        finish();
    benchmark::Shutdown();
    return 0;
}

} // namespace vx::bench
