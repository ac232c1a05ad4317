/*
 * Turns the text operators of a page's content walk into one record per glyph, carrying its own
 * pen matrix forward by each glyph's width and spacing. The walk supplies the text state and the
 * line matrix, the font supplies widths and text, and fonts load on first use. Once a glyph has no
 * known width the pen is in doubt, and later glyphs are marked unreliable until the walk sets the
 * line again. GlyphScan takes part in a caller's walk, scanPageGlyphs runs one itself, and
 * finish() must come after the last operator.
 */
#include "ingest/PDFGlyphScanner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "ingest/PDFFonts.h"
#include "ingest/PageResources.h"

namespace vx::PDFGlyphScanner {

namespace {

using ingest::ContentOp;
using ingest::ContentWalk;
using ingest::Operands;
using ingest::TextState;
using pdf::AffineTransform;
using pdf::Point;

// A glyph's position is reliable only in upright text: its matrix shears by
// at most this share of its scale. Reason for the value not recorded.
constexpr double uprightShear = 0.001;

class Scanner {
public:
    Scanner(pdf::PdfObject fonts, std::size_t expectedGlyphs)
        : fontResources_(std::move(fonts)) {
        // A large hint cannot reserve room for more than maxGlyphs records.
        const std::size_t reserved = std::min(expectedGlyphs, maxGlyphs);
        drawn.glyphs.reserve(reserved);
        drawn.text.reserve(reserved);
    }

    PDFDrawnGlyphs drawn;

    void handle(ContentOp op, Operands& operands, const ContentWalk& walk) {
        walk_ = &walk;
        // The pen restarts here, before the switch, so the string of ' or " is drawn from the new
        // line. A set line also clears the doubt left by a glyph of unknown width.
        if (walk.isLineSet()) {
            pen_ = walk.lineMatrix();
            positionKnown_ = true;
        }
        switch (op) {
        case ContentOp::Tj:
        case ContentOp::quote:
        case ContentOp::doubleQuote:
            // ' and " show their string only when the walk took their operands.
            if (op == ContentOp::Tj || walk.isLineSet())
                if (const auto s = operands.popString())
                    showString(*s);
            break;
        case ContentOp::TJ:
            if (const auto* a = operands.popArray()) {
                const TextState& text = walk.state().text;
                for (const auto& element : *a) {
                    if (element.kind == pdf::ContentOperand::Kind::string) {
                        showString(element.text);
                    } else if (element.isNumber()) {
                        // Adjustments are thousandths of the font size taken away from the pen:
                        // -250 at size 12 and horizontal scale 1 moves it 3 units right.
                        advance(-element.number / 1000 * text.fontSize * text.horizontalScale);
                    }
                }
            }
            break;
        case ContentOp::Do:
        case ContentOp::BI:
            // An object or inline image gets an empty, unreliable record, which keeps its place in
            // the drawing order.
            if (drawn.glyphs.size() < maxGlyphs)
                drawn.glyphs.push_back(PDFDrawnGlyph{});
            break;
        default:
            break;
        }
    }

private:
    void advance(double tx) {
        // The shift is applied before the pen matrix, so it follows the text's own scale and
        // direction.
        pen_ = AffineTransform::concat(AffineTransform::translation(tx, 0), pen_);
    }

    const PDFFonts::FontInfo& font() {
        static const PDFFonts::FontInfo unusable = [] {
            PDFFonts::FontInfo f;
            f.usable = false;
            return f;
        }();
        const auto& name = walk_->state().text.fontName;
        if (!name)
            return unusable;
        // Map elements do not move on a rehash, so the returned reference survives later loads.
        auto it = fonts_.find(*name);
        if (it == fonts_.end())
            it = fonts_.emplace(*name, PDFFonts::loadFontInfo(fontResources_.get(*name))).first;
        return it->second;
    }

