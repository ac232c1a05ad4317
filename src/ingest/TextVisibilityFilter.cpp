#include "ingest/TextVisibilityFilter.h"

#include <cmath>

#include "ingest/Utf16.h"
#include "platform/text/SpaceTrim.h"
#include "platform/text/Text.h"

namespace vx::TextVisibilityFilter {

namespace {

bool isSignText(std::string_view s, bool softHyphen) {
    return s == "-" || s == "\u2212" || s == "+" || s == "(" || s == ")" ||
           (softHyphen && s == "\u00AD");
}

std::u16string pageText(const pdf::PageText& page, int location, int length) {
    return page.text.substr(static_cast<std::size_t>(location), static_cast<std::size_t>(length));
}

DiscardedGlyph glyph(std::string text, const pdf::Rect& rect, const char* reason,
                     const Context& context) {
    return DiscardedGlyph{std::move(text), PDFPageSpace::pageFractionBox(rect, context.pageBox),
                          reason, context.pageIndex};
}

void reselect(TokenState& token, const Context& context) {
    token.word = pageText(*context.page, token.location, token.length);
    if (auto s = context.page->selection(token.location, token.length)) {
        token.selection = *s;
        token.r = s->bounds();
    }
}

} // namespace

std::vector<SignRun> signRuns(const std::vector<InvisibleRun>& runs, bool softHyphenSigns) {
    std::vector<SignRun> out;
    for (const InvisibleRun& run : runs) {
        if (!isSignText(text::trim(run.text, text::isSpaceOrTab), softHyphenSigns))
            continue;
        SignRun sign;
        sign.text = run.text;
        sign.units = ingest::toUtf16(run.text);
        sign.characters = ingest::characterCount(sign.units);
        sign.point = run.point;
        sign.hasSoftHyphen = run.text.find("\u00AD") != std::string::npos;
        out.push_back(std::move(sign));
    }
    return out;
}

std::optional<TokenState> filterTokenVisibility(TokenState token, const Context& context,
                                                std::vector<DiscardedGlyph>& discarded) {
    const pdf::PageText& page = *context.page;
    int wordCharacters = context.invisibleRuns->empty() ? 0 : ingest::characterCount(token.word);
    for (const SignRun& run : *context.invisibleRuns) {
        const int runCharacters = run.characters;
        if (runCharacters >= wordCharacters)
            continue;
        const std::u16string& run16 = run.units;
        const int n = static_cast<int>(run16.size());
        if (token.word.size() >= run16.size() &&
            token.word.compare(token.word.size() - run16.size(), run16.size(), run16) == 0) {
            auto suffix = page.selection(token.location + token.length - n, n);
            bool cut = suffix && suffix->bounds().grownBy(4).contains(run.point);
            if (!cut && run.hasSoftHyphen && token.r.grownBy(4).contains(run.point))
                cut = true;
            if (cut) {
                const pdf::Rect rect =
                    suffix && suffix->bounds().width > 0 ? suffix->bounds() : token.r;
                discarded.push_back(glyph(run.text, rect, "mode3-suffix", context));
                token.length -= n;
                reselect(token, context);
                wordCharacters = ingest::characterCount(token.word);
            }
        }
        if (runCharacters >= wordCharacters)
            continue;
        if (token.word.compare(0, run16.size(), run16) == 0) {
            auto prefix = page.selection(token.location, n);
            if (!prefix)
                continue;
            const pdf::Rect b = prefix->bounds();
            if (b.grownBy(4).contains(run.point)) {
                discarded.push_back(glyph(run.text, b, "mode3-prefix", context));
                token.location += n;
                token.length -= n;
                reselect(token, context);
                wordCharacters = ingest::characterCount(token.word);
            }
        }
    }

    const pdf::Point centre{token.r.midX(), token.r.midY()};
    double background = 1.0;
    bool onFill = false;
    for (auto it = context.fills->rbegin(); it != context.fills->rend(); ++it) {
        if (!it->rect.contains(centre))
            continue;
        if (!it->luminance) {
            token.cachedAttr.reset();
            return token;
        }
        background = *it->luminance;
        onFill = true;
        break;
    }
    PDFPageSpace::Attributes attributes = token.selection.attributes();
    if (static_cast<int>(attributes.size()) != token.length) {
        token.cachedAttr.reset();
        return token;
    }
    std::vector<bool> visible(attributes.size(), true);
    int first = -1, last = -1;
    for (std::size_t k = 0; k < attributes.size(); ++k) {
        const auto& a = attributes[k];
        if (a && a->red && a->green && a->blue) {
            if (a->alpha < minAlpha)
                visible[k] = false;
            else
                visible[k] = std::fabs(PDFPageScanner::luminance(*a->red, *a->green, *a->blue) -
                                       background) >= minContrast;
        } else if (a && a->alpha < minAlpha) {
            visible[k] = false;
        }
        if (visible[k]) {
            if (first < 0)
                first = static_cast<int>(k);
            last = static_cast<int>(k);
        }
    }
    if (first < 0) {
        if (!onFill) {
            token.cachedAttr = std::move(attributes);
            return token;
        }
        discarded.push_back(glyph(ingest::toUtf8(token.word), token.r, "zero-contrast", context));
        return std::nullopt;
    }
    if (first == 0 && last == token.length - 1) {
        token.cachedAttr = std::move(attributes);
        return token;
    }
    auto trimGlyph = [&](int location, int length) {
        auto s = page.selection(location, length);
        discarded.push_back(glyph(ingest::toUtf8(pageText(page, location, length)),
                                  s ? s->bounds() : token.r, "zero-contrast-trim", context));
    };
    if (first > 0)
        trimGlyph(token.location, first);
    if (last + 1 < token.length)
        trimGlyph(token.location + last + 1, token.length - last - 1);
    const int location = token.location + first;
    const int length = last - first + 1;
    auto s = page.selection(location, length);
    if (!s)
        return std::nullopt;
    const pdf::Rect bounds = s->bounds();
    if (!(bounds.width > 0) || !(bounds.height > 0))
        return std::nullopt;
    token.location = location;
    token.length = length;
    token.word = pageText(page, location, length);
    token.selection = *s;
    token.r = bounds;
    token.cachedAttr.reset();
    return token;
}

} // namespace vx::TextVisibilityFilter
