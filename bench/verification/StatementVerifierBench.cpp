// The whole statement check over generated statements of growing length. The
// candidate search runs it once per reading of a page, so its cost grows with
// every statement the search looks at. Every link adds up and an opening
// balance checks the first row, so the check runs to its confirmation items;
// in the second variant the dates of all but the first row of a day are
// carried down, which sends each of those rows looking upwards for its source.

#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "verification/StatementVerifier.h"

namespace {

using namespace vx;

constexpr int kLinesPerPage = 40;
constexpr int kLinesPerDay = 4;

std::string cents(long value) {
    const long whole = value / 100;
    const long part = value % 100 < 0 ? -(value % 100) : value % 100;
    return std::to_string(whole) + "." + (part < 10 ? "0" : "") + std::to_string(part);
}

Cell textAt(const std::string& text, double x, int line, TextSource source) {
    const double y = 0.1 + 0.02 * (line % kLinesPerPage);
    return cellFromFragments({TextFragment{
        text,
        Provenance(line / kLinesPerPage, {x, y, 0.006 * static_cast<double>(text.size()), 0.01},
                   source, 1.0),
        std::nullopt, std::nullopt, std::nullopt}});
}

struct Input {
    std::vector<ExtractedTable> tables;
    StatementSummary summary;
};

Input statement(int lines, bool carriedDates) {
    Input input;
    ExtractedTable table;
    table.id = Uuid::random();
    table.headerRowCount = 1;
    table.rows.push_back(
        {Cell{"Date", {}}, Cell{"Details", {}}, Cell{"Amount", {}}, Cell{"Balance", {}}});
    table.columnRoles = std::vector<ColumnRoleGuess>{{ColumnRole::date, 0.9, "header"},
                                                     {ColumnRole::description, 0.9, "header"},
                                                     {ColumnRole::amount, 0.9, "header"},
                                                     {ColumnRole::balance, 0.9, "header"}};
    long balance = 500000;
    input.summary.openingBalance = static_cast<double>(balance) / 100;
    for (int line = 0; line < lines; ++line) {
        const long change = (line % 4 == 0) ? 20000 + line : -(1500 + 3 * line);
        balance += change;
        const int day = line / kLinesPerDay;
        const std::string date = std::to_string(1 + day % 28) + "/" +
                                 std::to_string(1 + (day / 28) % 12) + "/" +
                                 std::to_string(2024 + day / (28 * 12));
        const bool carried = carriedDates && line % kLinesPerDay != 0;
        const std::string description = "Transfer reference " + std::to_string(line);
        table.rows.push_back(
            {textAt(date, 0.05, line, carried ? TextSource::filledDown : TextSource::textLayer),
             textAt(description, 0.18, line, TextSource::textLayer),
             textAt(cents(change), 0.6, line, TextSource::textLayer),
             textAt(cents(balance), 0.8, line, TextSource::textLayer)});
        input.summary.transactions.push_back(makeStatementTransaction({
            .date = date,
            .description = description,
            .amount = static_cast<double>(change) / 100,
            .balance = static_cast<double>(balance) / 100,
            .table = table.id,
            .row = line + 1,
            .page = line / kLinesPerPage,
            .dateFilledDown = carried,
        }));
    }
    for (int page = 0; page <= (lines - 1) / kLinesPerPage; ++page)
        table.pages.push_back(page);
    input.summary.closingBalance = static_cast<double>(balance) / 100;
    input.summary.reconciles = true;
    input.tables.push_back(std::move(table));
    return input;
}

void verify(benchmark::State& state, bool carriedDates) {
    const Input input = statement(static_cast<int>(state.range(0)), carriedDates);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            StatementVerifier::verifyStatement(input.summary, input.tables, false, std::nullopt, {},
                                               0, std::nullopt, false, VerifierRules{}));
    state.SetComplexityN(state.range(0));
}

void BM_VerifyStatement(benchmark::State& state) {
    verify(state, false);
}
BENCHMARK(BM_VerifyStatement)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

void BM_VerifyStatementWithCarriedDates(benchmark::State& state) {
    verify(state, true);
}
BENCHMARK(BM_VerifyStatementWithCarriedDates)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

} // namespace

BENCHMARK_MAIN();
