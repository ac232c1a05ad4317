#include "statement/PageFurniture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <unordered_set>

#include "core/Lexicon.h"
#include "core/RuleSwitch.h"
#include "core/StatementDate.h"
#include "grid/CellText.h"
#include "grid/HeaderKeywords.h"
#include "platform/concurrency/Tasks.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"

namespace vx::PageFurniture {
namespace {

// Distances are fractions of the page's width or height. The reasons for
// the values below are not recorded unless given.

// Fragments join one line when their vertical centres lie within half the
// line's first fragment's height, but never less than the minimum; with
// Rule::footerFontSplit, never more than the cap, so that small print and a
// larger line at about the same height stay apart.
constexpr double kMinimumLineTolerance = 0.004;
constexpr double kCappedLineTolerance = 0.008;
// Fragments from this height down (their top) stand in the footer zone, where
// a font size differing by this many points or more starts a line of its own.
constexpr double kFooterZoneTop = 0.8;
constexpr double kFooterFontDifference = 1.5;
// A horizontal gap wider than this cuts a line into segments.
constexpr double kSegmentGap = 0.08;
// Lines whose centres lie closer than this stand on one row.
constexpr double kRowMateDistance = 0.006;
// A gap wider than this between fragments of one line counts as a further
// piece of its row.
constexpr double kPieceGap = 0.025;
// A line on another page repeats a candidate when its centre lies closer
// than this to the candidate's.
constexpr double kRepeatDistance = 0.025;
// Fragments closer than this make one heading of a column header row.
constexpr double kHeaderClusterGap = 0.02;
// How far past a furniture line's box a table fragment's centre may lie and
// still be stripped with it.
constexpr double kStripMargin = 0.003;
// A running header or footer stands in at most this many pieces on its row
// (a title and a page number); more make a table row.
constexpr int kMostFurniturePieces = 2;
// A page number beside a line of this many characters or more is a running
// title's page number.
constexpr int kLongTitleCharacters = 25;
// A line repeated on other pages is furniture only when its key holds at
// least this many letters, and when at least this share of its words are
// shared with the other page's line.
constexpr int kFewestRepeatedLetters = 3;
constexpr double kSimilarWordShare = 0.7;
// A line repeats when at least half the pages, and at least this many, hold it.
constexpr int kFewestRepeatPages = 2;
// A trailing page number ("Page 3 of 7") spans at most this many fragments.
constexpr int kPageNumberFragments = 4;
// A line within this many of its heights of a table line, on the side of the
// page's middle, wraps that row's description.
constexpr int kWrapReachHeights = 2;

double centreY(const BoundingBox& box) {
    return box.y + box.height / 2;
}

BoundingBox unionBox(const std::vector<TextFragment>& fragments) {
    double minX = fragments.front().bbox().x;
    double minY = fragments.front().bbox().y;
    double maxX = fragments.front().bbox().maxX();
    double maxY = fragments.front().bbox().maxY();
    for (const auto& fragment : fragments) {
        minX = std::min(minX, fragment.bbox().x);
        minY = std::min(minY, fragment.bbox().y);
        maxX = std::max(maxX, fragment.bbox().maxX());
        maxY = std::max(maxY, fragment.bbox().maxY());
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// A money amount as a table prints it, with decimals ("117,73+", "1,549.44",
// "12.50 CR"); a bare number ("2", "41478542") is a page or account number.
bool isDecimalAmountText(std::string_view text) {
    static const text::Regex decimals(R"(\d[.,]\d{2}(?!\d))");
    const std::string_view trimmed = text::trimWhitespace(text);
    return CellText::isAmountText(trimmed) && decimals.contains(trimmed);
}

// A line of a table's body: it prints a money amount.
bool isTableLine(const Line& line) {
    return isDecimalAmountText(line.text);
}

std::string joinedTexts(const std::vector<TextFragment>& fragments, std::size_t begin,
                        std::size_t end) {
    std::string joined;
    for (std::size_t i = begin; i < end; ++i) {
        if (i > begin)
            joined += ' ';
        joined += fragments[i].text;
    }
    return joined;
}

Line makeLine(std::vector<TextFragment> fragments, int page) {
    Line line;
    line.page = page;
    line.text = joinedTexts(fragments, 0, fragments.size());
    line.bbox = unionBox(fragments);
    line.fragments = std::move(fragments);
    return line;
}

using Pieces = std::vector<std::vector<TextFragment>>;

Pieces cutAt(std::vector<TextFragment> fragments, std::size_t at) {
    std::vector<TextFragment> rest(
        std::make_move_iterator(fragments.begin() + static_cast<std::ptrdiff_t>(at)),
        std::make_move_iterator(fragments.end()));
    fragments.resize(at);
    return {std::move(fragments), std::move(rest)};
}

bool isDateCellText(std::string_view text) {
    return CellText::isDateLikeText(text::trimWhitespace(text));
}

Pieces splitLeadingDateFragments(std::vector<TextFragment> fragments) {
    if (fragments.size() < 2)
        return {std::move(fragments)};
    if (isDateCellText(fragments.front().text))
        return cutAt(std::move(fragments), 1);
    for (std::size_t i = std::min<std::size_t>(fragments.size() - 1, 3); i >= 1; --i) {
        const std::string joined = joinedTexts(fragments, 0, i);
        if (isDateCellText(joined) ||
            StatementDate::parseStatementDate(joined, false, std::nullopt))
            return cutAt(std::move(fragments), i);
    }
    return {std::move(fragments)};
}

const text::Regex& pageNumberPattern() {
    static const text::Regex pattern = [] {
        const std::string page = Lexicon::alternation(Lexicon::Term::pageWord);
        const std::string of = Lexicon::alternation(Lexicon::Term::pageOfWord);
        return text::Regex(R"(^(?:(?:)" + page + R"()\s*\d{1,4}(?:\s*(?:)" + of +
                           R"(|/)\s*\d{1,4})?|\d{1,4}\s*(?:)" + of +
                           R"(|/)\s*\d{1,4}|[-–—]\s*\d{1,4}\s*[-–—]|\d{1,4})$)");
    }();
    return pattern;
}

bool opensWithPageWord(std::string_view lowered) {
    const auto& words = Lexicon::phrases(Lexicon::Term::pageWord);
    return std::any_of(words.begin(), words.end(), [lowered](const Lexicon::Phrase& word) {
        return lowered.starts_with(word.folded);
    });
}

Pieces splitTrailingPageNumber(std::vector<TextFragment> fragments) {
    if (fragments.size() < 2)
        return {std::move(fragments)};
    const std::size_t count = fragments.size();
    for (std::size_t i = count > kPageNumberFragments + 1 ? count - kPageNumberFragments : 1;
         i < count; ++i) {
        if (!Lexicon::isWord(Lexicon::Term::pageWord, fragments[i].text))
            continue;
        const std::string tail =
            text::lowercased(text::trimWhitespace(joinedTexts(fragments, i, count)));
        if (pageNumberPattern().matches(tail))
            return cutAt(std::move(fragments), i);
    }
    return {std::move(fragments)};
}

std::optional<ColumnRole> headerPhraseRole(std::string_view text) {
    for (const char32_t c : text::ScalarsOf(text))
        if (text::isNumeric(c))
            return std::nullopt;
    const auto words = HeaderKeywords::headerWords(text);
    std::string phrase;
    for (const auto& headerWord : words) {
        if (!phrase.empty())
            phrase += ' ';
        phrase += headerWord;
    }
    const auto& table = RuleSwitch::isRuleEnabled(Rule::foreignHeaders)
                            ? HeaderKeywords::combinedHeaderKeywords()
                            : HeaderKeywords::englishHeaderKeywords();
    for (const auto& [role, keywords] : table)
        if (role != ColumnRole::other &&
            std::find(keywords.begin(), keywords.end(), phrase) != keywords.end())
            return role;
    if (words.size() != 1 || text::graphemeCount(phrase) < HeaderKeywords::shortestMistypedWord)
        return std::nullopt;
    const auto firstOf = [](std::string_view s) {
        std::size_t offset = 0;
        return text::detail::decodeAt(s, offset);
    };
    for (const auto& [role, keywords] : table) {
        if (role == ColumnRole::other)
            continue;
        for (const auto& keyword : keywords)
            if (text::graphemeCount(keyword) >= HeaderKeywords::shortestMistypedWord &&
                firstOf(keyword) == firstOf(phrase) &&
                HeaderKeywords::isOneEditApart(keyword, phrase))
                return role;
    }
    return std::nullopt;
}

// A repeated table header row is no furniture.
bool isColumnHeaderRow(std::vector<TextFragment> fragments) {
    std::stable_sort(fragments.begin(), fragments.end(),
                     [](const auto& a, const auto& b) { return a.bbox().x < b.bbox().x; });
    std::vector<std::string> clusters;
    for (std::size_t i = 0; i < fragments.size(); ++i) {
        if (i == 0 || fragments[i].bbox().x - fragments[i - 1].bbox().maxX() >= kHeaderClusterGap)
            clusters.push_back(fragments[i].text);
        else
            clusters.back() += " " + fragments[i].text;
    }
    if (clusters.size() < 2)
        return false;
    std::set<ColumnRole> roles;
    for (const auto& cluster : clusters) {
        const auto role = headerPhraseRole(cluster);
        if (!role || !roles.insert(*role).second)
            return false;
    }
    return std::any_of(roles.begin(), roles.end(), [](ColumnRole role) {
        return role == ColumnRole::debit || role == ColumnRole::credit ||
               role == ColumnRole::amount || role == ColumnRole::balance;
    });
}

int letterCount(std::string_view text) {
    int letters = 0;
    for (const char32_t c : text::ScalarsOf(text))
        letters += text::isLetter(c) ? 1 : 0;
    return letters;
}

int widePieceGaps(const Line& line) {
    int gaps = 0;
    for (std::size_t i = 1; i < line.fragments.size(); ++i)
        if (line.fragments[i].bbox().x - line.fragments[i - 1].bbox().maxX() > kPieceGap)
            ++gaps;
    return gaps;
}

// Whether line l of a page is a page number that was cut off the end of the
// line before it, the two printed as one run of text.
bool isCutOffPageNumber(const std::vector<Line>& pageLines, std::size_t l) {
    if (l == 0 || l >= pageLines.size())
        return false;
    const Line& line = pageLines[l];
    const Line& before = pageLines[l - 1];
    if (line.fragments.empty() ||
        !Lexicon::isWord(Lexicon::Term::pageWord, line.fragments.front().text) ||
        !pageNumberPattern().matches(text::lowercased(text::trimWhitespace(line.text))))
        return false;
    return before.bbox.x < line.bbox.x && line.bbox.x - before.bbox.maxX() <= kSegmentGap &&
           std::abs(centreY(line.bbox) - centreY(before.bbox)) < kRowMateDistance;
}

std::optional<std::string> labelledValue(std::string_view pattern,
                                         const std::vector<const Line*>& lines) {
    const text::Regex labelled(pattern, text::Regex::caseInsensitive);
    static const text::Regex valueAfterLabel(R"([:\s]\s*(.+)$)");
    for (const Line* line : lines) {
        const auto match = labelled.firstMatch(line->text);
        if (!match)
            continue;
        const std::string_view matched = match->text(line->text);
        const auto value = valueAfterLabel.firstMatch(matched);
        if (!value)
            continue;
        return std::string(text::trim(value->text(matched), [](char32_t c) {
            return text::isWhiteSpace(c) || c == U':' || c == U' ';
        }));
    }
    return std::nullopt;
}

std::optional<std::string> firstMatch(const std::optional<std::string>& text,
                                      std::string_view pattern) {
    if (!text)
        return std::nullopt;
    const text::Regex regex(pattern);
    const auto match = regex.firstMatch(*text);
    if (!match)
        return std::nullopt;
    return std::string(match->text(*text));
}

} // namespace

bool isPageNumberText(std::string_view value) {
    return pageNumberPattern().matches(text::lowercased(text::trimWhitespace(value)));
}

std::string furnitureKey(std::string_view value) {
    // Every line of every page gets a key: one pass over the text, no pattern.
    const std::string lowered = text::lowercased(value);
    std::string key;
    key.reserve(lowered.size());
    bool inDigits = false;
    bool gap = false; // non-letters since the last letter, "#" or digit run
    const auto keep = [&](char32_t c) {
        if (gap && !key.empty())
            key += ' ';
        gap = false;
        text::appendUtf8(key, c);
    };
    for (std::size_t offset = 0; offset < lowered.size();) {
        const char32_t c = text::detail::decodeAt(lowered, offset);
        const bool digit = text::isDecimalDigit(c);
        if (digit && !inDigits)
            keep(U'#');
        else if (!digit && (c == U'#' || text::isLetter(c)))
            keep(c);
        else if (!digit)
            gap = true;
        inDigits = digit;
    }
    return key;
}

namespace {

// A furniture key's words, each once and in order: what two keys are compared by.
std::vector<std::string_view> distinctWords(std::string_view key) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= key.size(); ++i)
        if (i == key.size() || key[i] == ' ') {
            if (i > start)
                words.push_back(key.substr(start, i - start));
            start = i + 1;
        }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

bool similarKeys(std::string_view key, const std::vector<std::string_view>& words,
                 std::string_view otherKey, const std::vector<std::string_view>& otherWords) {
    if (key == otherKey)
        return !key.empty();
    if (words.empty() || otherWords.empty())
        return false;
    std::size_t common = 0;
    for (auto a = words.begin(), b = otherWords.begin();
         a != words.end() && b != otherWords.end();) {
        if (*a < *b) {
            ++a;
        } else if (*b < *a) {
            ++b;
        } else {
            ++common;
            ++a;
            ++b;
        }
    }
    const std::size_t unionSize = words.size() + otherWords.size() - common;
    return static_cast<double>(common) / static_cast<double>(unionSize) >= kSimilarWordShare;
}

} // namespace

bool isSimilarFurnitureText(std::string_view key, std::string_view otherKey) {
    return similarKeys(key, distinctWords(key), otherKey, distinctWords(otherKey));
}

std::vector<Line> buildPageLines(const std::vector<TextFragment>& fragments, int page) {
    std::vector<TextFragment> kept;
    for (const auto& fragment : fragments)
        if (!text::trimWhitespace(fragment.text).empty())
            kept.push_back(fragment);
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        return centreY(a.bbox()) < centreY(b.bbox());
    });

