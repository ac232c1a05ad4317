#pragma once

// Every glyph a page's own content stream draws, in drawing order, with its
// position, advance, pen position after it and em size in page space.

#include <optional>
#include <string>
#include <vector>

#include "platform/pdf/PdfDocument.h"

namespace vx {

struct PDFDrawnGlyph {
    std::optional<std::string> text;
    double x = 0;
    double y = 0;
    double advance = 0;
    double penAfter = 0;
    double em = 0;
    bool reliable = false;
    friend bool operator==(const PDFDrawnGlyph&, const PDFDrawnGlyph&) = default;
};

namespace PDFGlyphScanner {

inline constexpr std::size_t maxGlyphs = 200000;

// Empty when the page cannot be read or draws maxGlyphs glyphs or more.
std::vector<PDFDrawnGlyph> scanPageGlyphs(const pdf::PdfPage& page);

} // namespace PDFGlyphScanner

} // namespace vx
