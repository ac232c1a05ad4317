// Reads every page of arbitrary bytes the way the pipeline reads a PDF page:
// one walk of its content (visibility, glyphs, rulings, vector ink), the text
// layer from it, coverage, a small rendering and a slice of one.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ingest/PDFPageInspector.h"
#include "ingest/PDFTextLayerExtractor.h"
#include "ingest/PageContent.h"

// fontconfig loses a few bytes of its own while it parses its configuration
// files, once per process; that is not ours to find.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

// Poppler and fontconfig set up their process-wide state once; doing it here
// keeps it out of the first input's allocations.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vx::pdf::PdfDocument::openBytes("");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    const auto document =
        pdf::PdfDocument::openBytes(std::string(reinterpret_cast<const char*>(data), size));
    const int pages = document.pageCount() < 4 ? document.pageCount() : 4;
    for (int i = 0; i < pages; ++i) {
        const pdf::PdfPage page{&document, i};
        auto content =
            PageContent::read(page, {PDFTextLayerExtractor::expectedGlyphs(page), 300.0 / 72});
        const auto layer = PDFTextLayerExtractor::extractTextLayer(page, i, false, content);
        const auto verdict =
            TextLayerQuality::textLayerVerdict(PDFTextLayerExtractor::pageTextLayerMeasures(page));
        (void)verdict;
        (void)layer;
        PDFPageInspector::largestImageShare(page);
        PDFPageInspector::renderPageImage(page, 0.05);
        // A slice, as the page's ink regions are drawn: glyphs outside it are
        // left out by their font's reach.
        if (const auto drawn = PDFPageInspector::renderedSize(page, 0.1))
            document.renderRegion(
                i, 0.1,
                {drawn->width / 4, drawn->height / 4, drawn->width / 2 + 1, drawn->height / 2 + 1});
    }
    return 0;
}
