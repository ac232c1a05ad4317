/*
 * Turns one page's text layer into positioned, styled fragments by tokenizing the text and passing
 * the tokens through a fixed chain of stages. Tokens with no usable box drop out first, the
 * visibility filter may then change or drop others, and what remains is split by line, split by
 * font gap or kept as one fragment. Runs of tokens that the glyph join reports are merged last.
 * The PdfPage overloads build a PageSource and hand it to the overload that does this work,
 * turning an exception into an empty result.
 */
#include "ingest/PDFTextLayerExtractor.h"

#include <map>

#include "core/RuleSwitch.h"
#include "ingest/FontGapSplit.h"
#include "ingest/PDFGlyphScanner.h"
#include "ingest/PDFPageSpace.h"
#include "ingest/PageContent.h"
#include "ingest/SoftHyphenSignRule.h"
#include "ingest/TextVisibilityFilter.h"
#include "ingest/Utf16.h"
#include "platform/text/Text.h"

namespace vx::PDFTextLayerExtractor {

namespace {

// Keeps the token's original place beside its filtered state, because the filter may change the
// state's range. The originals key the later lookups: tokenIndex for joins, tokenLocation for soft
// hyphen decisions.
struct VisibleToken {
    int tokenIndex = 0;
    int tokenLocation = 0;
    int tokenLength = 0;
    TextVisibilityFilter::TokenState state;
};

TextFragment makeFragment(std::string text, const pdf::Rect& rect, const pdf::Rect& pageBox,
                          int pageIndex, std::optional<TextStyle> style) {
    TextFragment fragment;
    fragment.text = std::move(text);
    fragment.provenance = Provenance(pageIndex, PDFPageSpace::pageFractionBox(rect, pageBox),
                                     TextSource::textLayer, 1.0);
    fragment.style = style;
    return fragment;
}

// One numeric character, currency sign, dash or listed punctuation mark rules the whole token out,
// so amounts are not cut at font gaps: "Total" passes, "A-1" and "12" do not.
bool fontGapEligible(std::string_view t) {
    if (t.empty())
        return false;
    static const std::u32string excluded = U"$€£¥₹-–—−()+.,/%";
    for (char32_t c : text::ScalarsOf(t))
        if (text::isNumeric(c) || excluded.find(c) != std::u32string::npos)
            return false;
    return true;
}

// Line split of a token fused across lines, when every line's decision says so.
std::optional<std::vector<TextFragment>>
splitLines(const VisibleToken& token, const std::map<int, SoftHyphenSignRule::Decision>& entry,
           const pdf::Rect& pageBox, int pageIndex) {
    const auto lines = token.state.selection.byLine();
    // A token on a single line has nothing to split; nullopt sends the caller on to its other ways
    // of making fragments.
    if (lines.size() < 2)
        return std::nullopt;
    std::vector<TextFragment> out;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::u16string text = lines[k].string();
        const pdf::Rect b = lines[k].bounds();
        // The split is all or nothing: one line without text or area, or without a decision to
        // split, discards the pieces gathered so far, so no part of the token is lost or emitted
        // twice.
        if (text.empty() || !(b.width > 0) || !(b.height > 0))
            return std::nullopt;
        // Decisions are keyed by the line's position within this token, counted from 0.
        auto decision = entry.find(static_cast<int>(k));
        if (decision == entry.end() || !decision->second.shouldSplit)
            return std::nullopt;
        std::string t = ingest::toUtf8(text);
        if (decision->second.addSoftHyphen)
            t += "\u00AD";
        out.push_back(makeFragment(std::move(t), b, pageBox, pageIndex,
                                   PDFPageSpace::fontStyle(lines[k].attributes())));
    }
    return out;
}

} // namespace

// Needs page.document to be set. The text is held by pointer, not copied, so it must outlive the
// returned source.
PageSource pageSource(const pdf::PdfPage& page) {
    PageSource source;
    source.text = &page.document->pageText(page.index);
    source.mediaBox = page.document->mediaBox(page.index);
    source.rotation = page.document->rotation(page.index);
    // The scans are deferred: nothing is scanned until extraction calls the function, and the page
    // is captured by value so the caller's reference may end before that.
    source.scanVisibility = [page] { return PDFPageScanner::scanPageVisibility(page); };
    source.scanGlyphs = [page] {
        return PDFGlyphScanner::scanPageGlyphs(page, expectedGlyphs(page));
    };
    return source;
}

