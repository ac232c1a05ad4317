#pragma once

// Every glyph a page's own content stream draws, in drawing order, with its
// position, advance, pen position after it and em size in page space.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pdf/PdfDocument.h"

namespace vx {

// A drawn glyph. Its text, when the font maps it to any, is a range of the
// page's glyph text (PDFDrawnGlyphs::text): one page draws thousands of glyphs,
// and a record of its own for each text would be most of their memory.
struct PDFDrawnGlyph {
    double x = 0;
    double y = 0;
    double advance = 0;
    double penAfter = 0;
    double em = 0;
    std::uint32_t textStart = 0;
    std::uint32_t textLength = 0;
    bool hasText = false;
    bool reliable = false;
    friend bool operator==(const PDFDrawnGlyph&, const PDFDrawnGlyph&) = default;
};

struct PDFDrawnGlyphs {
    std::vector<PDFDrawnGlyph> glyphs;
    std::string text; // the glyphs' texts, one after another

    std::size_t size() const { return glyphs.size(); }
    bool empty() const { return glyphs.empty(); }
    const PDFDrawnGlyph& operator[](std::size_t i) const { return glyphs[i]; }
    // Nothing when the font maps the glyph to no text.
    std::optional<std::string_view> textOf(const PDFDrawnGlyph& glyph) const {
        if (!glyph.hasText)
            return std::nullopt;
        return std::string_view(text).substr(glyph.textStart, glyph.textLength);
    }
    std::optional<std::string_view> textOf(std::size_t i) const { return textOf(glyphs[i]); }
};

namespace PDFGlyphScanner {

// A bound on work: the most glyphs a page may draw.
inline constexpr std::size_t maxGlyphs = 200000;

// Empty when the page cannot be read or draws maxGlyphs glyphs or more.
// `expectedGlyphs`, when known (the characters of the page's text layer, say),
// sizes the result up front.
PDFDrawnGlyphs scanPageGlyphs(const pdf::PdfPage& page, std::size_t expectedGlyphs = 0);

} // namespace PDFGlyphScanner

} // namespace vx
