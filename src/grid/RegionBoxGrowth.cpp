#include "grid/RegionBoxGrowth.h"
#include "grid/RegionScores.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/RuleSwitch.h"
#include "core/RuleThresholds.h"
#include "grid/CellText.h"
#include "grid/GridBuilder.h"
#include "grid/HeaderKeywords.h"
#include "platform/text/Regex.h"
#include "platform/text/SpaceTrim.h"
#include "platform/text/Text.h"

namespace vx::RegionTables {
namespace {

// Distances are fractions of the page, heights multiples of the median word
// height. The reasons for the values are not recorded.

// How far past an edge a word's centre may lie and still count as inside it.
constexpr double edgeSlack = 0.008;
// Words whose vertical centres lie within this share of the median height of
// a line's first word stand on that line.
using threshold::regionWideColumn::lineShare;
// The widest money column taken in beside a box.
using threshold::regionWideColumn::maximumColumnWidth;
// A money column must cover at least this share of the lines (or of the data
// lines).
using threshold::regionWideColumn::minimumColumnShare;
// A wide line starts within this distance of the box's left edge and spans at
// least this share of the box's width.
using threshold::regionWideColumn::wideLineIndent;
using threshold::regionWideColumn::wideLineShare;
// Words closer than this join one span of a side column.
using threshold::regionWideColumn::spanJoin;
// A box reaching further than this past its cells has side columns to find.
using threshold::regionWideColumn::sideColumnMargin;
// A word of at most footnoteCharacters digits (a footnote mark, a page
// reference) may stand footnoteGapHeights from the box; other words
// wordGapHeights.
constexpr int footnoteCharacters = 3;
constexpr int footnoteGapHeights = 8;
constexpr double wordGapHeights = 2.5;
// Outside words join one block when the gap between them is at most the
// larger of these.
using threshold::regionWideColumn::blockGapHeights;
using threshold::regionWideColumn::smallestBlockGap;
// A line counts as a money line of a column only when the column holds at
// most this many words on it.
using threshold::regionWideColumn::mostMoneyLineWords;
// The share of its covered lines that must be money lines: when it covers
// more than fewCoveredLines lines, and when it covers fewer.
using threshold::regionWideColumn::fewCoveredLines;
using threshold::regionWideColumn::fewLinesMoneyShare;
using threshold::regionWideColumn::manyLinesMoneyShare;
// Words below the box count when their centres lie within this of its sides.
constexpr double belowSlack = 0.01;
// Words below the box stand on one line when their centres lie closer than
// the larger of these.
constexpr double belowLineHeights = 0.5;
constexpr double smallestBelowLineGap = 0.003;
// A word below the box falls in a column when its centre lies within this of
// the column's span.
constexpr double columnSpanSlack = 0.005;
// A line below is taken in only when its top lies closer than this to the
// current bottom and its words fall in at least fewestBelowColumns columns.
constexpr double lineBelowGapHeights = 2.5;
constexpr int fewestBelowColumns = 2;

bool wideColumnRule() {
    return RuleSwitch::isRuleEnabled(Rule::regionWideColumn);
}

// Up to three numeric characters (footnote marks, page references) may stand
// further from the box than ordinary words.
double gapAllowance(const TextFragment& fragment, double median) {
    const std::string& value = fragment.text;
    if (text::graphemeCount(value) <= footnoteCharacters) {
        bool numeric = true;
        for (std::size_t offset = 0; offset < value.size() && numeric;)
            numeric = text::isNumeric(text::detail::decodeAt(value, offset));
        if (numeric)
            return footnoteGapHeights * median;
    }
    return wordGapHeights * median;
}

bool isMoneyText(const std::string& value) {
    static const text::Regex moneyMark(
        R"(\d[.,]\d{2}(?:[^\d]|$)|[$£€¥₹₫₨]|(?:^|[^\w])(?:CR|DR|Cr|Dr)(?:$|[^\w]))");
    return CellText::isAmountText(value) &&
           !CellText::isDateLikeText(text::trimSpacesAndTabs(value)) && moneyMark.contains(value);
}

bool isMoneyHeading(std::optional<ColumnRole> role) {
    return role && isMoneyRole(*role);
}

struct Edges {
    double left = 0;
    double right = 0;
    double leftBound = 0;
    double rightBound = 1;
};

// Moves the edges over overhanging words until a whole pass changes nothing.
void growOverOverhangs(const std::vector<const TextFragment*>& band, double median, bool rule,
                       Edges& edges) {
    // Each change moves an edge strictly outwards onto a word's edge, so the
    // passes end; the bound only guards against rounding.
    for (std::size_t pass = 0; pass <= band.size() + 1; ++pass) {
        bool changed = false;
        for (const TextFragment* word : band) {
            const BoundingBox& box = word->bbox();
            const double g = gapAllowance(*word, median);
            const bool leftOverhang = box.x < edges.left && box.midX() < edges.left - edgeSlack &&
                                      edges.left - g <= box.maxX();
            const bool rightOverhang = box.x <= edges.right + g &&
                                       box.midX() > edges.right + edgeSlack &&
                                       box.maxX() > edges.right;
            double left = edges.left;
            double right = edges.right;
            if (rule) {
                if (leftOverhang && box.x >= edges.leftBound - edgeSlack)
                    left = std::max(box.x, edges.leftBound);
                else if (rightOverhang && box.maxX() <= edges.rightBound + edgeSlack)
                    right = std::min(box.maxX(), edges.rightBound);
            } else if (leftOverhang) {
                left = box.x;
            } else if (rightOverhang) {
                right = box.maxX();
            }
            if (left != edges.left || right != edges.right) {
                edges.left = left;
                edges.right = right;
                changed = true;
            }
        }
        if (!changed)
            return;
    }
}

struct Line {
    std::vector<const TextFragment*> words;
    double centre = 0;
};

std::vector<Line> linesOf(std::vector<const TextFragment*> words, double median) {
    std::stable_sort(words.begin(), words.end(), [](const auto* a, const auto* b) {
        return a->bbox().midY() < b->bbox().midY();
    });
    std::vector<Line> lines;
    for (const TextFragment* word : words) {
        if (!lines.empty() &&
            std::abs(word->bbox().midY() - lines.back().words.front()->bbox().midY()) <
                lineShare * median) {
            lines.back().words.push_back(word);
            continue;
        }
        lines.push_back({{word}, 0});
    }
    for (auto& line : lines) {
        double sum = 0;
        for (const auto* word : line.words)
            sum += word->bbox().midY();
        line.centre = sum / static_cast<double>(line.words.size());
    }
    return lines;
}

// The nearest line centre within the line share of the median height; the
// first of equal distances.
std::optional<std::size_t> lineOfWord(const std::vector<Line>& lines, const TextFragment& word,
                                      double median) {
    std::optional<std::size_t> nearest;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double distance = std::abs(lines[i].centre - word.bbox().midY());
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    if (nearest && best < lineShare * median)
        return nearest;
    return std::nullopt;
}

bool lineHasMoney(const Line& line) {
    return std::any_of(line.words.begin(), line.words.end(),
                       [](const auto* word) { return isMoneyText(word->text); });
}

bool isWideLine(const Line& line, double left, double right) {
    double start = std::numeric_limits<double>::infinity();
    double end = -std::numeric_limits<double>::infinity();
    for (const auto* word : line.words) {
        start = std::min(start, word->bbox().x);
        end = std::max(end, word->bbox().maxX());
    }
    return start <= left + wideLineIndent && end - start >= wideLineShare * (right - left);
}

struct Block {
    std::vector<const TextFragment*> words;
    double left = 0;
    double right = 0;
};

// The words sorted by x, texts joined by one space, trimmed.
std::string textOfWords(std::vector<const TextFragment*> words) {
    std::stable_sort(words.begin(), words.end(),
                     [](const auto* a, const auto* b) { return a->bbox().x < b->bbox().x; });
    std::string joined;
    for (const auto* word : words) {
        if (!joined.empty())
            joined += ' ';
        joined += word->text;
    }
    return std::string(text::trimWhitespace(joined));
}

std::vector<Block> blocksOf(std::vector<const TextFragment*> words, double joinGap) {
    std::stable_sort(words.begin(), words.end(),
                     [](const auto* a, const auto* b) { return a->bbox().x < b->bbox().x; });
    std::vector<Block> blocks;
    for (const TextFragment* word : words) {
        const BoundingBox& box = word->bbox();
        if (!blocks.empty() && box.x <= blocks.back().right + joinGap) {
            Block& block = blocks.back();
            block.words.push_back(word);
            block.left = std::min(block.left, box.x);
            block.right = std::max(block.right, box.maxX());
            continue;
        }
        blocks.push_back({{word}, box.x, box.maxX()});
    }
    return blocks;
}

// One step of the search for a money column right of the box: the new right
// edge, or nothing when the search ends.
std::optional<double> moneyColumnStep(const std::vector<const TextFragment*>& band, double median,
                                      const Edges& edges) {
    std::vector<const TextFragment*> inside;
    for (const auto* word : band) {
        const double x = word->bbox().midX();
        if (x >= edges.left - edgeSlack && x <= edges.right + edgeSlack)
            inside.push_back(word);
    }
    if (inside.empty())
        return std::nullopt;
    const std::vector<Line> lines = linesOf(inside, median);
    if (lines.size() < 2)
        return std::nullopt;
    int bodyMoneyLines = 0;
    for (std::size_t i = 1; i < lines.size(); ++i)
        bodyMoneyLines += lineHasMoney(lines[i]) ? 1 : 0;
    const bool bodyHasMoney = 2 * bodyMoneyLines >= static_cast<int>(lines.size() - 1);
    // The first line counts as a data line.
    std::vector<char> isDataLine(lines.size(), 1);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const bool dated =
            std::any_of(lines[i].words.begin(), lines[i].words.end(), [](const auto* word) {
                return CellText::isDateLikeText(text::trimSpacesAndTabs(word->text));
            });
        isDataLine[i] = dated || isWideLine(lines[i], edges.left, edges.right) ? 1 : 0;
    }