    const bool footerFontSplit = RuleSwitch::isRuleEnabled(Rule::footerFontSplit);
    std::vector<std::vector<TextFragment>> rawLines;
    for (auto& fragment : kept) {
        double tolerance = kMinimumLineTolerance;
        if (!rawLines.empty() && !rawLines.back().empty())
            tolerance = std::max(kMinimumLineTolerance, rawLines.back().front().bbox().height / 2);
        if (footerFontSplit)
            tolerance = std::min(tolerance, kCappedLineTolerance);
        const double centre = centreY(fragment.bbox());
        auto near = [&](const std::vector<TextFragment>& line) {
            return !line.empty() && std::abs(centreY(line.front().bbox()) - centre) <= tolerance;
        };
        std::vector<TextFragment>* target = nullptr;
        if (footerFontSplit && fragment.style && fragment.bbox().y >= kFooterZoneTop) {
            for (auto line = rawLines.rbegin(); line != rawLines.rend(); ++line) {
                const auto& firstStyle = line->empty() ? std::nullopt : line->front().style;
                if (near(*line) &&
                    (!firstStyle ||
                     std::abs(firstStyle->size - fragment.style->size) < kFooterFontDifference)) {
                    target = &*line;
                    break;
                }
            }
        } else if (!rawLines.empty() && near(rawLines.back())) {
            target = &rawLines.back();
        }
        if (target)
            target->push_back(std::move(fragment));
        else
            rawLines.push_back({std::move(fragment)});
    }

