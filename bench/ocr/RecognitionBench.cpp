// Recognition time per A4 page rendered at twice the PDF scale, for the
// document recogniser and for the PP-OCR reader, on one thread and on all cores;
// and what putting back the spaces between words adds to the PP-OCR read.

#include <cmath>
#include <optional>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/RuleSwitch.h"
#include "ocr/DocumentRecognizer.h"
#include "ocr/PPOCRv6Reader.h"
#include "ocr/PageRenderer.h"
#include "ocr/WordSpaces.h"
#include "platform/concurrency/Tasks.h"
#include "platform/text/Text.h"

namespace vx {
namespace {

const Image& page() {
    static const Image image = testing::a4StatementPage();
    return image;
}

int cores() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void perPage(benchmark::State& state, int pagesPerIteration) {
    state.counters["seconds_per_page"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * pagesPerIteration,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void documentSingleThread(benchmark::State& state) {
    const VisionDocumentRecognizer recognizer;
    (void)recognizer.recognizeDocument(page(), 0); // starts this thread's engine
    for (auto _ : state)
        benchmark::DoNotOptimize(recognizer.recognizeDocument(page(), 0));
    perPage(state, 1);
}

// One page per core at once: the throughput of a multi-page document.
void documentAllCores(benchmark::State& state) {
    const VisionDocumentRecognizer recognizer;
    const int pages = cores();
    for (auto _ : state) {
        std::vector<std::size_t> counts(static_cast<std::size_t>(pages));
        parallelFor(0, pages, [&](int i) {
            counts[static_cast<std::size_t>(i)] =
                recognizer.recognizeDocument(page(), i).fragments.size();
        });
        benchmark::DoNotOptimize(counts);
    }
    perPage(state, pages);
}

// The reader runs its models one page at a time; all cores work inside each run.
void ppocr(benchmark::State& state, int threads) {
    const auto reader = PPOCRv6Reader::loadPPOCRModels(VX_BENCH_MODEL_DIR, Model::Options{threads});
    if (!reader) {
        state.SkipWithError("PP-OCR models are not installed (run scripts/setup)");
        return;
    }
    (void)reader->readPPOCR(page()); // the runtime's first run prepares its buffers
    for (auto _ : state)
        benchmark::DoNotOptimize(reader->readPPOCR(page()));
    perPage(state, 1);
}

void ppocrSingleThread(benchmark::State& state) {
    ppocr(state, 1);
}
void ppocrAllCores(benchmark::State& state) {
    ppocr(state, 0);
}
// The reader without putting back the spaces between words: the cost of the
// restoration inside the read is the difference to ppocrSingleThread.
void ppocrSingleThreadWithoutWordSpaces(benchmark::State& state) {
    RuleSwitch::withRulesOff({Rule::ocrWordSpaces}, [&] { ppocr(state, 1); });
}

// The page's lines as the reader reads them before any space is put back;
// none (the benchmark skipped) without the models.
std::optional<std::vector<PPOCRLine>> linesWithoutSpaces(benchmark::State& state) {
    const auto reader = PPOCRv6Reader::loadPPOCRModels(VX_BENCH_MODEL_DIR, Model::Options{1});
    if (!reader) {
        state.SkipWithError("PP-OCR models are not installed (run scripts/setup)");
        return std::nullopt;
    }
    return RuleSwitch::withRulesOff({Rule::ocrWordSpaces},
                                    [&] { return reader->readPPOCR(page()); });
}

// The reader's own restoration over one page's lines, on crops of the sizes
// the reader cuts (48 pixels high): the blank paper between characters, the
// spaces from the steps and the protected amounts and dates.
void wordSpacesFromSteps(benchmark::State& state) {
    const auto lines = linesWithoutSpaces(state);
    if (!lines)
        return;
    struct Crop {
        std::string text;
        std::vector<std::uint8_t> pixels;
        int width = 0;
        std::vector<double> centres;
        std::vector<double> steps;
    };
    std::vector<Crop> crops;
    const double W = page().width();
    const double H = page().height();
    for (const auto& line : *lines) {
        if (!line.charX || line.box.height <= 0)
            continue;
        Crop crop;
        crop.text = line.text;
        crop.width = std::max(
            1, static_cast<int>(std::ceil(line.box.width * W * 48 / (line.box.height * H))));
        crop.pixels.assign(static_cast<std::size_t>(crop.width) * 48 * 4, 255);
        for (const double x : *line.charX) {
            const double column = (x - line.box.x) / line.box.width * crop.width;
            crop.centres.push_back(column);
            crop.steps.push_back(column / 8);
        }
        crops.push_back(std::move(crop));
    }
    for (auto _ : state) {
        for (const auto& crop : crops) {
            const auto characters = text::graphemes(crop.text);
            auto breaks = WordSpaces::breaksFromSteps(
                characters, crop.steps,
                WordSpaces::blankWidths(crop.pixels, crop.width, 48, crop.centres));
            PPOCRLine line;
            line.text = crop.text;
            benchmark::DoNotOptimize(WordSpaces::withSpaces(std::move(line), std::move(breaks)));
        }
    }
    perPage(state, 1);
}

// The spaces put back from the document recogniser's words over one page's lines.
void wordSpacesFromWords(benchmark::State& state) {
    const auto lines = linesWithoutSpaces(state);
    if (!lines)
        return;
    const auto words = VisionDocumentRecognizer().recognizeDocument(page(), 0).fragments;
    for (auto _ : state)
        benchmark::DoNotOptimize(WordSpaces::restoreFromWords(*lines, words));
    perPage(state, 1);
}

BENCHMARK(documentSingleThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(documentAllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(ppocrSingleThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(ppocrAllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(ppocrSingleThreadWithoutWordSpaces)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);
BENCHMARK(wordSpacesFromSteps)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1);
BENCHMARK(wordSpacesFromWords)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1);

} // namespace
} // namespace vx

BENCHMARK_MAIN();
