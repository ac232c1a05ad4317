// Time of the grid builder per page for pages of 200 to 20,000 words: a
// statement-like mix of table rows, wrapped descriptions and paragraphs of
// running text. Words keep the size and line pitch of a printed statement
// whatever their count, so a large page runs on below y = 1 (nothing in the
// builder depends on the page's bottom edge) and every distance the builder
// measures in page fractions keeps its meaning.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "grid/Deskew.h"
#include "grid/GridBuilder.h"

namespace {

using vx::TextFragment;

// Generates the words of a synthetic page and times the grid builder on them, once upright and
// once tilted. pageLines decides which words stand on which line and where each cell starts,
// generatePage turns them into positioned fragments, and both benchmarks do this before their
// timed loops. They report the number of fragments really generated as the problem size, because
// the requested count is only a lower bound.
struct Cell {
    // Left edge of the first word as a fraction of the page width; generatePage sets the following
    // words to its right.
    double x;
    std::vector<std::string> words;
};

// Adds whole rows until the count is reached, so the result can run slightly over: a request for
// 200 words stops after row 28 with 202. Any positive request up to 47 gives 47, the size of the
// first pass with its paragraph lines and titles.
std::vector<std::vector<Cell>> pageLines(int wordCount) {
    // The fixed seed gives every run of the same build the same words, which keeps timings
    // comparable.
    std::mt19937 random(42);
    const std::vector<std::string> vocabulary{"Card", "payment", "to",    "Corner",
                                              "Shop", "Salary",  "Rent",  "Transfer",
                                              "from", "savings", "Books", "Fuel"};
    std::uniform_int_distribution<std::size_t> pick(0, vocabulary.size() - 1);
    std::uniform_int_distribution<int> cents(100, 999999);
    const auto amount = [&] {
        const int value = cents(random);
        // Adding 100 and dropping the first digit keeps a leading zero in the cents: 1205 becomes
        // 12.05.
        return std::to_string(value / 100) + "." + std::to_string(100 + value % 100).substr(1);
    };

    std::vector<std::vector<Cell>> lines;
    int words = 0;
    // The words are counted before the line is moved away, and this count is what ends the row
    // loop.
    const auto add = [&](std::vector<Cell> line) {
        for (const auto& cell : line)
            words += static_cast<int>(cell.words.size());
        lines.push_back(std::move(line));
    };
    for (int row = 0; words < wordCount; ++row) {
        // Every 40 rows the table is interrupted by three lines of text in two blocks, the first
        // spanning 0.08 to 0.29 and the second starting at 0.42, and then the titles come again.
        if (row % 40 == 0) {
            for (int i = 0; i < 3; ++i)
                add({{0.08, {"lorem", "ipsum", "dolor", "amets", "conse", "adipi"}},
                     {0.42, {"seddo", "eiusm", "tempo", "incid", "utlab", "dolor"}}});
            add({{0.05, {"Date"}},
                 {0.15, {"Description"}},
                 {0.55, {"Debit"}},
                 {0.7, {"Credit"}},
                 {0.85, {"Balance"}}});
        }
        std::vector<std::string> description{vocabulary[pick(random)], vocabulary[pick(random)]};
        if (row % 3 == 0)
            description.push_back(vocabulary[pick(random)]);
        // Debit and credit alternate, and the unused one gets no cell at all, so a row has four
        // cells under five titles.
        const bool debit = row % 2 == 0;
        add({{0.05, {std::to_string(1 + row % 28) + "/02"}},
             {0.15, description},
             {debit ? 0.55 : 0.7, {amount()}},
             {0.85, {amount()}}});
        // Rows 5, 15, 25 and so on get a second line with words only at the description's left
        // edge, as a wrapped description would.
        if (row % 10 == 5)
            add({{0.15, {vocabulary[pick(random)], vocabulary[pick(random)]}}});
    }
    return lines;
}

std::vector<TextFragment> generatePage(int wordCount) {
    const auto lines = pageLines(wordCount);
    const double pitch = 0.015;
    const double height = 0.01;
    std::vector<TextFragment> fragments;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double y = 0.05 + pitch * static_cast<double>(i);
        for (const auto& cell : lines[i]) {
            double x = cell.x;
            for (const auto& word : cell.words) {
                // Width grows with the letter count: Transfer at x = 0.15 is 0.048 wide, and the
                // next word starts at 0.204.
                const double width = 0.006 * static_cast<double>(word.size());
                fragments.push_back(TextFragment{
                    word, vx::Provenance(0, {x, y, width, height}, vx::TextSource::textLayer, 1.0),
                    std::nullopt, std::nullopt, std::nullopt});
                x += width + 0.006;
            }
        }
    }
    return fragments;
}

void BM_GridBuild(benchmark::State& state) {
    const auto fragments = generatePage(static_cast<int>(state.range(0)));
    const vx::GridBuilder builder;
    std::size_t cells = 0;
    for (auto _ : state) {
        const auto tables = builder.buildPageTables(fragments, 0, {});
        benchmark::DoNotOptimize(tables);
        // Reset in each pass so that the counter shows the cells of one build, not a sum over
        // iterations.
        cells = 0;
        for (const auto& table : tables)
            cells += static_cast<std::size_t>(table.rowCount() * table.columnCount());
    }
    state.counters["words"] = static_cast<double>(fragments.size());
    state.counters["cells"] = static_cast<double>(cells);
    state.SetComplexityN(static_cast<benchmark::IterationCount>(fragments.size()));
}

BENCHMARK(BM_GridBuild)
    ->Arg(200)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// A scanned page tilted by one degree: the skew is estimated over 101 trial
// angles, the words turned upright and the tables built and turned back.
void BM_DeskewAndRegrid(benchmark::State& state) {
    auto fragments = generatePage(static_cast<int>(state.range(0)));
    const double skew = 0.0175;
    for (auto& fragment : fragments) {
        const vx::BoundingBox& box = fragment.bbox();
        // Tilting happens before the timed loop. The 0.77 here has to match the one given to
        // deskewAndRegrid below, so that both work with the same page proportion.
        const vx::BoundingBox around =
            vx::Deskew::rotateBox(box.x, box.y, box.width, box.height, skew, 0.77);
        // The box around a rotated word is larger than the word, so only its centre is taken over
        // and the word keeps its own width and height.
        fragment.provenance.bbox.x = around.midX() - box.width / 2;
        fragment.provenance.bbox.y = around.midY() - box.height / 2;
    }
    const vx::GridBuilder builder;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            vx::Deskew::deskewAndRegrid(fragments, 0, std::nullopt, 0.77, builder));
    state.counters["words"] = static_cast<double>(fragments.size());
    state.SetComplexityN(static_cast<benchmark::IterationCount>(fragments.size()));
}

BENCHMARK(BM_DeskewAndRegrid)
    ->Arg(200)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

} // namespace

BENCHMARK_MAIN();
