/*
 * Tests whether pages bear the marks a template describes: page proportions, anchor texts at their
 * expected places, the words of the header row and the number of ruled lines. Anchors and header
 * words are sought on text lines rebuilt from the fragments, where runs of neighbouring fragments
 * are joined so that a phrase split into pieces can still match. Each anchor names its page, while
 * the other criteria look at one reference page. A criterion the template leaves empty passes, and
 * the text searches return the evidence they found instead of a bare yes.
 */
#include "templates/TemplateCriteria.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "core/RuleSwitch.h"
#include "core/RuleThresholds.h"
#include "platform/text/Regex.h"
#include "platform/text/SpaceTrim.h"
#include "platform/text/Text.h"

namespace vx::TemplateCriteria {

namespace {

// The rule that also lets longer phrases of the summary count as header words.

using Line = std::vector<TextFragment>;

std::string_view trimmed(std::string_view text) {
    return text::trimSpacesAndLineBreaks(text);
}

template <std::size_t N>
bool isOneOf(std::string_view text, const std::array<std::string_view, N>& tokens) {
    return std::find(tokens.begin(), tokens.end(), text) != tokens.end();
}

// A sort key that keeps a box with a NaN coordinate from breaking the order.
double sortKey(double coordinate) {
    return std::isnan(coordinate) ? std::numeric_limits<double>::infinity() : coordinate;
}

// The plain mean of the fragments' centres, whatever their widths; the 0 for an empty line avoids
// a division by zero.
double lineCentre(const Line& line) {
    double sum = 0;
    for (const auto& fragment : line)
        sum += fragment.bbox().midY();
    return line.empty() ? 0 : sum / static_cast<double>(line.size());
}

// The fragments s...e of a line: their box, and their texts joined by single spaces, trimmed.
struct Run {
    BoundingBox box;
    std::string text;
    // One fragment from another source clears this, and both text searches then refuse the run.
    bool textLayerOnly = true;
};

// Needs s <= e < line.size(), as the first fragment is read before the loop.
Run runOf(const Line& line, std::size_t s, std::size_t e) {
    Run run;
    run.box = line[s].bbox();
    std::string joined;
    for (std::size_t i = s; i <= e; ++i) {
        const auto& fragment = line[i];
        if (fragment.provenance.source != TextSource::textLayer)
            run.textLayerOnly = false;
        if (i > s) {
            run.box = BoundingBox::unionOf(run.box, fragment.bbox());
            joined += ' ';
        }
        joined += fragment.text;
    }
    // Only the ends are trimmed; a fragment that itself ends in a space leaves two spaces inside
    // the joined text.
    run.text = std::string(trimmed(joined));
    return run;
}

// Every character a letter; an empty text counts as letters only.
bool isAllLetters(std::string_view text) {
    for (const auto character : text::graphemes(text)) {
        // Only the first code point of each grapheme is tested, so a letter followed by combining
        // marks still counts as a letter.
        std::size_t offset = 0;
        if (!text::isLetter(text::detail::decodeAt(character, offset)))
            return false;
    }
    return true;
}

// How an anchor's text is compared with a candidate run.
class AnchorText {
public:
    // Prepares the anchor once for the many runs it is compared with. It keeps a reference, so the
    // anchor must outlive this object.
    explicit AnchorText(const TemplateAnchor& anchor)
        : anchor_(anchor)
        , wanted_(text::nfc(trimmed(anchor.text))) {
        // A pattern that does not compile leaves pattern_ empty, and the anchor then matches
        // nothing.
        if (anchor.isRegex)
            pattern_ = text::Regex::compileBounded(anchor.text, anchor.caseSensitive
                                                                    ? text::Regex::none
                                                                    : text::Regex::caseInsensitive)
                           .regex;
    }