    std::vector<const TextFragment*> outside;
    for (const auto* word : band) {
        const BoundingBox& box = word->bbox();
        if (box.midX() > edges.right + edgeSlack && box.maxX() <= edges.rightBound + edgeSlack &&
            lineOfWord(lines, *word, median))
            outside.push_back(word);
    }
    if (outside.empty())
        return std::nullopt;
    std::vector<Block> blocks =
        blocksOf(outside, std::max(blockGapHeights * median, smallestBlockGap));

    const auto onLine = [&](const TextFragment* word, std::size_t line) {
        return lineOfWord(lines, *word, median) == line;
    };
    if (blocks.size() >= 2) {
        Block& first = blocks[0];
        const Block& second = blocks[1];
        const bool firstOnHeaderLine = std::all_of(first.words.begin(), first.words.end(),
                                                   [&](const auto* w) { return onLine(w, 0); });
        const bool secondApart = std::none_of(second.words.begin(), second.words.end(),
                                              [&](const auto* w) { return onLine(w, 0); });
        if (second.right - first.left <= maximumColumnWidth && firstOnHeaderLine && secondApart &&
            isMoneyHeading(HeaderKeywords::roleForHeaderText(textOfWords(first.words)))) {
            // Merge in place: the first block absorbs the second.
            first.words.insert(first.words.end(), second.words.begin(), second.words.end());
            first.left = std::min(first.left, second.left);
            first.right = std::max(first.right, second.right);
            blocks.erase(blocks.begin() + 1);
        }
    }
    const Block& block = blocks.front();
    for (const auto* word : band) {
        const double x = word->bbox().midX();
        if (x > edges.right + edgeSlack && x < block.left - edgeSlack)
            return std::nullopt;
    }
    if (block.right - block.left > maximumColumnWidth)
        return std::nullopt;