    std::vector<Line> lines;
    for (auto& rawLine : rawLines) {
        std::stable_sort(rawLine.begin(), rawLine.end(),
                         [](const auto& a, const auto& b) { return a.bbox().x < b.bbox().x; });
        Pieces segments;
        for (std::size_t i = 0; i < rawLine.size(); ++i) {
            if (i == 0 || rawLine[i].bbox().x - rawLine[i - 1].bbox().maxX() > kSegmentGap)
                segments.emplace_back();
            segments.back().push_back(std::move(rawLine[i]));
        }
        Pieces pieces;
        for (auto& segment : segments) {
            Pieces split = segments.size() >= 2 ? splitLeadingDateFragments(std::move(segment))
                                                : Pieces{std::move(segment)};
            for (auto& piece : split)
                for (auto& part : splitTrailingPageNumber(std::move(piece)))
                    if (!part.empty())
                        pieces.push_back(std::move(part));
        }
        for (auto& piece : pieces)
            lines.push_back(makeLine(std::move(piece), page));
    }
    return lines;
}

std::vector<std::vector<Line>>
findPageFurniture(const std::vector<std::vector<TextFragment>>& pages, double band) {
    const int pageCount = static_cast<int>(pages.size());
    // Each page's lines, and the keys of every line so that the repetition test
    // computes each once; pages are cut into lines at once.
    std::vector<std::vector<Line>> lines(pages.size());
    std::vector<std::vector<std::string>> keys(pages.size());
    std::vector<std::vector<std::vector<std::string_view>>> keyWords(pages.size());
    // Each page's lines by their height, where the repetition test looks for
    // a line like another. A line without a finite height stands at none.
    std::vector<std::vector<std::pair<double, std::size_t>>> byHeight(pages.size());
    parallelFor(0, pageCount, [&](int page) {
        const auto p = static_cast<std::size_t>(page);
        lines[p] = buildPageLines(pages[p], page);
        for (const auto& line : lines[p])
            keys[p].push_back(furnitureKey(line.text));
        for (const auto& key : keys[p])
            keyWords[p].push_back(distinctWords(key));
        for (std::size_t l = 0; l < lines[p].size(); ++l)
            if (const double y = centreY(lines[p][l].bbox); std::isfinite(y))
                byHeight[p].emplace_back(y, l);
        std::sort(byHeight[p].begin(), byHeight[p].end());
    });
    if (pageCount == 0)
        return lines;
    const int required = std::max(kFewestRepeatPages, (pageCount + 1) / 2);
    const bool afterCode = RuleSwitch::isRuleEnabled(Rule::pageNumberAfterCode);

    // The lines standing on line l's row, and how many pieces the row prints
    // in. A page number cut off the end of a line stays one piece with the
    // text before it ("12345 - PAGE 2 OF 4" beside a code at the other edge
    // is a row of two pieces, not three).
    struct Row {
        std::vector<const Line*> mates;
        int pieces = 0;
    };
    const auto rowOf = [&](std::size_t p, std::size_t l) {
        const auto& pageLines = lines[p];
        const double centre = centreY(pageLines[l].bbox);
        Row row;
        std::vector<char> mate(pageLines.size(), 0);
        for (std::size_t m = 0; m < pageLines.size(); ++m)
            if (std::abs(centreY(pageLines[m].bbox) - centre) < kRowMateDistance) {
                mate[m] = 1;
                row.mates.push_back(&pageLines[m]);
                row.pieces += 1 + widePieceGaps(pageLines[m]);
            }
        for (std::size_t m = 1; m < pageLines.size() && afterCode; ++m)
            if (mate[m] && mate[m - 1] && isCutOffPageNumber(pageLines, m))
                row.pieces +=
                    pageLines[m].bbox.x - pageLines[m - 1].bbox.maxX() > kPieceGap ? 0 : -1;
        return row;
    };

    // The repetition test of line l of page p, a header when `top`: a line of
    // few pieces, outside the tables, that about the same height of at least
    // half the pages repeats.
    const auto repeats = [&](std::size_t p, std::size_t l, bool top, int fewestLetters) {
        const auto& pageLines = lines[p];
        const Line& candidate = pageLines[l];
        const Row row = rowOf(p, l);
        if (row.pieces > kMostFurniturePieces)
            return false;
        const double centre = centreY(candidate.bbox);
        // A money amount beside the line makes it a table row, such as a
        // balance brought forward at the same height on every page. So
        // does a table line between it and the page's edge: running
        // headers and footers stand outside the tables, and a description
        // wrapped at the foot of every page repeats its shape.
        const bool tableRow = std::any_of(row.mates.begin(), row.mates.end(),
                                          [](const Line* mate) { return isTableLine(*mate); });
        const bool tableLineTowardsEdge =
            std::any_of(pageLines.begin(), pageLines.end(), [&](const Line& other) {
                const double offset = centreY(other.bbox) - centre;
                return (top ? -offset : offset) >= kRowMateDistance && isTableLine(other);
            });
        // A line set within two line heights of a table line on the side of
        // the page's middle wraps that row's description ("DAYTON OH" under
        // the last purchase of a page), however often its text repeats.
        const double wrapReach = kWrapReachHeights * candidate.bbox.height;
        const bool wrapsTableRow =
            RuleSwitch::isRuleEnabled(Rule::wrappedLineAtPageEdge) &&
            std::any_of(pageLines.begin(), pageLines.end(), [&](const Line& other) {
                const double offset = centreY(other.bbox) - centre;
                const double inward = top ? offset : -offset;
                return inward >= kRowMateDistance && inward <= wrapReach && isTableLine(other);
            });
        if (tableRow || tableLineTowardsEdge || wrapsTableRow)
            return false;
        std::vector<TextFragment> rowFragments;
        for (const Line* mate : row.mates)
            rowFragments.insert(rowFragments.end(), mate->fragments.begin(), mate->fragments.end());
        const std::string& key = keys[p][l];
        if (isColumnHeaderRow(std::move(rowFragments)) || letterCount(key) < fewestLetters ||
            key.empty())
            return false;
        const auto& words = keyWords[p][l];
        int similarPages = 1;
        // Counting stops once enough pages repeat the line. Only the lines
        // about the same height are compared; the window is taken wider than
        // the distance, which each line is then held to.
        for (std::size_t q = 0;
             q < lines.size() && similarPages < required && std::isfinite(centre); ++q) {
            if (q == p)
                continue;
            const auto& heights = byHeight[q];
            for (auto it =
                     std::lower_bound(heights.begin(), heights.end(),
                                      std::pair{centre - 2 * kRepeatDistance, std::size_t{0}});
                 it != heights.end() && it->first <= centre + 2 * kRepeatDistance; ++it) {
                const std::size_t m = it->second;
                if (std::abs(centreY(lines[q][m].bbox) - centre) < kRepeatDistance &&
                    similarKeys(keys[q][m], keyWords[q][m], key, words)) {
                    ++similarPages;
                    break;
                }
            }
        }
        return similarPages >= required;
    };

    // A page's roles depend on the other pages' lines, never on their roles:
    // the pages are settled at once, each writing only its own lines' roles.
    parallelFor(0, pageCount, [&](int page) {
        const auto p = static_cast<std::size_t>(page);
        auto& pageLines = lines[p];
        for (std::size_t l = 0; l < pageLines.size(); ++l) {
            const Line& candidate = pageLines[l];
            const bool top = candidate.bbox.maxY() <= band;
            const bool bottom = candidate.bbox.y >= 1 - band;
            if (!top && !bottom)
                continue;
            const Row row = rowOf(p, l);
            const std::string lower = text::lowercased(candidate.text);
            bool furniture = false;
            if (isPageNumberText(candidate.text) && row.pieces <= kMostFurniturePieces) {
                const bool longMate =
                    row.mates.size() == 2 &&
                    std::any_of(row.mates.begin(), row.mates.end(), [](const Line* mate) {
                        return text::graphemeCount(mate->text) >= kLongTitleCharacters;
                    });
                furniture = row.mates.size() == 1 || opensWithPageWord(lower) || longMate;
            }
            if (!furniture && Lexicon::containsBroken(Lexicon::Term::furniturePhrase, lower))
                furniture = true;
            if (!furniture && pageCount == 1)
                furniture = row.pieces <= kMostFurniturePieces &&
                            Lexicon::containsBroken(Lexicon::Term::furnitureAccountLabel, lower);
            if (!furniture && pageCount > 1)
                furniture = repeats(p, l, top, kFewestRepeatedLetters);
            if (furniture)
                pageLines[l].role = top ? TextRole::pageHeader : TextRole::pageFooter;
        }
        if (pageCount == 1)
            return;

        // The text printed before a furniture page number, in one run with it
        // ("12345 - PAGE 2 OF 4"), is furniture when it repeats, letters or
        // not.
        for (std::size_t l = 0; l + 1 < pageLines.size() && afterCode; ++l)
            if (pageLines[l].role == TextRole::body && pageLines[l + 1].role != TextRole::body &&
                isCutOffPageNumber(pageLines, l + 1)) {
                const bool top = pageLines[l + 1].role == TextRole::pageHeader;
                if (repeats(p, l, top, 0))
                    pageLines[l].role = pageLines[l + 1].role;
            }
        // A running header or footer may be a block of lines that reaches past
        // the band: a repeated line set directly under a header line (over a
        // footer line), in the same column, belongs to the block. Headers grow
        // downwards, footers upwards, one line at a time.
        const auto growBlock = [&](std::size_t l, TextRole role) {
            Line& line = pageLines[l];
            const bool top = role == TextRole::pageHeader;
            if (line.role != TextRole::body || (centreY(line.bbox) < 0.5) != top)
                return;
            const bool underBlock =
                std::any_of(pageLines.begin(), pageLines.end(), [&](const Line& other) {
                    if (other.role != role)
                        return false;
                    const Line& upper = top ? other : line;
                    const Line& lower = top ? line : other;
                    const double leading = lower.bbox.y - upper.bbox.maxY();
                    const double overlap = std::min(upper.bbox.maxX(), lower.bbox.maxX()) -
                                           std::max(upper.bbox.x, lower.bbox.x);
                    return centreY(upper.bbox) < centreY(lower.bbox) &&
                           leading <= std::max(upper.bbox.height, lower.bbox.height) && overlap > 0;
                });
            if (underBlock && repeats(p, l, top, kFewestRepeatedLetters))
                line.role = role;
        };
        if (!RuleSwitch::isRuleEnabled(Rule::furnitureBlockPastBand))
            return;
        for (std::size_t l = 0; l < pageLines.size(); ++l)
            growBlock(l, TextRole::pageHeader);
        for (std::size_t l = pageLines.size(); l-- > 0;)
            growBlock(l, TextRole::pageFooter);
    });
    return lines;
}

