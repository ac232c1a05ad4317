// The Statement tab on a long statement: deriving the rows of a 2,000-row
// analysis (every twentieth row flagged, some corrected), and the pane's
// refresh with its model update and first layout, offscreen.

#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>

#include "app/statement/StatementPane.h"
#include "app/statement/StatementRowView.h"
#include "app/workspace/Workspace.h"
#include "platform/settings/Settings.h"

namespace {

// Makes a synthetic analysis of 2,000 transactions and times two things on it: deriving the
// display rows alone, and deriving them together with a model refill, layout and paint of the
// list. The analysis is built once before each timing loop, so its cost is not measured. No
// document is extracted and no workspace is made.
vx::StatementAnalysis longAnalysis(const vx::Uuid& table) {
    vx::StatementAnalysis analysis;
    double balance = 1000;
    for (int i = 0; i < 2000; ++i) {
        vx::StatementTransaction t;
        t.date = "2026-01-" + std::to_string(1 + i % 28);
        t.description = "Card payment to merchant number " + std::to_string(i);
        // Every third amount is positive, the others negative, with 0 to 6 added. For i = 0 it is
        // 250.5, for i = 1 it is -11.25.
        t.amount = (i % 3 == 0 ? 250.5 : -12.25) + i % 7;
        balance += t.amount;
        t.balance = balance;
        t.table = table;
        // The table row is one more than the transaction's index, while the flags and repairs
        // below use the index itself.
        t.row = i + 1;
        analysis.summary.transactions.push_back(t);
        // Flags 100 rows: 0, 20, up to 1980.
        if (i % 20 == 0)
            analysis.verification.rows.push_back(
                {i, 0, {vx::StatementVerification::Flag::balanceBreak}});
        // Repairs 40 rows: 7, 57, up to 1957. None of them is a flagged row, as no multiple of 20
        // ends in 7.
        if (i % 50 == 7)
            analysis.summary.repairs.push_back({i, 3, "1,0O0.00", balance, true});
    }
    analysis.verification.chainChecked = 1999;
    // The 1,999 checked less the 100 flagged.
    analysis.verification.chainConsistent = 1899;
    analysis.verification.verdict = vx::ImportVerdict::review;
    return analysis;
}

void BM_StatementRows(benchmark::State& state) {
    const auto analysis = longAnalysis(vx::Uuid::random());
    for (auto _ : state)
        benchmark::DoNotOptimize(vx::statementRows(analysis));
}
BENCHMARK(BM_StatementRows)->Unit(benchmark::kMillisecond);

// The rows and a model reset with the list's first layout.
void BM_RowsAndListRefresh(benchmark::State& state) {
    const auto analysis = longAnalysis(vx::Uuid::random());
    vx::StatementRowModel model;
    vx::StatementListView list(&model, {[](int, bool) {}});
    list.resize(900, 600);
    list.show();
    QApplication::processEvents();
    for (auto _ : state) {
        // Emptied first, so each iteration goes from no rows to the full list.
        model.setRows({}, std::nullopt);
        model.setRows(vx::statementRows(analysis), 5);
        // Layout and paint are forced here; left to the event loop, they would fall outside the
        // measured iteration.
        list.doItemsLayout();
        list.viewport()->repaint();
    }
}
BENCHMARK(BM_RowsAndListRefresh)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