TextLayer extractTextLayer(const PageSource& page, int pageIndex) {
    TextLayer result;
    if (!page.text || page.text->text.empty())
        return result;
    const pdf::PageText& text = *page.text;
    const pdf::Rect pageBox = page.mediaBox.standardized();
    // Written as a negated comparison so that a NaN size is turned away along with zero; boxes are
    // stored as fractions of this page box.
    if (!(pageBox.width > 0) || !(pageBox.height > 0))
        return result;
    const bool invisibleText = RuleSwitch::isRuleEnabled(Rule::invisibleText);
    const bool fontGapSplit = RuleSwitch::isRuleEnabled(Rule::fontGapSplit);
    const bool softHyphenAmount = RuleSwitch::isRuleEnabled(Rule::softHyphenAmount);

    PageScanResult scan;
    // Two rules share this one scan. With both off it is skipped and the default result stands in.
    if ((invisibleText || softHyphenAmount) && page.scanVisibility)
        scan = page.scanVisibility();
    // An unreliable scan switches filtering off altogether, so text is kept rather than dropped on
    // doubtful evidence.
    const bool filterInvisible = invisibleText && !scan.isUnreliable;
    const std::vector<TextVisibilityFilter::SignRun> signRuns =
        filterInvisible && !page.recognised
            ? TextVisibilityFilter::signRuns(scan.mode3, softHyphenAmount)
            : std::vector<TextVisibilityFilter::SignRun>{};
    // The filter context below holds a pointer to this list or to the scan's fills, so both must
    // live as long as the context.
    const std::vector<BackgroundFill> noFills;
    const std::vector<PDFPageScanner::ContentStreamMoneyToken> moneyTokens =
        softHyphenAmount ? scan.contentStreamMoneyTokens
                         : std::vector<PDFPageScanner::ContentStreamMoneyToken>{};
    // One money token with a trailing soft hyphen is enough to make the decisions worth computing;
    // otherwise the decision map stays empty and the line split is never tried.
    bool useSoftHyphenSigns = false;
    for (const auto& token : moneyTokens)
        useSoftHyphenSigns = useSoftHyphenSigns || token.hasTrailingSoftHyphen;
    useSoftHyphenSigns = useSoftHyphenSigns && softHyphenAmount;

    const std::vector<WordRange> tokens = TextTokenizer::tokenizeWords(text.text);
    TextVisibilityFilter::Context filter{
        &text,   &signRuns, filterInvisible ? &scan.backgroundFills : &noFills,
        pageBox, pageIndex, softHyphenAmount};
    std::vector<VisibleToken> visible;
    visible.reserve(tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto [location, length] = tokens[i];
        auto selection = text.selection(location, length);
        if (!selection)
            continue;
        const pdf::Rect r = selection->bounds();
        if (!(r.width > 0) || !(r.height > 0))
            continue;
        TextVisibilityFilter::TokenState state{
            location,
            length,
            text.text.substr(static_cast<std::size_t>(location), static_cast<std::size_t>(length)),
            *selection,
            r,
            std::nullopt};
        if (filterInvisible) {
            // The filter takes the state over and returns it, possibly with a narrower range, or
            // returns nothing to drop the token. What it discards is collected in the result.
            auto filtered = TextVisibilityFilter::filterTokenVisibility(std::move(state), filter,
                                                                        result.discardedGlyphs);
            if (!filtered)
                continue;
            state = std::move(*filtered);
        }
        // The index stored is the one in tokens, not in visible, since the joins below are
        // reported against the unfiltered list.
        visible.push_back({static_cast<int>(i), location, length, std::move(state)});
    }

    SoftHyphenSignRule::Decisions decisions;
    if (useSoftHyphenSigns) {
        std::vector<SoftHyphenSignRule::TokenSelection> pairs;
        for (const auto& token : visible)
            pairs.push_back({token.tokenLocation, token.state.selection});
        decisions = SoftHyphenSignRule::softHyphenDecisions(
            moneyTokens, SoftHyphenSignRule::collectCandidates(pairs));
    }

    const FontGapSplit::PageContext gapContext{&text, pageBox, page.rotation, pageIndex};
    // Maps a token index to its fragment index, only for tokens that became exactly one fragment
    // with their range intact. Split or trimmed tokens have no entry, which keeps them out of
    // joins.
    std::map<int, std::size_t> joinMap;
    auto& fragments = result.fragments;
    fragments.reserve(visible.size());
    for (const auto& token : visible) {
        // The order matters: a line split wins over a font gap split, and either one skips the
        // whole-token fragment below.
        if (softHyphenAmount && !decisions.empty()) {
            if (auto entry = decisions.find(token.tokenLocation); entry != decisions.end()) {
                if (auto lines = splitLines(token, entry->second, pageBox, pageIndex)) {
                    fragments.insert(fragments.end(), lines->begin(), lines->end());
                    continue;
                }
            }
        }
        const auto& state = token.state;
        if (fontGapSplit) {
            const std::string whole = ingest::toUtf8(state.selection.string());
            if (fontGapEligible(text::trimWhitespace(whole))) {
                if (auto pieces =
                        FontGapSplit::splitByFontGaps(state.selection, state.cachedAttr, gapContext,
                                                      state.location, state.length)) {
                    fragments.insert(fragments.end(), pieces->begin(), pieces->end());
                    continue;
                }
            }
        }
        // Reuses attributes already fetched for this token, where there are some, instead of
        // reading them again.
        const auto attributes = state.cachedAttr ? *state.cachedAttr : state.selection.attributes();
        fragments.push_back(makeFragment(ingest::toUtf8(state.word), state.r, pageBox, pageIndex,
                                         PDFPageSpace::fontStyle(attributes)));
        if (state.location == token.tokenLocation && state.length == token.tokenLength)
            joinMap[token.tokenIndex] = fragments.size() - 1;
    }

    // An empty function would throw when called, so a source without glyphs gets one that returns
    // no glyphs.
    const auto runs = TrackedTokenJoin::joinTrackedTokensByGlyphs(
        text, tokens, page.scanGlyphs ? page.scanGlyphs : [] { return PDFDrawnGlyphs{}; });
    std::map<std::size_t, TextFragment> merged;
    std::vector<bool> absorbed(fragments.size(), false);
    for (const auto& run : runs) {
        std::vector<std::size_t> indices;
        for (int t = run.first; t <= run.last; ++t)
            if (auto it = joinMap.find(t); it != joinMap.end())
                indices.push_back(it->second);
        const auto count = static_cast<std::size_t>(run.last - run.first + 1);
        // A run is joined only when each of its tokens has an entry: for tokens 4 to 6 the count
        // is 3, and if token 5 was split only two indices are found and the run is left alone.
        if (indices.size() != count || count == 0)
            continue;
        bool consecutive = true;
        for (std::size_t k = 1; k < indices.size(); ++k)
            consecutive = consecutive && indices[k] == indices[0] + k;
        if (!consecutive)
            continue;
        // The joined fragment starts as a copy of the first, so it keeps that one's style; the
        // other texts are appended without a space.
        TextFragment joined = fragments[indices[0]];
        BoundingBox box = joined.provenance.bbox;
        for (std::size_t k = 1; k < indices.size(); ++k) {
            const auto& next = fragments[indices[k]];
            joined.text += next.text;
            const BoundingBox& b = next.provenance.bbox;
            const double x = std::min(box.x, b.x), y = std::min(box.y, b.y);
            // The box grows to the union through its far edges: x 0.10 with width 0.05 and x 0.16
            // with width 0.04 give a right edge of 0.20, so a width of 0.10.
            const double maxX = std::max(box.x + box.width, b.x + b.width);
            const double maxY = std::max(box.y + box.height, b.y + b.height);
            box = BoundingBox{x, y, maxX - x, maxY - y};
            // Only marked here, not erased, because joinMap and merged refer to positions in the
            // list as it stands before joining.
            absorbed[indices[k]] = true;
        }
        joined.provenance.bbox = box;
        joined.provenance.source = TextSource::textLayer;
        joined.provenance.confidence = 1.0;
        merged[indices[0]] = std::move(joined);
    }
    if (!merged.empty()) {
        std::vector<TextFragment> out;
        // Rebuilds the list in its old order, with each joined fragment in the place of its run's
        // first token.
        for (std::size_t i = 0; i < fragments.size(); ++i) {
            if (absorbed[i])
                continue;
            auto it = merged.find(i);
            out.push_back(it != merged.end() ? std::move(it->second) : std::move(fragments[i]));
        }
        fragments = std::move(out);
    }
    // Has to come last, since both makeFragment and the join set the source to textLayer.
    if (page.recognised)
        for (TextFragment& fragment : fragments)
            fragment.provenance.source = TextSource::ocr;
    return result;
}

