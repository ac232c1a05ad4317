// Reads a generated 50-page statement the way the pipeline reads PDF pages
// (fragments, discarded glyphs, rulings, coverage and verdict for every page)
// and sets it beside `pdftotext -bbox-layout` on the same file.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ingest/PDFPageInspector.h"
#include "ingest/PDFRulingExtractor.h"
#include "ingest/PDFTextLayerExtractor.h"
#include "ingest/PdfWriter.h"

namespace {

// Writes a PDF statement in memory and times two readers on the same bytes: the in-process page
// extraction and an external command. statement draws the pages as content streams, statementBytes
// keeps the one finished file for both benchmarks, and readDocument runs the extraction steps page
// by page. Both report pages per second of wall-clock time.
constexpr int pageCount = 50;
// Rows step down 15 points from y = 690, so row 39 stands at 105. More than 42 rows would run past
// the frame's bottom edge at y = 60.
constexpr int rowsPerPage = 40;

// Gives a fixed-width amount for any n from zero up, since the leading digit stays within 1 to 9
// and the rest is zero-padded: 205 becomes 8,585.05.
std::string amountText(int n) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d,%03d.%02d", 1 + n % 9, (n * 37) % 1000, n % 100);
    return buffer;
}

std::string statement() {
    vx::testing::PdfWriter writer;
    const int regular = writer.addSimpleFont("Helvetica");
    const int bold = writer.addSimpleFont("Helvetica-Bold", 600);
    const std::string resources =
        "<< /Font << /F1 " + writer.ref(regular) + " /F2 " + writer.ref(bold) + " >> >>";
    for (int page = 0; page < pageCount; ++page) {
        // Fills a grey title bar first, then sets the fill colour back to black, which the text
        // and the row lines below also use.
        std::string c = "0.9 g 40 720 532 24 re f 0 g BT /F2 12 Tf 48 728 Td (Account statement "
                        "page " +
                        std::to_string(page + 1) + ") Tj ET ";
        // The frame and the column lines are stroked paths, whereas the row lines below are thin
        // filled rectangles, so the ruling extractor meets both forms.
        c += "0.5 w 40 60 m 572 60 l S 40 60 532 650 re S 120 60 m 120 710 l S 420 60 m 420 "
             "710 l S 500 60 m 500 710 l S ";
        for (int row = 0; row < rowsPerPage; ++row) {
            const int y = 690 - row * 15;
            // Numbers the rows through the whole document, so that merchants differ from page to
            // page: page index 5, row 5 is 205.
            const int n = page * rowsPerPage + row;
            c += "40 " + std::to_string(y - 4) + " 532 0.5 re f ";
            c += "BT /F1 9 Tf 48 " + std::to_string(y) + " Td (" + std::to_string(1 + row % 28) +
                 "/" + std::to_string(1 + page % 12) + "/2026) Tj ET ";
            c += "BT /F1 9 Tf 128 " + std::to_string(y) + " Td (Card payment to merchant " +
                 std::to_string(n) + ") Tj ET ";
            if (row % 10 == 5)
                c += "BT /F1 9 Tf 2.2 Tc 428 " + std::to_string(y) + " Td (" + amountText(n) +
                     ") Tj ET ";
            else
                c += "BT /F1 9 Tf 428 " + std::to_string(y) + " Td (" + amountText(n) +
                     ") Tj 3 Tr 0 0 Td (-) Tj ET ";
            // Multiplying by 7 sets this column apart from the one before it: row 205 shows
            // 5,095.35 here.
            c += "BT /F1 9 Tf 508 " + std::to_string(y) + " Td (" + amountText(n * 7) + ") Tj ET ";
        }
        writer.addPage(c, resources);
    }
    return writer.build();
}

// Built on the first call and kept until the program ends, so the returned reference stays valid
// and both benchmarks read identical bytes.
const std::string& statementBytes() {
    static const std::string bytes = statement();
    return bytes;
}

int readDocument(const std::string& bytes) {
    // Opening the document is part of each timed read. The pages point back to it, so it has to
    // outlive them.
    const auto document = vx::pdf::PdfDocument::openBytes(bytes);
    int fragments = 0;
    for (int i = 0; i < document.pageCount(); ++i) {
        const vx::pdf::PdfPage page{&document, i};
        const auto layer = vx::PDFTextLayerExtractor::extractTextLayer(page, i);
        const auto rulings = vx::PDFRulingExtractor::extractRulings(page);
        auto quality = vx::PDFTextLayerExtractor::pageTextLayerMeasures(page);
        // The image share comes from a separate inspection and has to be filled in before the
        // verdict is taken from these measures.
        quality.imageCoverage = vx::PDFPageInspector::largestImageShare(page);
        benchmark::DoNotOptimize(vx::TextLayerQuality::textLayerVerdict(quality));
        benchmark::DoNotOptimize(rulings.data());
        // Discarded glyphs count too; the total gives the caller a result that depends on every
        // page.
        fragments += static_cast<int>(layer.fragments.size() + layer.discardedGlyphs.size());
    }
    return fragments;
}

void BM_ReadStatement(benchmark::State& state) {
    const std::string& bytes = statementBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(readDocument(bytes));
    state.counters["pages/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * pageCount, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadStatement)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same file through the poppler command-line tool, process start included.
void BM_PdftotextBboxLayout(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() / "vx-bench-statement.pdf";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the command opens it.
    std::ofstream(path, std::ios::binary) << statementBytes();
    // The quotes keep a path with spaces in one argument, and the output is thrown away so that no
    // result file is written.
    const std::string command = "pdftotext -bbox-layout '" + path.string() + "' /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("pdftotext failed");
    state.counters["pages/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * pageCount, benchmark::Counter::kIsRate);
    std::filesystem::remove(path);
}
// The work happens in a child process, whose CPU time this process's own clock does not count, so
// real time is needed here.
BENCHMARK(BM_PdftotextBboxLayout)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
