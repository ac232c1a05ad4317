#pragma once

// Everything the reading takes from a page's content stream, from one walk of
// it: the visibility scan, the drawn glyphs, the ruling lines, whether the page
// draws raster content, and its vector ink when asked for.

#include <cstddef>
#include <optional>
#include <vector>

#include "core/Document.h"
#include "ingest/PDFGlyphScanner.h"
#include "ingest/PDFPageScanner.h"
#include "ingest/PDFVectorInk.h"
#include "platform/pdf/PdfDocument.h"

namespace vx::PageContent {

struct Request {
    // Sizes the glyph list up front (see PDFGlyphScanner::scanPageGlyphs).
    std::size_t expectedGlyphs = 0;
    // The scale the ink is modelled at; no ink without it.
    std::optional<double> inkPixelsPerPoint;
};

struct Content {
    PageScanResult visibility;
    PDFDrawnGlyphs glyphs;
    std::vector<RulingLine> rulings;
    bool drawsRaster = false;
    std::optional<PDFVectorInk::Ink> ink;
};

// Each part is what its own scan of the page gives (scanPageVisibility,
// scanPageGlyphs, extractRulings, drawsRasterContent, extractVectorInk).
Content read(const pdf::PdfPage& page, const Request& request);

} // namespace vx::PageContent