    std::vector<std::vector<const TextFragment*>> wordsOnLine(lines.size());
    for (const auto* word : block.words) {
        if (const auto line = lineOfWord(lines, *word, median))
            wordsOnLine[*line].push_back(word);
    }
    bool moneyHeader = false;
    const auto& header = wordsOnLine[0];
    const auto headerRole =
        header.empty() ? std::nullopt : HeaderKeywords::roleForHeaderText(textOfWords(header));
    if (!headerRole) {
        if (bodyHasMoney)
            return std::nullopt;
    } else if (isMoneyHeading(headerRole)) {
        moneyHeader = true;
    } else {
        return std::nullopt;
    }

    int covered = 0;
    int coveredData = 0;
    int dataLines = 0;
    int moneyLines = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        dataLines += isDataLine[i] ? 1 : 0;
        const auto& words = wordsOnLine[i];
        if (words.empty())
            continue;
        ++covered;
        coveredData += isDataLine[i] ? 1 : 0;
        if (words.size() <= mostMoneyLineWords &&
            ((i == 0 && moneyHeader) || isMoneyText(textOfWords(words))))
            ++moneyLines;
    }
    const double share =
        std::max(static_cast<double>(covered) / static_cast<double>(lines.size()),
                 static_cast<double>(coveredData) / static_cast<double>(std::max(dataLines, 1)));
    if (share < minimumColumnShare || covered < 2)
        return std::nullopt;
    const double moneyShare = static_cast<double>(moneyLines) / static_cast<double>(covered);
    if (moneyShare < (covered > fewCoveredLines ? manyLinesMoneyShare : fewLinesMoneyShare) ||
        !(block.right > edges.right))
        return std::nullopt;
    return std::min(block.right, edges.rightBound);
}

