// The chain passes over statements of 100 to 10,000 transactions, one table per
// 40 rows, with one misread digit in every 25 rows. Each table's pass finds its
// rows and its account segment by scanning the whole transaction list, so the
// work grows with rows times tables; the memos keep repeated texts cheap.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "statement/ChainConsistency.h"
#include "statement/ChainDirections.h"
#include "statement/chain/ChainFixture.h"

namespace {

using namespace vx;
using namespace vx::StatementExtractor;

std::string money(long cents) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%ld.%02ld", cents < 0 ? "-" : "",
                  std::labs(cents) / 100, std::labs(cents) % 100);
    return buffer;
}

testing::Chain statement(int rows) {
    testing::Chain chain;
    long balance = 500000;
    std::vector<testing::Line> lines;
    for (int r = 0; r < rows; ++r) {
        const long amount = (r * 7919L) % 30000 - 15000;
        balance += amount;
        std::string printed = money(amount);
        if (r % 25 == 12)
            printed[printed.size() - 4] = printed[printed.size() - 4] == '7' ? '1' : '7';
        lines.push_back({printed, money(balance)});
        if (lines.size() == 40 || r + 1 == rows) {
            chain.add(lines, TextSource::ocr, ColumnRole::amount, r / 40);
            lines.clear();
        }
    }
    return chain;
}

void chainPasses(benchmark::State& state) {
    const testing::Chain original = statement(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        testing::Chain chain = original;
        std::vector<ChainRepair> repairs;
        for (const auto& entry : chain.tables)
            runTableChainChecks({&entry.table, std::nullopt, entry.roles, 1, false},
                                chain.transactions, {}, false, repairs, chain.sources);
        for (const auto& entry : chain.tables) {
            const auto rows = fragmentRows(chain.transactions, entry.table.id);
            const auto made =
                repairChainReadings(chain.transactions, entry.table, false, chain.sources, {}, {},
                                    false, chainLinks(chain.transactions, rows, {}), {}, repairs);
            repairs.insert(repairs.end(), made.begin(), made.end());
        }
        benchmark::DoNotOptimize(chainConsistency(chain.transactions));
        benchmark::DoNotOptimize(repairs);
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(chainPasses)->RangeMultiplier(10)->Range(100, 10000)->Complexity();

} // namespace

BENCHMARK_MAIN();