    bool matches(const std::string& candidate) const {
        if (anchor_.isRegex) {
            // The first match must span the candidate: "a|ab" does not take "ab".
            if (!pattern_)
                return false;
            const auto match = pattern_->firstMatch(candidate);
            return match && match->range.begin == 0 && match->range.end == candidate.size();
        }
        // Both sides are in NFC, so an accented letter equals its base letter plus mark. The regex
        // branch above takes the candidate as it is.
        if (anchor_.caseSensitive)
            return text::nfc(candidate) == wanted_;
        return text::equalsIgnoringCase(text::nfc(candidate), wanted_);
    }

private:
    const TemplateAnchor& anchor_;
    std::string wanted_;
    std::optional<text::Regex> pattern_;
};

// Ignores case and a final "s" on either side: "Debit" takes "Debits" and the reverse, but "Entry"
// does not take "Entries".
bool headerWordMatches(std::string_view candidate, std::string_view word) {
    if (text::equalsIgnoringCase(candidate, word))
        return true;
    const auto lowerCandidate = text::lowercased(candidate);
    const auto lowerWord = text::lowercased(word);
    return lowerCandidate + "s" == lowerWord || lowerWord + "s" == lowerCandidate;
}

// The header words on one line, left to right, with nothing else on it but
// separators; nothing when the line is not the header line.
std::optional<std::vector<MatchedHeaderWordEvidence>>
headerWordsOnLine(const Line& line, const std::vector<std::string>& words,
                  const std::vector<TemplateColumn>& columns, std::size_t longestRun) {
    // Takes the words in order, each from the first run that fits by text, order and column. An
    // accepted run is not given up again, so a later word that finds no run rejects the line.
    const std::size_t n = line.size();
    std::size_t searchStart = 0;
    double previousLeft = -1.0;
    std::vector<bool> used(n, false);
    std::vector<MatchedHeaderWordEvidence> evidence;
    for (std::size_t j = 0; j < words.size(); ++j) {
        const auto word = trimmed(words[j]);
        std::optional<std::vector<double>> expected;
        // With fewer columns than words, the later words have no range and are tested by text and
        // order alone.
        if (columns.size() > j)
            expected = columns[j].xRange;
        bool accepted = false;
        for (std::size_t s = searchStart; s < n && !accepted; ++s) {
            // From each start the shortest run is tried first, and the end stops at the longest
            // allowed run or the end of the line.
            for (std::size_t e = s; e < std::min(s + longestRun, n) && !accepted; ++e) {
                const auto run = runOf(line, s, e);
                if (!run.textLayerOnly || !headerWordMatches(run.text, word))
                    continue;
                if (!(run.box.x > previousLeft - headerOrderSlack))
                    continue;
                // The centre and both edges must lie in the column, each with its own slack. A
                // range that does not hold exactly two values is not tested.
                if (expected && expected->size() == 2) {
                    const double lo = (*expected)[0];
                    const double hi = (*expected)[1];
                    const double centre = run.box.midX();
                    if (!(centre >= lo - columnCentreSlack && centre <= hi + columnCentreSlack &&
                          run.box.x >= lo - columnEdgeSlack &&
                          run.box.maxX() <= hi + columnEdgeSlack))
                        continue;
                }
                evidence.push_back({words[j], static_cast<int>(j), expected, run.box});
                std::fill(used.begin() + static_cast<std::ptrdiff_t>(s),
                          used.begin() + static_cast<std::ptrdiff_t>(e) + 1, true);
                previousLeft = run.box.x;
                // The next word must start after this run, so no fragment serves two words.
                // Fragments passed over on the way stay unused and are judged at the end.
                searchStart = e + 1;
                accepted = true;
            }
        }
        if (!accepted)
            return std::nullopt;
    }
    // Extra text rejects the line: "Date Amount Notes" is no header line for the words "Date" and
    // "Amount".
    for (std::size_t i = 0; i < n; ++i) {
        const auto rest = trimmed(line[i].text);
        if (!used[i] && !rest.empty() && !isOneOf(rest, headerSeparators))
            return std::nullopt;
    }
    return evidence;
}

} // namespace

// Prefers page index 0 wherever it stands in the list, else takes the first entry. The result is
// null only for an empty list and otherwise points into `pages`.
const TemplatePageInput* referencePage(const std::vector<TemplatePageInput>& pages) {
    const auto first = std::find_if(pages.begin(), pages.end(), [](const TemplatePageInput& page) {
        return page.pageIndex == 0;
    });
    if (first != pages.end())
        return &*first;
    return pages.empty() ? nullptr : &pages.front();
}

// Goes through the fragments by top edge and adds each to the current line while its centre is
// near that of the line's first fragment. That reference stays fixed, so a row of slowly sinking
// fragments cannot drag the line down with it.
std::vector<std::vector<TextFragment>>
templateTextLines(const std::vector<TextFragment>& fragments) {
    std::vector<const TextFragment*> kept;
    for (const auto& fragment : fragments)
        if (fragment.role != TextRole::watermark)
            kept.push_back(&fragment);
    std::stable_sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) {
        return sortKey(a->bbox().y) < sortKey(b->bbox().y);
    });
    std::vector<Line> lines;
    double reference = 0;
    for (const auto* fragment : kept) {
        const double centre = fragment->bbox().midY();
        // The reach follows the height of the fragment being placed, with a minimum for very flat
        // boxes.
        const double reach =
            std::max(lineJoiningHeightShare * fragment->bbox().height, lineJoiningMinimum);
        // Written as a negation so that a NaN centre opens a new line instead of joining one.
        if (lines.empty() || !(std::fabs(centre - reference) <= reach)) {
            lines.emplace_back();
            reference = centre;
        }
        lines.back().push_back(*fragment);
    }
    for (auto& line : lines)
        std::stable_sort(line.begin(), line.end(), [](const auto& a, const auto& b) {
            return sortKey(a.bbox().x) < sortKey(b.bbox().x);
        });
    return lines;
}

