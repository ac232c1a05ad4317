#include "ingest/PDFGlyphScanner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "ingest/ContentOperands.h"
#include "ingest/PDFFonts.h"
#include "ingest/PageResources.h"

namespace vx::PDFGlyphScanner {

namespace {

using pdf::AffineTransform;
using pdf::OperandStack;
using pdf::Point;

struct TextState {
    AffineTransform ctm;
    double tc = 0;
    double tw = 0;
    double th = 1;
    double tl = 0;
    double rise = 0;
    std::optional<std::string> fontName;
    double fontSize = 0;
};

enum class Op {
    q,
    Q,
    cm,
    BT,
    Tf,
    Tc,
    Tw,
    Tz,
    TL,
    Ts,
    Tm,
    Td,
    TD,
    Tstar,
    Tj,
    quote,
    doubleQuote,
    TJ,
    Do,
    BI
};

const std::unordered_map<std::string_view, Op>& operatorTable() {
    static const std::unordered_map<std::string_view, Op> table = {
        {"q", Op::q},
        {"Q", Op::Q},
        {"cm", Op::cm},
        {"BT", Op::BT},
        {"Tf", Op::Tf},
        {"Tc", Op::Tc},
        {"Tw", Op::Tw},
        {"Tz", Op::Tz},
        {"TL", Op::TL},
        {"Ts", Op::Ts},
        {"Tm", Op::Tm},
        {"Td", Op::Td},
        {"TD", Op::TD},
        {"T*", Op::Tstar},
        {"Tj", Op::Tj},
        {"'", Op::quote},
        {"\"", Op::doubleQuote},
        {"TJ", Op::TJ},
        {"Do", Op::Do},
        {"BI", Op::BI},
    };
    return table;
}

// A glyph's position is reliable only in upright text: its matrix shears by
// at most this share of its scale. Reason for the value not recorded.
constexpr double uprightShear = 0.001;

class Scanner {
public:
    Scanner(pdf::PdfObject fonts, std::size_t expectedGlyphs)
        : fontResources_(std::move(fonts)) {
        const std::size_t reserved = std::min(expectedGlyphs, maxGlyphs);
        drawn.glyphs.reserve(reserved);
        drawn.text.reserve(reserved);
    }

    PDFDrawnGlyphs drawn;

    void handle(std::string_view name, OperandStack& operands) {
        const auto& table = operatorTable();
        const auto it = table.find(name);
        if (it == table.end())
            return;
        switch (it->second) {
        case Op::q:
            if (stack_.size() < ingest::maxSavedStates)
                stack_.push_back(state_);
            else
                ++excessDepth_;
            break;
        case Op::Q:
            if (excessDepth_ > 0) {
                --excessDepth_;
            } else if (!stack_.empty()) {
                state_ = stack_.back();
                stack_.pop_back();
            }
            break;
        case Op::cm:
            state_.ctm = AffineTransform::concat(ingest::popMatrixOrZeros(operands), state_.ctm);
            break;
        case Op::BT:
            text_.set(AffineTransform{});
            positionKnown_ = true;
            break;
        case Op::Tf: {
            auto size = operands.popNumber();
            auto font = size ? operands.popName() : std::nullopt;
            if (font) {
                state_.fontSize = *size;
                state_.fontName = *font;
            }
            break;
        }
        case Op::Tc:
            if (auto v = operands.popNumber())
                state_.tc = *v;
            break;
        case Op::Tw:
            if (auto v = operands.popNumber())
                state_.tw = *v;
            break;
        case Op::Tz:
            if (auto v = operands.popNumber())
                state_.th = *v / 100;
            break;
        case Op::TL:
            if (auto v = operands.popNumber())
                state_.tl = *v;
            break;
        case Op::Ts:
            if (auto v = operands.popNumber())
                state_.rise = *v;
            break;
        case Op::Tm:
            text_.set(ingest::popMatrixOrZeros(operands));
            positionKnown_ = true;
            break;
        case Op::Td:
        case Op::TD: {
            if (auto t = ingest::popNumbers<2>(operands)) {
                const auto [tx, ty] = *t;
                if (it->second == Op::TD)
                    state_.tl = -ty;
                text_.moveLine(tx, ty);
                positionKnown_ = true;
            }
            break;
        }
        case Op::Tstar:
            nextLine();
            break;
        case Op::Tj:
            if (auto s = operands.popString())
                showString(*s);
            break;
        case Op::quote:
            if (auto s = operands.popString()) {
                nextLine();
                showString(*s);
            }
            break;
        case Op::doubleQuote: {
            auto s = operands.popString();
            auto ac = s ? operands.popNumber() : std::nullopt;
            auto aw = ac ? operands.popNumber() : std::nullopt;
            if (aw) {
                state_.tc = *ac;
                state_.tw = *aw;
                nextLine();
                showString(*s);
            }
            break;
        }
        case Op::TJ:
            if (auto a = operands.popArray()) {
                for (const auto& element : *a) {
                    if (element.kind == pdf::ContentOperand::Kind::string) {
                        showString(element.text);
                    } else if (element.isNumber()) {
                        text_.advance(-element.number / 1000 * state_.fontSize * state_.th);
                    }
                }
            }
            break;
        case Op::Do:
        case Op::BI:
            if (drawn.glyphs.size() < maxGlyphs)
                drawn.glyphs.push_back(PDFDrawnGlyph{});
            break;
        }
    }

private:
    void nextLine() {
        text_.nextLine(state_.tl);
        positionKnown_ = true;
    }

