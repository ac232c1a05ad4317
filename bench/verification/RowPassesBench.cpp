// The verifier's row passes over generated statements of growing length: one
// table running over pages of 40 lines, the date printed on the first line of
// each day only, so that most transactions look upwards for their date.

#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "verification/AsPrintedCheck.h"
#include "verification/VerifierRowPasses.h"

namespace {

using namespace vx;

// Builds a synthetic statement both as a table of cells and as a list of transactions, then times
// two verifier passes over the pair. statement() fills both sides in one loop, so each transaction
// names the table's id and the row that holds its cells. The benchmarks build that input once,
// before the timed loop, and reuse it unchanged in every iteration. Sizes run through 64, 256,
// 1024 and 4096 lines, and the library fits a growth curve to the timings.
constexpr int kLinesPerPage = 40;
constexpr int kLinesPerDay = 5;

std::string money(long cents) {
    const long whole = cents / 100;
    const long part = cents % 100;
    return std::to_string(whole) + "." + (part < 10 ? "0" : "") + std::to_string(part);
}

std::string dayText(int line) {
    return std::to_string(1 + (line / kLinesPerDay) % 28) + "/05/2024";
}

Cell placed(const std::string& value, double x, int line) {
    if (value.empty())
        return emptyCell();
    const double y = 0.1 + 0.02 * (line % kLinesPerPage);
    TextFragment fragment{value,
                          Provenance(line / kLinesPerPage,
                                     {x, y, 0.006 * static_cast<double>(value.size()), 0.01},
                                     TextSource::textLayer, 1.0),
                          std::nullopt, std::nullopt, std::nullopt};
    return cellFromFragments({std::move(fragment)});
}

struct Statement {
    ExtractedTable table;
    StatementSummary summary;
};

// With printDates off no line prints its date: every transaction then
// searches the whole table above it for a dated line.
Statement statement(int lines, bool printDates = true) {
    std::vector<std::vector<Cell>> rows{
        {Cell{"Date", {}}, Cell{"Details", {}}, Cell{"Amount", {}}, Cell{"Balance", {}}}};
    std::vector<int> pages;
    // Dividing lines - 1 avoids a blank last page: 40 lines give page 0 alone, 41 give pages 0 and
    // 1.
    for (int page = 0; page <= (lines - 1) / kLinesPerPage; ++page)
        pages.push_back(page);
    // Made before the loop, though still without rows, because the transactions need the table's
    // id.
    Statement result{
        makeExtractedTable(Uuid::random(), pages, std::nullopt, {}, 1, false, std::nullopt), {}};
    long balance = 100000;
    for (int line = 0; line < lines; ++line) {
        const long change = (line % 3 == 0) ? 12345 + line : -(2500 + 7 * line);
        balance += change;
        const std::string description = "Card purchase number " + std::to_string(line);
        rows.push_back(
            {placed(printDates && line % kLinesPerDay == 0 ? dayText(line) : "", 0.05, line),
             placed(description, 0.18, line), placed(money(change), 0.6, line),
             placed(money(balance), 0.8, line)});
        StatementTransaction transaction;
        transaction.date = dayText(line);
        transaction.description = description;
        transaction.amount = static_cast<double>(change) / 100;
        transaction.balance = static_cast<double>(balance) / 100;
        transaction.table = result.table.id;
        transaction.row = line + 1;
        result.summary.transactions.push_back(std::move(transaction));
    }
    result.table.rows = std::move(rows);
    result.table.columnRoles =
        std::vector<ColumnRoleGuess>{{ColumnRole::date, 0.9, "header"},
                                     {ColumnRole::description, 0.9, "header"},
                                     {ColumnRole::amount, 0.9, "header"},
                                     {ColumnRole::balance, 0.9, "header"}};
    return result;
}

void BM_FindMisalignedRows(benchmark::State& state) {
    const Statement input = statement(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(StatementVerifier::findMisalignedRows(
            input.summary.transactions, {input.table}, false, std::nullopt));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FindMisalignedRows)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

void BM_FindMisalignedRowsWithoutPrintedDates(benchmark::State& state) {
    const Statement input = statement(static_cast<int>(state.range(0)), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(StatementVerifier::findMisalignedRows(
            input.summary.transactions, {input.table}, false, std::nullopt));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FindMisalignedRowsWithoutPrintedDates)
    ->RangeMultiplier(4)
    ->Range(64, 4096)
    ->Complexity();

// Passes the summary whole, though statement() fills in nothing of it but the transactions.
void BM_ReadsAsPrinted(benchmark::State& state) {
    const Statement input = statement(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(StatementVerifier::readsAsPrinted(input.summary, {input.table}));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadsAsPrinted)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

} // namespace

BENCHMARK_MAIN();