// Height divided by width, so letter gives about 1.294 and its landscape form 0.773. Names must
// come in lower case; an unknown one gives nothing.
std::optional<double> pageSizeAspectRatio(std::string_view name) {
    if (name == "letter" || name == "us_letter")
        return 11.0 / 8.5;
    if (name == "a4")
        return 842.0 / 595.0;
    if (name == "legal")
        return 14.0 / 8.5;
    if (name == "landscape_letter")
        return 8.5 / 11.0;
    if (name == "landscape_a4")
        return 595.0 / 842.0;
    return std::nullopt;
}

// When both a ratio and a size are given, both must hold. A template without geometry passes even
// without pages, while one with geometry fails when there is no page.
PageGeometryMatch matchPageGeometry(const std::optional<TemplatePageGeometry>& geometry,
                                    const std::vector<TemplatePageInput>& pages) {
    if (!geometry)
        return {true, std::nullopt};
    const auto* page = referencePage(pages);
    if (page == nullptr)
        return {false, std::nullopt};
    const auto actual = page->aspectRatio;
    const double allowed = geometry->tolerance.value_or(defaultGeometryTolerance) + geometrySlack;
    std::optional<std::string> size;
    if (geometry->pageSize)
        size = std::string(trimmed(text::lowercased(*geometry->pageSize)));
    // The size "any" counts as no size at all.
    const bool sizeConstraint = size && *size != "any";

    // Each way past this chain leaves `actual` set, which the dereference in the size test below
    // relies on.
    if (geometry->aspectRatio) {
        if (!actual)
            return {false, std::nullopt};
        if (!(std::fabs(*actual - *geometry->aspectRatio) <= allowed))
            return {false, actual};
    } else if (!sizeConstraint) {
        return {true, actual};
    } else if (!actual) {
        return {false, std::nullopt};
    }
    if (!sizeConstraint)
        return {true, actual};
    const auto expected = pageSizeAspectRatio(*size);
    // A size name without a known ratio fails the page and is not ignored. A letter page under
    // "a4" is off by 1.415 - 1.294 = 0.121, which must lie within the allowance to pass.
    if (!expected || !(std::fabs(*actual - *expected) <= allowed))
        return {false, actual};
    return {true, actual};
}