// Words of the pool sorted by x, joined into spans that lie within spanJoin.
std::vector<ClosedRange> spansOf(std::vector<const TextFragment*> words) {
    std::vector<ClosedRange> spans;
    for (const auto& block : blocksOf(std::move(words), spanJoin))
        spans.push_back({block.left, block.right});
    return spans;
}

bool withinVertically(const TextFragment& word, const BoundingBox& box) {
    const double y = word.bbox().midY();
    return y >= box.y && y <= box.maxY();
}

} // namespace

std::map<int, ClosedRange> cellColumnSpans(const std::vector<VisionCell>& cells) {
    std::map<int, ClosedRange> columns;
    for (const auto& cell : cells) {
        const auto [entry, added] =
            columns.try_emplace(cell.column, ClosedRange{cell.box.x, cell.box.maxX()});
        if (!added) {
            entry->second.lower = std::min(entry->second.lower, cell.box.x);
            entry->second.upper = std::max(entry->second.upper, cell.box.maxX());
        }
    }
    return columns;
}

BoundingBox widenRegionBox(const std::vector<TextFragment>& pool, const BoundingBox& box,
                           double leftLimit, double rightLimit) {
    if (pool.empty())
        return box;
    const bool rule = wideColumnRule();
    const double median = medianHeight(pool);
    std::vector<const TextFragment*> band;
    for (const auto& word : pool) {
        if (withinVertically(word, box))
            band.push_back(&word);
    }
    Edges edges{box.x, box.maxX(), rule ? std::min(box.x, leftLimit) : 0.0,
                rule ? std::max(box.maxX(), rightLimit) : 1.0};
    growOverOverhangs(band, median, rule, edges);
    if (rule) {
        // Each step moves the right edge strictly outwards onto a block edge.
        for (std::size_t step = 0; step <= band.size(); ++step) {
            const auto right = moneyColumnStep(band, median, edges);
            if (!right || !(*right > edges.right))
                break;
            edges.right = *right;
        }
        growOverOverhangs(band, median, rule, edges);
    }
    return {edges.left, box.y, edges.right - edges.left, box.height};
}

