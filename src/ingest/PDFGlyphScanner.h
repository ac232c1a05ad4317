#pragma once

// Every glyph a page's own content stream draws, in drawing order, with its
// position, advance, pen position after it and em size in page space.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ingest/ContentWalk.h"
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
    friend bool operator==(const PDFDrawnGlyphs&, const PDFDrawnGlyphs&) = default;
};

namespace PDFGlyphScanner {

// A bound on work: the most glyphs a page may draw.
inline constexpr std::size_t maxGlyphs = 200000;

// The scan as one handler of a walk of the page's content. Making it reads the
// page's font resources, and throws what reading them throws.
class GlyphScan final : public ingest::ContentHandler {
public:
    GlyphScan(const pdf::PdfPage& page, std::size_t expectedGlyphs);
    ~GlyphScan() override;
    void handle(ingest::ContentOp op, ingest::Operands operands,
                const ingest::ContentWalk& walk) override;
    // Empty when the page draws maxGlyphs glyphs or more.
    PDFDrawnGlyphs finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Empty when the page cannot be read or draws maxGlyphs glyphs or more.
// `expectedGlyphs`, when known (the characters of the page's text layer, say),
// sizes the result up front.
PDFDrawnGlyphs scanPageGlyphs(const pdf::PdfPage& page, std::size_t expectedGlyphs = 0);

} // namespace PDFGlyphScanner

} // namespace vx