// Returns the first run that passes every test, with lines taken from the top, starts from the
// left and shorter runs first. A failed test only moves on to the next run.
std::optional<MatchedAnchorEvidence> findAnchorOnPage(const TemplateAnchor& anchor,
                                                      const std::vector<TextFragment>& fragments,
                                                      std::int64_t pageIndex) {
    const auto& box = anchor.bbox;
    const double t = anchor.tolerance;
    // The widened box is cut to the page before the slack is added: minX 0.01 with tolerance 0.03
    // gives 0 less the slack, not -0.02 less the slack.
    const double left = std::max(box.minX - t, 0.0) - anchorBoxSlack;
    const double top = std::max(box.minY - t, 0.0) - anchorBoxSlack;
    const double right = std::min(box.maxX + t, 1.0) + anchorBoxSlack;
    const double bottom = std::min(box.maxY + t, 1.0) + anchorBoxSlack;
    const double bandTop = std::max(box.minY - t, 0.0) - anchorBandMargin;
    const double bandBottom = std::min(box.maxY + t, 1.0) + anchorBandMargin;
    const double expectedX = box.minX + (box.maxX - box.minX) / 2;
    const double expectedY = box.minY + (box.maxY - box.minY) / 2;
    const double centreAllowance = t + anchorBoxSlack;
    const double rightReach = box.maxX + t;
    const AnchorText wanted(anchor);

    for (const auto& line : templateTextLines(fragments)) {
        const double centre = lineCentre(line);
        // A coarse test on the line's mean centre that drops distant lines before any run is
        // built; the exact box test follows for each run.
        if (!(centre >= bandTop && centre <= bandBottom))
            continue;
        const std::size_t n = line.size();
        for (std::size_t s = 0; s < n; ++s) {
            const std::size_t lastEnd =
                std::min(s + static_cast<std::size_t>(longestAnchorRun) - 1, n - 1);
            for (std::size_t e = s; e <= lastEnd; ++e) {
                const auto run = runOf(line, s, e);
                if (!run.textLayerOnly || !wanted.matches(run.text))
                    continue;
                // Text close on the left means the run is the tail of a longer phrase, so
                // "Balance" is not taken out of a tightly set "Opening Balance". A separator or a
                // wide enough gap lifts this.
                if (s > 0) {
                    const auto& neighbour = line[s - 1];
                    if (!isOneOf(trimmed(neighbour.text), anchorSeparators) &&
                        !(run.box.x - neighbour.bbox().maxX() >= leftNeighbourGap))
                        continue;
                }
                if (e + 1 < n) {
                    // A word glued to the right of the run continues it ("Statement" + "Period").
                    const auto& neighbour = line[e + 1];
                    const auto neighbourText = trimmed(neighbour.text);
                    // The right side is more lenient: a close neighbour rejects the run only if it
                    // is all letters and ends within the anchor's reach, so a number printed right
                    // after a label does no harm.
                    if (!isOneOf(neighbourText, anchorSeparators) &&
                        !(neighbour.bbox().x - run.box.maxX() >= rightNeighbourGap) &&
                        isAllLetters(neighbourText) && neighbour.bbox().maxX() <= rightReach)
                        continue;
                }
                const auto& found = run.box;
                // The whole run must lie inside the widened box. As the test is negated, a NaN
                // coordinate fails it.
                if (!(left <= found.x && top <= found.y && found.maxX() <= right &&
                      found.maxY() <= bottom))
                    continue;
                // Lying inside is not enough, as a short text could sit at one end of a wide box;
                // its centre must also be near the expected one. The offsets are found minus
                // expected, so a positive deltaX means too far right.
                const double deltaX = found.midX() - expectedX;
                const double deltaY = found.midY() - expectedY;
                if (!(std::fabs(deltaX) <= centreAllowance && std::fabs(deltaY) <= centreAllowance))
                    continue;
                return MatchedAnchorEvidence{anchor.text, run.text, pageIndex, anchor.bbox,
                                             found,       deltaX,   deltaY};
            }
        }
    }
    return std::nullopt;
}

