#pragma once

// One PDF page's own text layer as positioned fragments (in the unrotated page
// frame) and the glyphs it leaves out as invisible.

#include <functional>
#include <vector>

#include "core/Geometry.h"
#include "ingest/PDFPageScanner.h"
#include "ingest/TextLayerQuality.h"
#include "ingest/TrackedTokenJoin.h"
#include "platform/pdf/PageText.h"
#include "platform/pdf/PdfDocument.h"

namespace vx::PageContent {
struct Content;
}

namespace vx::PDFTextLayerExtractor {

struct TextLayer {
    std::vector<TextFragment> fragments;
    std::vector<DiscardedGlyph> discardedGlyphs;
    friend bool operator==(const TextLayer&, const TextLayer&) = default;
};

// What extraction reads of a page; a PDF page supplies it, and tests can
// supply their own text layer.
struct PageSource {
    const pdf::PageText* text = nullptr;
    pdf::Rect mediaBox;
    int rotation = 0;
    std::function<PageScanResult()> scanVisibility;
    TrackedTokenJoin::GlyphSource scanGlyphs;
    // The page is a scan whose text layer a recogniser wrote
    // (RecognisedTextLayer.h): every word of it is invisible, so no sign is
    // cut from a word for being invisible, and its fragments are recognised
    // text (TextSource::ocr).
    bool recognised = false;
};

PageSource pageSource(const pdf::PdfPage& page);

// Never fails: a page without usable text gives two empty lists.
TextLayer extractTextLayer(const pdf::PdfPage& page, int pageIndex, bool recognised = false);
// The same from the page's content already read; takes its visibility scan
// and glyphs.
TextLayer extractTextLayer(const pdf::PdfPage& page, int pageIndex, bool recognised,
                           PageContent::Content& content);
// The size the page's glyph list is made for up front.
std::size_t expectedGlyphs(const pdf::PdfPage& page);
TextLayer extractTextLayer(const PageSource& page, int pageIndex);
std::vector<TextFragment> extractTextLayerFragments(const pdf::PdfPage& page, int pageIndex);
// The measures of the page's whole text, with image coverage 0.
TextLayerQuality pageTextLayerMeasures(const pdf::PdfPage& page);

} // namespace vx::PDFTextLayerExtractor