std::optional<DocumentMetadata> furnitureMetadata(const std::vector<Line>& lines) {
    std::vector<const Line*> furniture;
    for (const auto& line : lines)
        if (line.role != TextRole::body)
            furniture.push_back(&line);
    if (furniture.empty())
        return std::nullopt;

    DocumentMetadata metadata;
    metadata.sortCode = firstMatch(
        labelledValue(R"(sort\s*code[:\s]+\d{2}-\d{2}-\d{2})", furniture), R"(\d{2}-\d{2}-\d{2})");
    metadata.routingNumber =
        firstMatch(labelledValue(R"(routing(?:\s+number)?[:\s]+\d{9})", furniture), R"(\d{9})");
    auto account =
        labelledValue(R"(account\s+ending(?:\s+in)?[:\s]+[0-9Xx*][0-9Xx*\-]{3,})", furniture);
    if (!account)
        account =
            labelledValue(R"(account(?:\s+(?:no\.?|number))?[:\s]+\d[\d\-]{5,}\d)", furniture);
    if (account) {
        const auto words = text::splitWhitespace(*account);
        if (!words.empty())
            metadata.account = std::string(words.back());
    }
    if (auto period = labelledValue(R"(statement\s+period[:\s]+[^·|]+)", furniture)) {
        static const text::Regex leadingPeriod(R"(^period[:\s]+)", text::Regex::caseInsensitive);
        metadata.statementPeriod =
            std::string(text::trimWhitespace(leadingPeriod.replaceAll(*period, "")));
    }
    static const text::Regex namePattern(R"(^[A-Z][A-Za-z.'\-]*(?:\s+[A-Z][A-Za-z.'\-]*){1,3}$)");
    for (const Line* line : furniture) {
        if (line->role != TextRole::pageHeader)
            continue;
        const std::string_view textView = line->text;
        std::size_t cut = textView.size();
        for (const std::string_view separator : {"·", "|"})
            cut = std::min(cut, textView.find(separator));
        const std::string_view name = text::trimWhitespace(textView.substr(0, cut));
        const Lexicon::Text lower(name);
        if (namePattern.matches(name) &&
            !Lexicon::contains(Lexicon::Term::furnitureAccountLabel, lower) &&
            !Lexicon::contains(Lexicon::Term::furniturePhrase, lower)) {
            metadata.accountHolder = std::string(name);
            break;
        }
    }
    std::unordered_set<std::string> headerKeys;
    std::unordered_set<std::string> footerKeys;
    for (const Line* line : furniture) {
        if (isPageNumberText(line->text))
            continue;
        const std::string key = furnitureKey(line->text);
        if (line->role == TextRole::pageFooter && footerKeys.insert(key).second)
            metadata.footerLines.push_back(line->text);
        else if (line->role == TextRole::pageHeader && headerKeys.insert(key).second)
            metadata.headerLines.push_back(line->text);
    }
    if (metadata.isEmpty())
        return std::nullopt;
    return metadata;
}