// Every anchor must be found, and the evidence keeps the anchors' order. An empty list gives empty
// evidence, which is a match, unlike nothing.
std::optional<std::vector<MatchedAnchorEvidence>>
matchAnchors(const std::vector<TemplateAnchor>& anchors,
             const std::vector<TemplatePageInput>& pages) {
    std::vector<MatchedAnchorEvidence> evidence;
    for (const auto& anchor : anchors) {
        const auto page =
            std::find_if(pages.begin(), pages.end(), [&](const TemplatePageInput& input) {
                return input.pageIndex == anchor.pageIndex;
            });
        // There is no fallback to another page: an anchor whose page is not in the input fails the
        // whole match.
        if (page == pages.end())
            return std::nullopt;
        auto found = findAnchorOnPage(anchor, page->fragments, anchor.pageIndex);
        if (!found)
            return std::nullopt;
        evidence.push_back(std::move(*found));
    }
    return evidence;
}

// Returns the evidence of the topmost line that carries all the words. An empty word list matches
// before the page is looked at, so it passes even without pages.
std::optional<std::vector<MatchedHeaderWordEvidence>>
matchHeaderSignature(const std::vector<std::string>& words,
                     const std::vector<TemplateColumn>& columns, std::optional<double> headerTop,
                     std::optional<double> footerBottom,
                     const std::vector<TemplatePageInput>& pages) {
    if (words.empty())
        return std::vector<MatchedHeaderWordEvidence>{};
    const auto* page = referencePage(pages);
    if (page == nullptr)
        return std::nullopt;
    const std::size_t longestRun = RuleSwitch::isRuleEnabled(Rule::templateHeaderWordRuns)
                                       ? threshold::templateHeaderWordRuns::longestRun
                                       : longestHeaderRun;
    for (const auto& line : templateTextLines(page->fragments)) {
        // Each word uses up at least one fragment, so a line with fewer fragments than words
        // cannot match.
        if (line.size() < words.size())
            continue;
        const double centre = lineCentre(line);
        // A known header position limits the search to a band around it. The footer bound is used
        // only without one, and then drops the lines below it.
        if (headerTop) {
            if (!(centre >= *headerTop - headerBandAbove && centre <= *headerTop + headerBandBelow))
                continue;
        } else if (footerBottom && !(centre <= *footerBottom)) {
            continue;
        }
        if (auto evidence = headerWordsOnLine(line, words, columns, longestRun))
            return evidence;
    }
    return std::nullopt;
}

// Counts the reference page's rulings and tests them against the minimums that are set. The counts
// are returned on failure too; without a signature or a page they are 0 because nothing was
// counted.
RulingSignatureMatch matchRulingSignature(const std::optional<TemplateRulingSignature>& signature,
                                          std::optional<double> headerLine,
                                          const std::vector<TemplatePageInput>& pages) {
    if (!signature)
        return {true, 0, 0};
    const auto* page = referencePage(pages);
    if (page == nullptr)
        return {false, 0, 0};
    std::vector<const RulingLine*> horizontals;
    int verticals = 0;
    // Vertical rulings count at any length. A horizontal one below the minimum length counts
    // neither towards the total nor as a header rule.
    for (const auto& ruling : page->rulings) {
        if (ruling.axis == RulingLine::Axis::vertical)
            ++verticals;
        else if (ruling.end - ruling.start >= shortestCountedHorizontalRuling)
            horizontals.push_back(&ruling);
    }
    RulingSignatureMatch result{false, static_cast<int>(horizontals.size()), verticals};
    if (signature->minHorizontalRulings &&
        result.horizontalCount < *signature->minHorizontalRulings)
        return result;
    if (signature->minVerticalRulings && result.verticalCount < *signature->minVerticalRulings)
        return result;
    // Only a true value asks for something; false does not demand that the rule be absent. A
    // required header rule fails when the position of the header line is unknown.
    if (signature->hasHeaderRule == true) {
        if (!headerLine)
            return result;
        // One long enough horizontal ruling near the header line is sufficient, whether it lies
        // above or below it.
        result.passed = std::any_of(horizontals.begin(), horizontals.end(), [&](const auto* rule) {
            return std::fabs(rule->position - *headerLine) <= headerRuleDistance;
        });
        return result;
    }
    result.passed = true;
    return result;
}

} // namespace vx::TemplateCriteria
