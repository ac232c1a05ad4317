// Header detection and the role cascade over generated statement tables of
// growing length. The cascade's worst case without a model is a table whose
// six money-shaped columns all stay open, so that every plausible money
// labelling is judged against the whole body.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "columns/RoleCascade.h"
#include "grid/HeaderDetector.h"

namespace {

using namespace vx;

std::string money(long cents) {
    const long whole = cents / 100;
    const long part = cents % 100;
    return std::to_string(whole) + "." + (part < 10 ? "0" : "") + std::to_string(part);
}

// Date | Details | Paid out | Paid in | Balance | Fee | Rate | Points: a
// header row over `rows` transactions whose balance adds up.
ExtractedTable statement(int rows, bool withHeader) {
    std::vector<std::vector<Cell>> cells;
    const auto text = [](std::string value) { return Cell{std::move(value), {}}; };
    if (withHeader) {
        cells.push_back({text("Date"), text("Details"), text("Paid out"), text("Paid in"),
                         text("Balance"), text("Fee"), text("Rate"), text("Points")});
    }
    long balance = 100000;
    for (int r = 0; r < rows; ++r) {
        const long change = (r % 3 == 0) ? 12345 + r : -(2500 + 7 * r);
        balance += change;
        cells.push_back({text(std::to_string(1 + r % 28) + "/05/2024"),
                         text("Card purchase number " + std::to_string(r)),
                         change < 0 ? emptyCell() : text(money(change)),
                         change < 0 ? text(money(-change)) : emptyCell(), text(money(balance)),
                         text(money(100 + r % 7)), text(money(250 + r % 5)),
                         text(money(1000 + r))});
    }
    return makeExtractedTable(Uuid::random(), {0}, std::nullopt, std::move(cells),
                              withHeader ? 1 : 0, false, std::nullopt);
}

void BM_DetectHeader(benchmark::State& state) {
    const ExtractedTable table = statement(static_cast<int>(state.range(0)), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(HeaderDetector::detectHeader(table, {}));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DetectHeader)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

void BM_RoleCascadeWithoutHeader(benchmark::State& state) {
    const ExtractedTable table = statement(static_cast<int>(state.range(0)), false);
    const auto rules = HeaderDetector::rolesFromHeaderText(table, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(RoleCascade::decideRoles(table, rules, 0, std::nullopt, false));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RoleCascadeWithoutHeader)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

void BM_RoleCascadeUnion(benchmark::State& state) {
    const ExtractedTable table = statement(static_cast<int>(state.range(0)), true);
    const auto rules = HeaderDetector::rolesFromHeaderText(table, 1);
    RoleCascade::ModelAnswers answers;
    for (const int column : RoleCascade::openColumns(table, rules, 1)) {
        RoleCascade::LabelProbabilities probabilities;
        probabilities.fill(0.1);
        answers.emplace(column, probabilities);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(RoleCascade::decideRolesUnion(table, rules, 1, answers));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RoleCascadeUnion)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

} // namespace

BENCHMARK_MAIN();