std::optional<ExtractedTable> stripFurnitureFromTable(const ExtractedTable& table,
                                                      const std::vector<BoundingBox>& boxes) {
    if (boxes.empty())
        return table;
    if (table.rows.empty()) {
        ExtractedTable empty = table;
        empty.rows.clear();
        return empty;
    }
    auto insideAny = [&](const TextFragment& fragment) {
        const double cx = fragment.bbox().midX();
        const double cy = centreY(fragment.bbox());
        return std::any_of(boxes.begin(), boxes.end(), [&](const BoundingBox& box) {
            return box.x - kStripMargin <= cx && cx <= box.maxX() + kStripMargin &&
                   box.y - kStripMargin <= cy && cy <= box.maxY() + kStripMargin;
        });
    };
    ExtractedTable stripped = table;
    bool removedAny = false;
    for (auto& row : stripped.rows)
        for (auto& cell : row) {
            std::vector<TextFragment> kept;
            for (const auto& fragment : cell.fragments)
                if (!insideAny(fragment))
                    kept.push_back(fragment);
            if (kept.size() != cell.fragments.size()) {
                cell = cellFromFragments(std::move(kept));
                removedAny = true;
            }
        }
    if (!removedAny)
        return table;

    const int oldRowCount = stripped.rowCount();
    std::vector<int> newIndex(static_cast<std::size_t>(oldRowCount), -1);
    std::vector<std::vector<Cell>> rows;
    int droppedHeaders = 0;
    for (int r = 0; r < oldRowCount; ++r) {
        auto& row = stripped.rows[static_cast<std::size_t>(r)];
        const bool hasText = std::any_of(row.begin(), row.end(),
                                         [](const Cell& cell) { return cell.text.has_value(); });
        if (hasText) {
            newIndex[static_cast<std::size_t>(r)] = static_cast<int>(rows.size());
            rows.push_back(std::move(row));
        } else if (r < std::min(table.headerRowCount, oldRowCount)) {
            ++droppedHeaders;
        }
    }
    stripped.rows = std::move(rows);
    stripped.headerRowCount = std::max(0, table.headerRowCount - droppedHeaders);
    if (table.spans) {
        std::vector<CellSpan> spans;
        for (const auto& span : *table.spans) {
            int first = -1;
            int remaining = 0;
            for (int r = span.row; r < span.row + span.rowSpan && r < oldRowCount; ++r) {
                if (r < 0 || newIndex[static_cast<std::size_t>(r)] < 0)
                    continue;
                if (first < 0)
                    first = newIndex[static_cast<std::size_t>(r)];
                ++remaining;
            }
            if (remaining == 0 || remaining * span.columnSpan <= 1)
                continue;
            spans.push_back({first, span.column, remaining, span.columnSpan});
        }
        stripped.spans = std::move(spans);
    }
    if (stripped.rowCount() < 2)
        return std::nullopt;
    std::vector<TextFragment> all;
    for (const auto& row : stripped.rows)
        for (const auto& cell : row)
            all.insert(all.end(), cell.fragments.begin(), cell.fragments.end());
    if (!all.empty())
        stripped.bbox = unionBox(all);
    if (stripped.rowCount() != oldRowCount)
        stripped.geometry.reset();
    return stripped;
}

} // namespace vx::PageFurniture