TextLayer extractTextLayer(const pdf::PdfPage& page, int pageIndex, bool recognised) {
    try {
        if (!page.document)
            return {};
        PageContent::Content content =
            PageContent::read(page, {expectedGlyphs(page), std::nullopt});
        return extractTextLayer(page, pageIndex, recognised, content);
    } catch (...) {
        return {};
    }
}

// Consumes content: the scan and glyphs are moved out when asked for, so the caller must not rely
// on them afterwards.
TextLayer extractTextLayer(const pdf::PdfPage& page, int pageIndex, bool recognised,
                           PageContent::Content& content) {
    try {
        if (!page.document)
            return {};
        PageSource source = pageSource(page);
        source.recognised = recognised;
        // Each is asked for at most once.
        source.scanVisibility = [&content] { return std::move(content.visibility); };
        source.scanGlyphs = [&content] { return std::move(content.glyphs); };
        return extractTextLayer(source, pageIndex);
    } catch (...) {
        return {};
    }
}

std::size_t expectedGlyphs(const pdf::PdfPage& page) {
    // The text layer has about one unit for each glyph the page draws, spaces
    // included.
    const std::size_t expected =
        page.document ? page.document->pageText(page.index).text.size() : 0;
    // Adds an eighth and a fixed 16 as headroom: 800 units give 800 + 100 + 16 = 916, and a page
    // without a document gives 16.
    return expected + expected / 8 + 16;
}

std::vector<TextFragment> extractTextLayerFragments(const pdf::PdfPage& page, int pageIndex) {
    return extractTextLayer(page, pageIndex).fragments;
}

TextLayerQuality pageTextLayerMeasures(const pdf::PdfPage& page) {
    // A page without a document is measured as empty text, so the caller still gets a value.
    if (!page.document)
        return TextLayerQuality::measureTextLayer("", 0);
    return TextLayerQuality::measureTextLayer(
        ingest::toUtf8(page.document->pageText(page.index).text), 0);
}

} // namespace vx::PDFTextLayerExtractor