BoundingBox extendRegionBox(const std::vector<VisionCell>& cells,
                            const std::vector<TextFragment>& pool, const BoundingBox& box) {
    std::map<int, ClosedRange> columns = cellColumnSpans(cells);
    if (!columns.empty() && wideColumnRule()) {
        double cellsLeft = std::numeric_limits<double>::infinity();
        double cellsRight = -std::numeric_limits<double>::infinity();
        for (const auto& [index, span] : columns) {
            cellsLeft = std::min(cellsLeft, span.lower);
            cellsRight = std::max(cellsRight, span.upper);
        }
        const int firstIndex = columns.begin()->first;
        const int lastIndex = columns.rbegin()->first;
        if (box.maxX() > cellsRight + sideColumnMargin) {
            std::vector<const TextFragment*> words;
            for (const auto& word : pool) {
                const double x = word.bbox().midX();
                if (withinVertically(word, box) && x > cellsRight + edgeSlack &&
                    x <= box.maxX() + edgeSlack)
                    words.push_back(&word);
            }
            int index = lastIndex;
            for (const auto& span : spansOf(words))
                columns[++index] = span;
        }
        if (box.x < cellsLeft - sideColumnMargin) {
            std::vector<const TextFragment*> words;
            for (const auto& word : pool) {
                const double x = word.bbox().midX();
                if (withinVertically(word, box) && x >= box.x - edgeSlack &&
                    x < cellsLeft - edgeSlack)
                    words.push_back(&word);
            }
            const auto spans = spansOf(words);
            int index = firstIndex;
            for (auto span = spans.rbegin(); span != spans.rend(); ++span)
                columns[--index] = *span;
        }
    }
    if (columns.size() < 2)
        return box;

    std::vector<const TextFragment*> below;
    for (const auto& word : pool) {
        const double x = word.bbox().midX();
        if (word.bbox().midY() > box.maxY() && x >= box.x - belowSlack &&
            x <= box.maxX() + belowSlack)
            below.push_back(&word);
    }
    if (below.empty())
        return box;
    const double median = medianHeight(pool);
    std::stable_sort(below.begin(), below.end(), [](const auto* a, const auto* b) {
        return a->bbox().midY() < b->bbox().midY();
    });
    std::vector<std::vector<const TextFragment*>> lines;
    const double lineGap = std::max(belowLineHeights * median, smallestBelowLineGap);
    for (const auto* word : below) {
        if (!lines.empty() &&
            std::abs(word->bbox().midY() - lines.back().front()->bbox().midY()) < lineGap)
            lines.back().push_back(word);
        else
            lines.push_back({word});
    }

    const auto columnOf = [&columns](const TextFragment& word) -> std::optional<int> {
        const double x = word.bbox().midX();
        for (const auto& [index, span] : columns) {
            if (x >= span.lower - columnSpanSlack && x <= span.upper + columnSpanSlack)
                return index;
        }
        return std::nullopt;
    };
    double bottom = box.maxY();
    for (const auto& line : lines) {
        double top = std::numeric_limits<double>::infinity();
        double lineBottom = -std::numeric_limits<double>::infinity();
        std::set<int> hit;
        bool allPlaced = true;
        bool hasAmount = false;
        for (const auto* word : line) {
            top = std::min(top, word->bbox().y);
            lineBottom = std::max(lineBottom, word->bbox().maxY());
            const auto column = columnOf(*word);
            if (column)
                hit.insert(*column);
            else
                allPlaced = false;
            hasAmount = hasAmount || CellText::isAmountText(word->text);
        }
        if (!(top - bottom < lineBelowGapHeights * median) || !allPlaced || !hasAmount ||
            hit.size() < fewestBelowColumns)
            break;
        bottom = lineBottom;
    }
    if (bottom == box.maxY())
        return box; // no line added: keep the height exactly as it was
    return {box.x, box.y, box.width, bottom - box.y};
}

} // namespace vx::RegionTables
