// Holding Down through a 5,000-row table in the tables grid: each move, from
// the key press to the end of the repaint it causes (offscreen, 560 × 800).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>

#include "AppBench.h"
#include "app/documentview/TableGrid.h"
#include "app/workspace/Workspace.h"
#include "platform/settings/Settings.h"

namespace {

using Clock = std::chrono::steady_clock;

// Builds one large table in memory, shows it in an offscreen grid and times single Down presses on
// it. The grid and the workspace behind it live in one holder that the first run creates, so
// building them falls outside the measured time. Each iteration hands its own duration to the
// benchmark library and also keeps it for the median reported at the end. The holder has to be
// dropped while the application still exists, which is why main passes a callback to do it.
vx::Cell textCell(std::string text) {
    vx::Cell cell;
    cell.text = std::move(text);
    return cell;
}

struct Grid {
    vx::InMemorySettings settings;
    std::shared_ptr<vx::Workspace> workspace;
    // Declared after the workspace, so the grid is destroyed before it.
    std::unique_ptr<vx::TableGrid> grid;
    vx::Uuid table = vx::Uuid::random();

    Grid() {
        std::vector<std::vector<vx::Cell>> rows;
        rows.push_back({textCell("Date"), textCell("Details"), textCell("Paid out"),
                        textCell("Paid in"), textCell("Balance")});
        // Row 0 is the heading, so this adds 4,999 rows. Row 4999, the last, reads "16 Jan 2026",
        // paid out "499.25", balance "5001.50".
        for (int row = 1; row < 5000; ++row)
            rows.push_back({textCell(std::to_string(row % 28 + 1) + " Jan 2026"),
                            textCell("Card payment number " + std::to_string(row)),
                            textCell(std::to_string(row % 900) + ".25"), textCell(""),
                            textCell(std::to_string(10000 - row) + ".50")});
        vx::StoredDocument record;
        record.id = vx::Uuid::random();
        record.document.id = vx::Uuid::random();
        record.document.sourceName = "long.pdf";
        vx::Page page;
        page.tables = {vx::makeExtractedTable(table, {0}, std::nullopt, std::move(rows), 1, false,
                                              std::nullopt)};
        record.document.pages = {page};
        workspace = vx::bench::benchWorkspace(settings, record, std::nullopt);
        // The selection starts on the first row below the heading. At one row for each press,
        // 1,000 presses end at row 1001, far from the bottom.
        workspace->selectCell(table, vx::CellRef{table, 1, 1});
        grid = std::make_unique<vx::TableGrid>(workspace);
        grid->resize(560, 800);
        grid->show();
        QApplication::processEvents();
    }
    double move() {
        const auto start = Clock::now();
        // The last argument marks the press as an auto-repeat, as a held key sends.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, {}, {}, true);
        QApplication::sendEvent(grid.get(), &press);
        QApplication::processEvents();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

// Made by the first run and dropped before the application goes.
std::unique_ptr<Grid>& sharedGrid() {
    static std::unique_ptr<Grid> grid;
    return grid;
}

void BM_HoldDown(benchmark::State& state) {
    if (!sharedGrid())
        sharedGrid() = std::make_unique<Grid>();
    std::vector<double> times;
    for (auto _ : state) {
        times.push_back(sharedGrid()->move());
        state.SetIterationTime(times.back());
    }
    vx::bench::reportMedian(state, std::move(times));
}
BENCHMARK(BM_HoldDown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1000);

} // namespace

int main(int argc, char** argv) {
    return vx::bench::runOffscreen(argc, argv, [] { sharedGrid().reset(); });
}
