// Start-up reads every stored record in full. This writes a library of 10,000
// one-page statements (25 rows × 5 columns, a fragment on every cell and every
// page word: about 70 KB each) into a temporary root, then times loadAll with
// the whole thread pool and with one thread. Target: under 2 s on 8 cores with
// a warm file cache. VX_BENCH_RECORDS changes the number of records.

#include <benchmark/benchmark.h>
#include <oneapi/tbb/global_control.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "library/DocumentStore.h"
#include "library/LibraryFixtures.h"

namespace {

using namespace vx;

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
    for (auto _ : state) {
        const auto records = store.loadAll();
        loaded = records.size();
        benchmark::DoNotOptimize(records.data());
    }
    if (loaded != library.records)
        state.SkipWithError("not every record was loaded");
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
