// Selecting a cell of the generated 50-page statement in a 1280 × 800 window
// at fit width, until the page overlay has drawn it (the posted reveal
// included): moves within a page, and moves between pages.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QApplication>

#include "AppBench.h"
#include "StatementFile.h"
#include "app/documentview/DocumentWorkspaceView.h"
#include "app/workspace/Workspace.h"
#include "decisions/DefaultCascade.h"
#include "pipeline/ExtractionEntry.h"
#include "platform/settings/Settings.h"

namespace {

using Clock = std::chrono::steady_clock;

// Extracts a generated statement, shows it in a document view and times each cell selection until
// the draw callback fires. Both benchmarks share one window, made on first use, so extraction and
// the first layout are paid before timing starts. A selection clears the drawn flag, asks the
// workspace for the cell and then runs the event loop until the callback sets the flag again. The
// callback holds the address of this object, which therefore has to stay in place.
struct Window {
    vx::InMemorySettings settings;
    std::shared_ptr<vx::Workspace> workspace;
    std::unique_ptr<vx::DocumentWorkspaceView> view;
    bool drawn = false;
    std::vector<vx::ExtractedTable> tables;

    Window() {
        // Being static, the file outlives the constructor, and it is destroyed after the shared
        // window because its construction finishes first.
        static const vx::bench::StatementFile file(50, 25);
        const vx::ExtractionPipeline pipeline = vx::makeExtractionPipeline(
            vx::defaultPipelineOptions(), vx::makeDefaultCascade(), vx::GridBuilder());
        vx::StoredDocument record;
        record.id = vx::Uuid::random();
        record.sourceFileName = file.path().filename().string();
        record.document = vx::extractDocument(pipeline, file.path(), {}).document;
        workspace =
            vx::bench::benchWorkspace(settings, record, file.path(), [this] { drawn = true; });
        view = std::make_unique<vx::DocumentWorkspaceView>(workspace);
        view->resize(1280, 800);
        view->show();
        settle();
        tables = vx::allTables(workspace->item().document);
    }
    // Runs events for a fixed 300 ms, so that work started by showing the window is less likely to
    // fall into the first measurement.
    void settle() {
        const auto until = Clock::now() + std::chrono::milliseconds(300);
        while (Clock::now() < until)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Selects the cell and waits for its overlay's draw; the seconds taken.
    double select(const vx::ExtractedTable& table, int row, int column) {
        // Cleared before the request, as the draw may set it at any point after that.
        drawn = false;
        const auto start = Clock::now();
        workspace->selectCell(table.id, vx::CellRef{table.id, row, column});
        // A draw that does not come ends the wait after two seconds, and that time still counts as
        // a sample.
        const auto limit = start + std::chrono::seconds(2);
        while (!drawn && Clock::now() < limit)
            QApplication::processEvents(QEventLoop::AllEvents);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

Window& window() {
    static Window shared;
    return shared;
}

void BM_SelectWithinPage(benchmark::State& state) {
    Window& w = window();
    const vx::ExtractedTable& table = w.tables.front();
    int row = 1;
    std::vector<double> times;
    for (auto _ : state) {
        // Walks down the rows and wraps to 1, leaving out row 0. With four rows the order is 2, 3,
        // 1, 2.
        row = row + 1 < table.rowCount() ? row + 1 : 1;
        times.push_back(w.select(table, row, 1));
        state.SetIterationTime(times.back());
    }
    vx::bench::reportMedian(state, std::move(times));
}
BENCHMARK(BM_SelectWithinPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_SelectBetweenPages(benchmark::State& state) {
    Window& w = window();
    std::size_t index = 0;
    std::vector<double> times;
    for (auto _ : state) {
        // Steps of seven move to a different table each time unless the count divides seven. With
        // 50 tables the indexes run 7, 14, up to 49, then 6. There must be at least one table.
        index = (index + 7) % w.tables.size();
        const vx::ExtractedTable& table = w.tables[index];
        times.push_back(w.select(table, table.rowCount() / 2, 1));
        state.SetIterationTime(times.back());
    }
    vx::bench::reportMedian(state, std::move(times));
}
BENCHMARK(BM_SelectBetweenPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace

int main(int argc, char** argv) {
    return vx::bench::runOffscreen(argc, argv, [] {
        // The view goes before the workspace it shows, and both go while the application still
        // exists.
        window().view.reset();
        window().workspace.reset();
    });
}
