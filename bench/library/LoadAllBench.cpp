// Start-up reads every stored record in full. This writes a library of 10,000
// one-page statements (25 rows × 5 columns, a fragment on every cell and every
// page word, each with a role, a style and an alternative: about 70 KB each) into a temporary root,
// then times loadAll with the whole thread pool and with one thread. Target: under 2 s on 8 cores
// with a warm file cache. VX_BENCH_RECORDS changes the number of records.

#include <benchmark/benchmark.h>
#include <oneapi/tbb/global_control.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "library/DocumentStore.h"
#include "library/LibraryFixtures.h"

namespace {

using namespace vx;

// Fragments as a statement's reader leaves them: coordinates at full precision,
// a role, a style and an alternative reading. This brings a record to the
// size of a real one-page statement.
void dressLikeARealStatement(Document& document) {
    int n = 0;
    const auto dress = [&n](TextFragment& fragment) {
        ++n;
        BoundingBox& box = fragment.provenance.bbox;
        box.x += 1e-3 * std::sin(n);
        box.y += 1e-3 * std::cos(n);
        box.width += 1e-4 * std::sin(3.0 * n);
        box.height += 1e-4 * std::cos(5.0 * n);
        fragment.provenance.confidence = 0.9 + 0.05 * std::sin(7.0 * n);
        fragment.role = TextRole::body;
        fragment.style = TextStyle{n % 7 == 0, 8.5};
        fragment.alternatives = std::vector<std::string>{fragment.text + "l"};
    };
    for (Page& page : document.pages) {
        for (TextFragment& fragment : page.fragments)
            dress(fragment);
        for (ExtractedTable& table : page.tables)
            for (auto& row : table.rows)
                for (Cell& cell : row)
                    for (TextFragment& fragment : cell.fragments)
                        dress(fragment);
    }
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct BenchLibrary {
    std::filesystem::path root;
    std::size_t records = 0;
    std::uintmax_t bytes = 0;

    BenchLibrary() {
        const char* count = std::getenv("VX_BENCH_RECORDS");
        records = count ? static_cast<std::size_t>(std::strtoul(count, nullptr, 10)) : 10000;
        root = std::filesystem::temp_directory_path() /
               ("vx-library-bench-" + std::to_string(::getpid()));
        const DocumentStore store(root);
        for (std::size_t i = 0; i < records; ++i) {
            StoredDocument record = libraryfixtures::recordNamed(
                "Statement " + std::to_string(i) + ".pdf", static_cast<double>(i));
            record.document = libraryfixtures::statementDocument(record.sourceFileName, 1, 25, 5);
            dressLikeARealStatement(record.document);
            store.save(record);
            bytes += std::filesystem::file_size(store.folder(record.id) / "document.json");
        }
        std::fprintf(stderr, "library: %zu records, %.1f MB, %.1f KB each\n", records,
                     static_cast<double>(bytes) / 1e6,
                     static_cast<double>(bytes) / 1e3 / static_cast<double>(records));
    }
    ~BenchLibrary() { std::filesystem::remove_all(root); }
};

BenchLibrary& benchLibrary() {
    static BenchLibrary library;
    return library;
}

void runLoadAll(benchmark::State& state) {
    BenchLibrary& library = benchLibrary();
    const DocumentStore store(library.root);
    std::size_t loaded = 0;
    const std::string loadBefore = loadAverage();
    // The CPU time of every thread of the process, the pool's included.
    std::clock_t cpu = 0;
    double freeSeconds = 0;
    for (auto _ : state) {
        const std::clock_t cpuBefore = std::clock();
        auto records = store.loadAll();
        cpu += std::clock() - cpuBefore;
        loaded = records.size();
        benchmark::DoNotOptimize(records.data());
        // Freeing the records is not part of loading them (start-up keeps
        // them); it is reported on its own.
        state.PauseTiming();
        const auto freeStart = std::chrono::steady_clock::now();
        records = {};
        freeSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - freeStart).count();
        state.ResumeTiming();
    }
    if (loaded != library.records)
        state.SkipWithError("not every record was loaded");
    state.counters["free_s"] = freeSeconds / static_cast<double>(state.iterations());
    state.counters["process_cpu_s"] =
        static_cast<double>(cpu) / CLOCKS_PER_SEC / static_cast<double>(state.iterations());
    std::fprintf(stderr, "load average before %s, after %s\n", loadBefore.c_str(),
                 loadAverage().c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(library.bytes));
}

void BM_LoadAll(benchmark::State& state) {
    runLoadAll(state);
}
BENCHMARK(BM_LoadAll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_LoadAllOneThread(benchmark::State& state) {
    const oneapi::tbb::global_control oneThread(
        oneapi::tbb::global_control::max_allowed_parallelism, 1);
    runLoadAll(state);
}
BENCHMARK(BM_LoadAllOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