    const PDFFonts::FontInfo& font() {
        static const PDFFonts::FontInfo unusable = [] {
            PDFFonts::FontInfo f;
            f.usable = false;
            return f;
        }();
        if (!state_.fontName)
            return unusable;
        auto it = fonts_.find(*state_.fontName);
        if (it == fonts_.end())
            it = fonts_
                     .emplace(*state_.fontName,
                              PDFFonts::loadFontInfo(fontResources_.get(*state_.fontName)))
                     .first;
        return it->second;
    }

    void showString(const std::string& bytes) {
        auto& glyphs = drawn.glyphs;
        if (glyphs.size() >= maxGlyphs || bytes.empty())
            return;
        const PDFFonts::FontInfo& f = font();
        const std::size_t step = f.twoByte ? 2 : 1;
        for (std::size_t i = 0; i + step <= bytes.size(); i += step) {
            if (glyphs.size() >= maxGlyphs)
                return;
            std::int64_t code = static_cast<unsigned char>(bytes[i]);
            if (f.twoByte)
                code = code * 256 + static_cast<unsigned char>(bytes[i + 1]);
            const AffineTransform m = AffineTransform::concat(text_.tm, state_.ctm);
            const Point origin = m.apply(Point{0, state_.rise});
            const double em = state_.fontSize * std::sqrt(m.c * m.c + m.d * m.d);
            std::optional<double> w;
            if (f.usable)
                w = f.glyphWidth(code);
            const double wordSpacing = (code == 32 && !f.twoByte) ? state_.tw : 0;
            const double tx =
                (state_.tc + state_.fontSize * w.value_or(0) / 1000 + wordSpacing) * state_.th;
            text_.advance(tx);
            const double penAfter =
                AffineTransform::concat(text_.tm, state_.ctm).apply(Point{0, state_.rise}).x;
            PDFDrawnGlyph glyph;
            glyph.x = origin.x;
            glyph.y = origin.y;
            glyph.advance = w ? m.a * (state_.fontSize * *w / 1000) * state_.th : 0;
            glyph.penAfter = penAfter;
            glyph.em = em;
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

    TextState state_;
    std::vector<TextState> stack_;
    int excessDepth_ = 0;
    ingest::TextMatrices text_;
    bool positionKnown_ = true;
    std::unordered_map<std::string, PDFFonts::FontInfo> fonts_;
    pdf::PdfObject fontResources_;
};

} // namespace

PDFDrawnGlyphs scanPageGlyphs(const pdf::PdfPage& page, std::size_t expectedGlyphs) {
    if (!page.document || page.document->pageDictionary(page.index).isNull())
        return {};
    try {
        Scanner scanner(ingest::pageResources(page).get("Font"), expectedGlyphs);
        page.document->scanContents(page.index,
                                    [&](std::string_view op, pdf::OperandStack& operands) {
                                        scanner.handle(op, operands);
                                    });
        if (scanner.drawn.glyphs.size() >= maxGlyphs)
            return {};
        return std::move(scanner.drawn);
    } catch (...) {
        return {};
    }
}

} // namespace vx::PDFGlyphScanner
