#include "ingest/TrackedTokenJoin.h"

#include <array>
#include <cmath>
#include <unordered_map>

#include "core/RuleSwitch.h"
#include "core/RuleThresholds.h"
#include "ingest/Utf16.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"

namespace vx::TrackedTokenJoin {

using ingest::toUtf8;

namespace {

#define VX_MONTHS                                                                                  \
    "(?:jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec|january|february|march|april|june|"   \
    "july|august|september|october|november|december)"

const std::array<text::Regex, 7>& trackedPatterns() {
    static const std::array<text::Regex, 7> patterns{
        text::Regex("^[(\\-−–—+]?(?:[A-Z]{1,3}[$£€¥₹]?|[$£€¥₹₨])?[(\\-−–]?\\d+(?:[,.'’]\\d+)*\\)?"
                    "(?:[-−+]|CR|DR|Cr|Dr|OD|[-−](?:CR|DR|Cr|Dr))?%?$"),
        text::Regex("^\\d{1,4}[-/.]\\d{1,2}[-/.]\\d{1,4}$"),
        text::Regex("(?i)^\\d{1,2}[-/.]?" VX_MONTHS "\\.?(?:[-/.,]?\\d{2,4})?$"),
        text::Regex("(?i)^\\d{4}[-/.]?" VX_MONTHS "\\.?[-/.]?\\d{1,2}$"),
        text::Regex("(?i)^" VX_MONTHS "\\.?[-/.]?\\d{1,2}(?:[-/.,]{0,2}\\d{2,4})?$"),
        text::Regex("^\\d{1,3}(?:st|nd|rd|th)$"),
        text::Regex("^(?=[^\\s]*\\d)(?=[^\\s]*[A-Za-z])[A-Za-z0-9][A-Za-z0-9\\-/]*[A-Za-z0-9]$"),
    };
    return patterns;
}

#undef VX_MONTHS

using threshold::trackedTokenJoin::glyphBelowSlack;
using threshold::trackedTokenJoin::glyphSideSlack;
using threshold::trackedTokenJoin::sameBaseline;
using threshold::trackedTokenJoin::sameLineBox;

bool glyphLiesOn(const PDFDrawnGlyph& g, const pdf::Rect& box) {
    if (box.isEmpty())
        return false;
    const double mx = box.midX(), my = box.midY();
    return mx >= g.x - glyphSideSlack * g.em && mx <= g.x + g.advance + glyphSideSlack * g.em &&
           my >= g.y - glyphBelowSlack * g.em && my <= g.y + g.em;
}

} // namespace

bool isTrackedCandidate(std::string_view t) {
    if (t.empty())
        return false;
    bool numeric = false;
    for (char32_t c : text::ScalarsOf(t)) {
        if (text::isWhiteSpace(c))
            return false;
        numeric = numeric || text::isNumeric(c);
    }
    if (!numeric)
        return false;
    for (const auto& pattern : trackedPatterns())
        if (pattern.matches(t))
            return true;
    return false;
}

bool hasTrackedCandidate(const std::vector<std::string>& tokens, const std::vector<bool>& gaps) {
    if (tokens.size() < 2 || gaps.empty() || gaps.size() + 1 != tokens.size())
        return false;
    for (std::size_t s = 0; s < gaps.size(); ++s) {
        if (!gaps[s])
            continue;
        std::string joined = tokens[s] + tokens[s + 1];
        if (isTrackedCandidate(joined))
            return true;
        for (std::size_t next = s + 2, appended = 1;
             next < tokens.size() && gaps[next - 1] && appended < 15; ++next, ++appended) {
            joined += tokens[next];
            if (isTrackedCandidate(joined))
                return true;
        }
    }
    return false;
}

std::vector<TokenRun> joinTrackedTokens(const std::vector<std::string>& tokens,
                                        const std::vector<bool>& gaps) {
    std::vector<TokenRun> out;
    if (tokens.size() < 2 || gaps.empty() || gaps.size() + 1 != tokens.size())
        return out;
    std::size_t i = 0;
    while (i < gaps.size()) {
        if (!gaps[i]) {
            ++i;
            continue;
        }
        std::size_t last = i + 1;
        while (last < gaps.size() && gaps[last])
            ++last;
        if (last - i + 1 <= static_cast<std::size_t>(maxRunTokens)) {
            std::string joined;
            for (std::size_t t = i; t <= last; ++t)
                joined += tokens[t];
            if (isTrackedCandidate(joined))
                out.push_back({static_cast<int>(i), static_cast<int>(last)});
        }
        i = last;
    }
    return out;
}

bool gapLooksTracked(double penGap, double boxGap, double em) {
    return em > 0 && std::isfinite(penGap) && std::isfinite(boxGap) && penGap <= maxPenGap * em &&
           boxGap >= -maxOverlap * em && boxGap <= maxBoxGap * em;
}

std::optional<pdf::Rect> characterBounds(const pdf::PageText& page, int index,
                                         std::u16string_view expected) {
    auto selection = page.selection(index, 1);
    if (!selection || selection->string() != expected)
        return std::nullopt;
    const pdf::Rect box = selection->bounds();
    if (!(box.width > 0) || !(box.height > 0))
        return std::nullopt;
    return box;
}

std::vector<TokenRun> joinTrackedTokensByGlyphs(const pdf::PageText& page,
                                                const std::vector<WordRange>& ranges,
                                                const GlyphSource& scanGlyphs) {
    if (!RuleSwitch::isRuleEnabled(Rule::trackedTokenJoin) || ranges.size() < 2)
        return {};
    const std::u16string& text = page.text;
    std::vector<std::string> tokens;
    tokens.reserve(ranges.size());
    for (const auto& r : ranges)
        tokens.push_back(toUtf8(std::u16string_view(text).substr(
            static_cast<std::size_t>(r.location), static_cast<std::size_t>(r.length))));
    std::vector<bool> gaps(ranges.size() - 1, false);
    for (std::size_t i = 0; i + 1 < ranges.size(); ++i) {
        const int end = ranges[i].location + ranges[i].length;
        gaps[i] = ranges[i + 1].location == end + 1 && end >= 0 &&
                  static_cast<std::size_t>(end) < text.size() &&
                  text[static_cast<std::size_t>(end)] == u' ';
    }
    if (!hasTrackedCandidate(tokens, gaps))
        return {};
    const PDFDrawnGlyphs glyphs = scanGlyphs();
    if (glyphs.size() < 2)
        return {};
    // The glyph pairs drawn for each pair of characters around a joinable gap:
    // the pairs the gaps ask about are listed first, and only those are kept.
    auto pairKey = [](std::string_view a, std::string_view b) {
        std::string key(a);
        key += '\0';
        key += b;
        return key;
    };
    auto unitAt = [&](int index) {
        return std::u16string(1, text[static_cast<std::size_t>(index)]);
    };
    std::unordered_map<std::string, std::vector<std::size_t>> pairs;
    for (std::size_t i = 0; i < gaps.size(); ++i)
        if (gaps[i])
            pairs.try_emplace(pairKey(toUtf8(unitAt(ranges[i].location + ranges[i].length - 1)),
                                      toUtf8(unitAt(ranges[i + 1].location))));
    auto single = [](std::string_view t) {
        if (t.empty())
            return false;
        if (t.size() == 1)
            return static_cast<unsigned char>(t.front()) < 0x80;
        return text::graphemeCount(t) == 1;
    };
    for (std::size_t i = 0; i + 1 < glyphs.size(); ++i) {
        const auto& g = glyphs[i];
        const auto& h = glyphs[i + 1];
        if (!g.reliable || !h.reliable || !g.hasText || !h.hasText)
            continue;
        const auto gt = *glyphs.textOf(g);
        const auto ht = *glyphs.textOf(h);
        const auto found = pairs.find(pairKey(gt, ht));
        if (found != pairs.end() && single(gt) && single(ht))
            found->second.push_back(i);
    }
    std::vector<bool> confirmed(gaps.size(), false);
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        if (!gaps[i])
            continue;
        const int indexA = ranges[i].location + ranges[i].length - 1;
        const int indexB = ranges[i + 1].location;
        const std::u16string unitA = unitAt(indexA);
        const std::u16string unitB = unitAt(indexB);
        const auto found = pairs.find(pairKey(toUtf8(unitA), toUtf8(unitB)));
        if (found == pairs.end() || found->second.empty())
            continue;
        const auto boxA = characterBounds(page, indexA, unitA);
        const auto boxB = characterBounds(page, indexB, unitB);
        if (!boxA || !boxB)
            continue;
        bool any = false, all = true;
        for (std::size_t index : found->second) {
            const auto& g = glyphs[index];
            const auto& h = glyphs[index + 1];
            if (!glyphLiesOn(g, *boxA) || !glyphLiesOn(h, *boxB))
                continue;
            any = true;
            const double em = std::min(g.em, h.em);
            const bool ok = std::fabs(h.y - g.y) <= sameBaseline * em &&
                            std::fabs(boxB->midY() - boxA->midY()) <= sameLineBox * em &&
                            boxB->minX() - boxA->maxX() <= sameLineBox * em &&
                            gapLooksTracked(h.x - g.penAfter, h.x - (g.x + g.advance), em);
            if (!ok) {
                all = false;
                break;
            }
        }
        confirmed[i] = any && all;
    }
    return joinTrackedTokens(tokens, confirmed);
}

} // namespace vx::TrackedTokenJoin
