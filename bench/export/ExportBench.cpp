// Export time of a statement-sized table in every format.

#include <benchmark/benchmark.h>

#include "export/ExportFlows.h"

namespace {

// Builds a five-column table of generated rows and measures how long ExportFlows::exportData takes
// to write it in one format. exportTable prepares the table and a one-page document around it
// before the loop, so generating them is not timed, while copying the table into the call's
// argument list is. The registrations at the end each pair that function with a format and a body
// row count.
vx::TextFragment wordAt(std::string text, int row, int column) {
    vx::TextFragment fragment;
    fragment.text = std::move(text);
    // Fifty rows share a page index and the top edge starts again with each index: row 120 in
    // column 4 gets page 2, x = 0.7 and y = 0.4.
    fragment.provenance =
        vx::Provenance(row / 50, {0.1 + 0.15 * column, 0.02 * (row % 50), 0.12, 0.015},
                       vx::TextSource::textLayer, 0.98);
    return fragment;
}

// A bank statement's columns: date, description, debit, credit, balance,
// every cell with the fragment it was read from.
vx::ExtractedTable statementTable(int bodyRows) {
    std::vector<std::vector<vx::Cell>> rows;
    rows.push_back({});
    for (const char* title : {"Date", "Description", "Debit", "Credit", "Balance"})
        rows.back().push_back(vx::cellFromFragments({wordAt(title, 0, 0)}));
    for (int r = 1; r <= bodyRows; ++r) {
        // The fraction runs from 10 to 99, so it needs no zero padding; row 1000 gives 101.20.
        const std::string amount = std::to_string(r % 900 + 1) + "." + std::to_string(10 + r % 90);
        // The description carries quotes, a comma and a vertical bar, so CSV has to quote it and a
        // Markdown table has to escape it. Rows divisible by three fill the credit and leave the
        // debit empty; the others do the reverse.
        const std::vector<std::string> texts{std::to_string(1 + r % 28) + "/0" +
                                                 std::to_string(1 + r % 9) + "/2024",
                                             "CARD PAYMENT TO \"SHOP " + std::to_string(r) +
                                                 "\", LONDON | REF " + std::to_string(r * 7),
                                             r % 3 == 0 ? "" : amount, r % 3 == 0 ? amount : "",
                                             std::to_string(10000 + r * 3) + ",123.45"};
        std::vector<vx::Cell> cells;
        for (std::size_t c = 0; c < texts.size(); ++c)
            cells.push_back(texts[c].empty() ? vx::emptyCell()
                                             : vx::cellFromFragments(
                                                   {wordAt(texts[c], r, static_cast<int>(c))}));
        rows.push_back(std::move(cells));
    }
    auto table = vx::makeExtractedTable(vx::Uuid::random(), {0}, std::nullopt, std::move(rows), 1,
                                        false, std::nullopt);
    return table;
}

void exportTable(benchmark::State& state, vx::ExportFormat format) {
    const auto table = statementTable(static_cast<int>(state.range(0)));
    vx::Document document;
    document.sourceName = "statement.pdf";
    vx::Page page;
    page.tables = {table};
    document.pages = {page};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto data = vx::ExportFlows::exportData(document, {table}, format);
        bytes = data.size();
        benchmark::DoNotOptimize(data.data());
    }
    // The size of one export, since each iteration overwrites bytes instead of adding to it.
    state.counters["bytes"] = static_cast<double>(bytes);
    // Items are body rows, so the reported rate leaves out the title row.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK_CAPTURE(exportTable, xlsx, vx::ExportFormat::xlsx)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(exportTable, csv, vx::ExportFormat::csv)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(exportTable, json, vx::ExportFormat::json)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(exportTable, markdown, vx::ExportFormat::markdown)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(exportTable, txt, vx::ExportFormat::txt)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);
