// Reads every page of arbitrary bytes the way the pipeline reads a PDF page:
// text layer, rulings, coverage, glyphs and a small rendering.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ingest/PDFGlyphScanner.h"
#include "ingest/PDFPageInspector.h"
#include "ingest/PDFRulingExtractor.h"
#include "ingest/PDFTextLayerExtractor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    const auto document =
        pdf::PdfDocument::openBytes(std::string(reinterpret_cast<const char*>(data), size));
    const int pages = document.pageCount() < 4 ? document.pageCount() : 4;
    for (int i = 0; i < pages; ++i) {
        const pdf::PdfPage page{&document, i};
        const auto layer = PDFTextLayerExtractor::extractTextLayer(page, i);
        const auto verdict =
            TextLayerQuality::textLayerVerdict(PDFTextLayerExtractor::pageTextLayerMeasures(page));
        (void)verdict;
        (void)layer;
        PDFRulingExtractor::extractRulings(page);
        PDFPageInspector::largestImageShare(page);
        PDFGlyphScanner::scanPageGlyphs(page);
        PDFPageInspector::renderPageImage(page, 0.05);
    }
    return 0;
}