    void showString(std::string_view bytes) {
        auto& glyphs = drawn.glyphs;
        if (glyphs.size() >= maxGlyphs || bytes.empty())
            return;
        const PDFFonts::FontInfo& f = font();
        const TextState& state = walk_->state().text;
        const AffineTransform& ctm = walk_->state().ctm;
        const std::size_t step = f.twoByte ? 2 : 1;
        // A two-byte string of odd length loses its last byte.
        for (std::size_t i = 0; i + step <= bytes.size(); i += step) {
            if (glyphs.size() >= maxGlyphs)
                return;
            std::int64_t code = static_cast<unsigned char>(bytes[i]);
            if (f.twoByte)
                code = code * 256 + static_cast<unsigned char>(bytes[i + 1]);
            const AffineTransform m = AffineTransform::concat(pen_, ctm);
            const Point origin = m.apply(Point{0, state.rise});
            const double em = state.fontSize * std::sqrt(m.c * m.c + m.d * m.d);
            std::optional<double> w;
            if (f.usable)
                w = f.glyphWidth(code);
            const double wordSpacing = (code == 32 && !f.twoByte) ? state.wordSpacing : 0;
            // An unknown width counts as 0, yet spacing still moves the pen. Width 500 at size 12
            // with character spacing 1 and horizontal scale 1 gives 7.
            const double tx =
                (state.charSpacing + state.fontSize * w.value_or(0) / 1000 + wordSpacing) *
                state.horizontalScale;
            advance(tx);
            const double penAfter =
                AffineTransform::concat(pen_, ctm).apply(Point{0, state.rise}).x;
            PDFDrawnGlyph glyph;
            glyph.x = origin.x;
            glyph.y = origin.y;
            // The glyph's own width without spacing; penAfter includes the spacing.
            glyph.advance = w ? m.a * (state.fontSize * *w / 1000) * state.horizontalScale : 0;
            glyph.penAfter = penAfter;
            glyph.em = em;
            // positionKnown_ still speaks of the glyphs before this one. Mirrored or turned text
            // fails the tests on the matrix.
            glyph.reliable = f.usable && positionKnown_ && w.has_value() && em > 0 && m.a > 0 &&
                             m.d > 0 && std::fabs(m.b) <= uprightShear * m.a &&
                             std::fabs(m.c) <= uprightShear * m.d;
            if (f.usable) {
                const std::string* text = nullptr;
                if (auto t = f.toUnicode.find(code); t != f.toUnicode.end())
                    text = &t->second;
                else if (!f.twoByte)
                    if (auto e = f.encoding.find(code); e != f.encoding.end())
                        text = &e->second;
                if (text) {
                    glyph.hasText = true;
                    // The offset stays right because later texts are appended after it.
                    glyph.textStart = static_cast<std::uint32_t>(drawn.text.size());
                    glyph.textLength = static_cast<std::uint32_t>(text->size());
                    drawn.text += *text;
                }
            }
            glyphs.push_back(glyph);
            if (!w)
                positionKnown_ = false;
        }
    }

    const ContentWalk* walk_ = nullptr;
    AffineTransform pen_;
    bool positionKnown_ = true;
    std::unordered_map<std::string, PDFFonts::FontInfo> fonts_;
    pdf::PdfObject fontResources_;
};

} // namespace

struct GlyphScan::Impl {
    Scanner scanner;
};

GlyphScan::GlyphScan(const pdf::PdfPage& page, std::size_t expectedGlyphs)
    : impl_(std::make_unique<Impl>(
          Impl{Scanner(ingest::pageResources(page).get("Font"), expectedGlyphs)})) {}

GlyphScan::~GlyphScan() = default;

void GlyphScan::handle(ContentOp op, Operands operands, const ContentWalk& walk) {
    impl_->scanner.handle(op, operands, walk);
}

PDFDrawnGlyphs GlyphScan::finish() {
    // A full list may have been cut short, so the whole of it is dropped.
    if (impl_->scanner.drawn.glyphs.size() >= maxGlyphs)
        return {};
    return std::move(impl_->scanner.drawn);
}

PDFDrawnGlyphs scanPageGlyphs(const pdf::PdfPage& page, std::size_t expectedGlyphs) {
    if (!page.document || page.document->pageDictionary(page.index).isNull())
        return {};
    try {
        GlyphScan scan(page, expectedGlyphs);
        if (ContentWalk::walkOne(page, scan) == ContentWalk::Outcome::failed)
            return {};
        return scan.finish();
    } catch (...) {
        // Reading the font resources can throw; the caller then gets an empty result, as for a
        // failed walk.
        return {};
    }
}

} // namespace vx::PDFGlyphScanner
