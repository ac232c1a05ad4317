/*
 * Cuts a token into fragments where its font changes across a wide horizontal gap. The token's
 * per-unit attributes are gathered into runs, each pair of neighbouring runs is measured on the
 * page, and a cut is made where the gap is wide enough and the text on both sides is made of
 * letters. The runs between cuts form groups, and each group becomes a fragment with its own
 * bounds and style. Run positions count from the token's start, and location moves them to the
 * page's numbering. Any doubt along the way returns nothing, and the token stays whole.
 */
#include "ingest/FontGapSplit.h"

#include <cmath>

#include "core/RuleSwitch.h"
#include "core/RuleThresholds.h"
#include "ingest/Utf16.h"
#include "platform/text/Text.h"

namespace vx::FontGapSplit {

using ingest::toUtf8;

namespace {

struct RunInfo {
    int location = 0;
    int length = 0;
    pdf::TextAttributes font;
    std::u16string text;
};

// Indexes into the run list, both ends included.
struct CandidateGroup {
    int startRun = 0;
    int endRun = 0;
};

using threshold::fontGapSplit::gapFactor;
using threshold::fontGapSplit::sameFontSize;
using threshold::fontGapSplit::sameLineOverlap;

// Sizes may differ by less than the tolerance, but names must match exactly.
bool sameFont(const pdf::TextAttributes& a, const pdf::TextAttributes& b) {
    return a.fontName == b.fontName && std::fabs(a.fontSize - b.fontSize) < sameFontSize;
}

// Length is counted in graphemes, and only the first scalar of each is tested, so a letter
// followed by a combining accent counts as one letter.
bool allLetters(std::string_view t, int minimum) {
    const auto clusters = text::graphemes(t);
    if (static_cast<int>(clusters.size()) < minimum)
        return false;
    for (auto cluster : clusters) {
        std::size_t offset = 0;
        if (!text::isLetter(text::detail::decodeAt(cluster, offset)))
            return false;
    }
    return true;
}

bool excludedCharacter(char32_t c) {
    static const std::u32string excluded = U"$€£¥₹-–—−()+.,/%";
    return text::isNumeric(c) || excluded.find(c) != std::u32string::npos;
}

// Returns the horizontal distance between the last character of a and the first of b. Zero stands
// both for touching boxes and for a pair that cannot be compared.
double fontGapBetweenRuns(const PageContext& context, int location, const RunInfo& a,
                          const RunInfo& b) {
    if (context.rotation != 0)
        return 0;
    if (!(std::min(a.font.fontSize, b.font.fontSize) > 0))
        return 0;
    if (sameFont(a.font, b.font))
        return 0;
    if (a.text.empty() || b.text.empty())
        return 0;
    // With location 100, a run at 0 of length 5 and the next at 5, this compares characters 104
    // and 105.
    const int i = location + a.location + a.length - 1;
    const int j = location + b.location;
    // Since b follows a, i is the lower index and j the higher, so one check on each is enough.
    if (i < 0 || j >= context.page->numberOfCharacters())
        return 0;
    auto ra = context.page->characterBounds(i);
    auto rb = context.page->characterBounds(j);
    // Written as negated comparisons so that a NaN size is turned away too.
    if (!ra || !rb || !(ra->width > 0) || !(ra->height > 0) || !(rb->width > 0) ||
        !(rb->height > 0))
        return 0;
    // The shared height is measured against the shorter box, so a small label beside a large
    // heading can still count as the same line.
    const double minH = std::min(ra->height, rb->height);
    const double overlap = std::min(ra->maxY(), rb->maxY()) - std::max(ra->minY(), rb->minY());
    if (overlap < sameLineOverlap * minH)
        return 0;
    // Centres further apart vertically than horizontally suggest stacked characters, not
    // neighbours on a line.
    if (std::fabs(ra->midY() - rb->midY()) > std::fabs(ra->midX() - rb->midX()))
        return 0;
    // Sides are chosen by position and not by text order, so the gap comes out the same for text
    // that runs right to left. Overlapping boxes give zero.
    const pdf::Rect& right = ra->midX() > rb->midX() ? *ra : *rb;
    const pdf::Rect& left = ra->midX() > rb->midX() ? *rb : *ra;
    return std::max(0.0, right.minX() - left.maxX());
}

} // namespace

// One trailing colon at most is ignored: "Name:" passes, while "A:" fails because a single letter
// is left.
bool isLabelWord(std::string_view t, bool allowColon) {
    if (allowColon && !t.empty() && t.back() == ':')
        t.remove_suffix(1);
    return allLetters(t, 2);
}

std::optional<std::vector<TextFragment>>
splitByFontGaps(const pdf::TextSelection& selection,
                const std::optional<PDFPageSpace::Attributes>& given, const PageContext& context,
                int location, int length) {
    const std::string whole = toUtf8(selection.string());
    const std::string_view t = text::trimWhitespace(whole);
    if (t.empty())
        return std::nullopt;
    // A single digit, currency sign, dash or similar mark anywhere keeps the token whole, so
    // amounts and ranges are not torn apart.
    for (char32_t c : text::ScalarsOf(t))
        if (excludedCharacter(c))
            return std::nullopt;
    const PDFPageSpace::Attributes attributes = given ? *given : selection.attributes();
    // Attributes are matched to text by index, one for each unit, so a different count would shift
    // every run.
    if (static_cast<int>(attributes.size()) != length)
        return std::nullopt;
    const std::u16string plain = selection.string();
    std::vector<RunInfo> runs;
    bool allFonts = true;
    // Consecutive units with the same attribute value form one enumerated range.
    std::size_t k = 0;
    while (k < attributes.size()) {
        std::size_t end = k + 1;
        while (end < attributes.size() &&
               attributes[end].has_value() == attributes[k].has_value() &&
               (!attributes[k] || (attributes[end]->fontName == attributes[k]->fontName &&
                                   attributes[end]->fontSize == attributes[k]->fontSize)))
            ++end;
        if (!attributes[k]) {
            allFonts = false;
        } else {
            const std::u16string s = plain.substr(k, end - k);
            // Neighbouring stretches within the tolerance merge. The run keeps the font of its
            // first stretch, and later ones are compared with that, so sizes creeping up in small
            // steps do end up in a new run.
            if (!runs.empty() && sameFont(runs.back().font, *attributes[k])) {
                runs.back().length += static_cast<int>(end - k);
                runs.back().text += s;
            } else {
                runs.push_back({static_cast<int>(k), static_cast<int>(end - k), *attributes[k], s});
            }
        }
        k = end;
    }
    if (!allFonts || runs.size() < 2)
        return std::nullopt;
    int covered = 0;
    for (const auto& run : runs)
        covered += run.length;
    if (covered != static_cast<int>(attributes.size()))
        return std::nullopt;

    auto joined = [&](std::size_t from, std::size_t to) {
        std::u16string out;
        for (std::size_t r = from; r <= to; ++r)
            out += runs[r].text;
        return toUtf8(out);
    };
    // h is the first run of the group still open. The left text reaches back to h and the right
    // text runs to the token's end, which is why a colon is allowed on the right alone. For
    // "Name", "Address", "City:" the first test is "Name" against "AddressCity:", and after a cut
    // there the second is "Address" against "City:".
    std::vector<CandidateGroup> groups;
    std::size_t h = 0;
    for (std::size_t e = 0; e + 1 < runs.size(); ++e) {
        const std::string left = joined(h, e);
        const std::string right = joined(e + 1, runs.size() - 1);
        const double gap = fontGapBetweenRuns(context, location, runs[e], runs[e + 1]);
        // The gap needed grows with the smaller of the two sizes: for 10 and 14 it is gapFactor
        // times 10.
        const double smaller = std::min(runs[e].font.fontSize, runs[e + 1].font.fontSize);
        if (RuleSwitch::isRuleEnabled(Rule::fontGapSplit) && gap >= gapFactor * smaller &&
            allLetters(left, 2) && isLabelWord(right, true)) {
            groups.push_back({static_cast<int>(h), static_cast<int>(e)});
            h = e + 1;
        }
    }
    // The last group is closed here, so a single group means that no cut was made.
    groups.push_back({static_cast<int>(h), static_cast<int>(runs.size() - 1)});
    if (groups.size() == 1)
        return std::nullopt;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::string text = joined(static_cast<std::size_t>(groups[g].startRun),
                                  static_cast<std::size_t>(groups[g].endRun));
        // The colon is taken off a copy for the check; the fragment built below keeps it.
        if (g + 1 == groups.size() && !text.empty() && text.back() == ':')
            text.pop_back();
        if (!allLetters(text, 2))
            return std::nullopt;
    }
    std::vector<TextFragment> fragments;
    for (const auto& group : groups) {
        const auto& firstRun = runs[static_cast<std::size_t>(group.startRun)];
        const auto& lastRun = runs[static_cast<std::size_t>(group.endRun)];
        const int start = firstRun.location;
        const int end = lastRun.location + lastRun.length;
        // One group without a selection or with an empty box discards the fragments already built,
        // so text is never returned in part.
        auto s = context.page->selection(location + start, end - start);
        if (!s)
            return std::nullopt;
        const pdf::Rect bounds = s->bounds();
        if (!(bounds.width > 0) || !(bounds.height > 0))
            return std::nullopt;
        // The longest run gives the fragment its style. On a tie the earliest wins: for lengths 3,
        // 5, 5 it is the second run.
        const RunInfo* dominant = &firstRun;
        for (int r = group.startRun; r <= group.endRun; ++r)
            if (runs[static_cast<std::size_t>(r)].length > dominant->length)
                dominant = &runs[static_cast<std::size_t>(r)];
        TextFragment fragment;
        fragment.text = toUtf8(
            plain.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
        fragment.provenance =
            Provenance(context.pageIndex, PDFPageSpace::pageFractionBox(bounds, context.pageBox),
                       TextSource::textLayer, 1.0);
        fragment.style =
            TextStyle{PDFPageSpace::isBoldFont(dominant->font.fontName, dominant->font.boldTrait),
                      dominant->font.fontSize};
        fragments.push_back(std::move(fragment));
    }
    return fragments;
}

} // namespace vx::FontGapSplit
