#include "ocr/UnruledTables.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <utility>

#include "core/RuleSwitch.h"
#include "platform/text/Text.h"

namespace vx::UnruledTables {

namespace {

// The reasons for the values below are not recorded. Heights are the median
// word height.

// Words stand on one line when their centres lie within this share of the
// height; a column's words align within alignmentHeightShare of it.
constexpr double lineHeightShare = 0.5;
constexpr double alignmentHeightShare = 0.25;
// A line in a single column continues the row above when it stands closer
// under it than this share of the median gap above lines over two columns or
// more.
constexpr double continuationGapShare = 0.8;

// A run of words of one line with less than a column gap between neighbours.
struct Block {
    std::vector<const PositionedWord*> words; // left to right
    ClosedRange extent;
};

struct TextLine {
    std::vector<Block> blocks; // left to right
    double top = 0;
    double bottom = 0;
    // Parted at the columns found around it: it follows the columns and does
    // not set them.
    bool parted = false;
};

// Column extents, left to right, parted by gaps at least a column gap wide.
using Columns = std::vector<ClosedRange>;

bool usable(const PositionedWord& word) {
    const BoundingBox& box = word.box;
    return std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) &&
           std::isfinite(box.height) && box.width >= 0 && box.height > 0 &&
           !text::trimWhitespace(word.text).empty();
}

double median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Words grouped into visual lines by their vertical centres, top to bottom,
// each cut into blocks at gaps of at least minGap.
std::vector<TextLine> visualLines(std::vector<const PositionedWord*> words, double tolerance,
                                  double minGap) {
    std::stable_sort(words.begin(), words.end(),
                     [](const auto* a, const auto* b) { return a->box.midY() < b->box.midY(); });
    std::vector<std::vector<const PositionedWord*>> groups;
    double mean = 0;
    for (const auto* word : words) {
        const double centre = word->box.midY();
        if (!groups.empty() && std::abs(centre - mean) <= tolerance) {
            groups.back().push_back(word);
            mean += (centre - mean) / static_cast<double>(groups.back().size());
        } else {
            groups.push_back({word});
            mean = centre;
        }
    }
    std::vector<TextLine> lines;
    lines.reserve(groups.size());
    for (auto& group : groups) {
        std::stable_sort(group.begin(), group.end(),
                         [](const auto* a, const auto* b) { return a->box.x < b->box.x; });
        TextLine& line = lines.emplace_back();
        line.top = group.front()->box.y;
        line.bottom = group.front()->box.maxY();
        for (const auto* word : group) {
            line.top = std::min(line.top, word->box.y);
            line.bottom = std::max(line.bottom, word->box.maxY());
            if (line.blocks.empty() || word->box.x - line.blocks.back().extent.upper >= minGap) {
                line.blocks.push_back({{word}, {word->box.x, word->box.maxX()}});
            } else {
                Block& block = line.blocks.back();
                block.words.push_back(word);
                block.extent.upper = std::max(block.extent.upper, word->box.maxX());
            }
        }
    }
    return lines;
}

// The x extents the blocks of `lines` cover, merged wherever less than minGap
// of clear space parts them.
Columns columnsOf(const std::vector<const TextLine*>& lines, double minGap) {
    std::vector<ClosedRange> extents;
    for (const auto* line : lines)
        for (const auto& block : line->blocks)
            extents.push_back(block.extent);
    std::sort(extents.begin(), extents.end(),
              [](const auto& a, const auto& b) { return a.lower < b.lower; });
    Columns columns;
    for (const auto& extent : extents) {
        if (!columns.empty() && extent.lower - columns.back().upper < minGap)
            columns.back().upper = std::max(columns.back().upper, extent.upper);
        else
            columns.push_back(extent);
    }
    return columns;
}

// The columns the extent overlaps, as [first, last]; none when it lies in a
// gap or outside every column.
std::optional<std::pair<std::size_t, std::size_t>> overlapped(const ClosedRange& extent,
                                                              const Columns& columns) {
    const auto first = std::partition_point(columns.begin(), columns.end(),
                                            [&](const auto& c) { return c.upper < extent.lower; });
    const auto end = std::partition_point(columns.begin(), columns.end(),
                                          [&](const auto& c) { return c.lower <= extent.upper; });
    if (first >= end)
        return std::nullopt;
    return std::pair{static_cast<std::size_t>(first - columns.begin()),
                     static_cast<std::size_t>(end - columns.begin()) - 1};
}

// The column a block belongs to: the first it overlaps, else the nearest. A
// heading over several columns thus stays with the column it starts in.
std::size_t columnOf(const ClosedRange& extent, const Columns& columns) {
    if (const auto span = overlapped(extent, columns))
        return span->first;
    const auto after = static_cast<std::size_t>(
        std::partition_point(columns.begin(), columns.end(),
                             [&](const auto& c) { return c.upper < extent.lower; }) -
        columns.begin());
    if (after == 0)
        return 0;
    if (after == columns.size())
        return columns.size() - 1;
    const double left = extent.lower - columns[after - 1].upper;
    const double right = columns[after].lower - extent.upper;
    return right < left ? after : after - 1;
}

// No block of the line reaches over a gap into a second column, unless the
// line is one block: a heading or a label over the columns.
bool fits(const TextLine& line, const Columns& columns) {
    return line.blocks.size() == 1 ||
           std::all_of(line.blocks.begin(), line.blocks.end(), [&](const Block& block) {
               const auto span = overlapped(block.extent, columns);
               return !span || span->first == span->second;
           });
}

int occupiedColumns(const TextLine& line, const Columns& columns) {
    std::vector<std::size_t> used;
    for (const auto& block : line.blocks)
        used.push_back(columnOf(block.extent, columns));
    std::sort(used.begin(), used.end());
    return static_cast<int>(std::unique(used.begin(), used.end()) - used.begin());
}

// The line with each block parted where its words fall on the two sides of a
// column gap, each word lying within one column: a word set closer to the
// next column's text than a column gap (a date printed bold against its
// description) does not join the two columns. Null when nothing is parted.
std::optional<TextLine> partedAtColumns(const TextLine& line, const Columns& columns) {
    // A line of one block is a heading or a label over the columns.
    if (line.blocks.size() < 2 || !RuleSwitch::isRuleEnabled(Rule::wordsPartedAtColumnGap))
        return std::nullopt;
    const auto onlyColumn = [&](const PositionedWord& word) -> std::optional<std::size_t> {
        const auto span = overlapped({word.box.x, word.box.maxX()}, columns);
        if (!span || span->first != span->second)
            return std::nullopt;
        return span->first;
    };
    TextLine parted{{}, line.top, line.bottom, true};
    bool changed = false;
    for (const Block& block : line.blocks) {
        std::optional<std::size_t> previousColumn;
        for (const auto* word : block.words) {
            const auto column = onlyColumn(*word);
            const bool opens = parted.blocks.empty() || word == block.words.front() ||
                               (column && previousColumn && *column != *previousColumn);
            changed = changed || (opens && word != block.words.front());
            if (opens) {
                parted.blocks.push_back({{word}, {word->box.x, word->box.maxX()}});
            } else {
                Block& last = parted.blocks.back();
                last.words.push_back(word);
                last.extent.upper = std::max(last.extent.upper, word->box.maxX());
            }
            previousColumn = column;
        }
    }
    if (!changed)
        return std::nullopt;
    return parted;
}

struct Candidate {
    std::vector<const TextLine*> lines;
    Columns columns;
};

class Finder {
public:
    Finder(const Options& options, double minGap, double padding)
        : options_(options)
        , minGap_(minGap)
        , padding_(padding) {}

    // Splits a run of close lines into tables at lines that do not fit the
    // columns; each part is cut into columns once more from its own lines.
    void search(const std::vector<const TextLine*>& run, int depth) {
        std::vector<const TextLine*> anchors;
        for (const auto* line : run)
            if (static_cast<int>(line->blocks.size()) >= options_.minColumns && !line->parted)
                anchors.push_back(line);
        if (static_cast<int>(anchors.size()) < options_.minRows)
            return;
        const Columns columns = columnsOf(anchors, minGap_);
        if (static_cast<int>(columns.size()) < options_.minColumns)
            return;
        std::vector<std::vector<const TextLine*>> parts(1);
        for (const TextLine* line : run) {
            if (auto parted = partedAtColumns(*line, columns))
                line = &parted_.emplace_back(std::move(*parted));
            if (fits(*line, columns))
                parts.back().push_back(line);
            else if (!parts.back().empty())
                parts.emplace_back();
        }
        for (auto& part : parts) {
            trimEnds(part, columns);
            if (part.size() == run.size() || depth > 0)
                accept(std::move(part), columns);
            else
                search(part, depth + 1);
        }
    }

    std::vector<DocumentObservation::Table> tables() const {
        std::vector<DocumentObservation::Table> result;
        for (const auto& candidate : candidates_)
            result.push_back(build(candidate));
        return result;
    }

private:
    // Lines before the first line spread over two or more columns belong to
    // no row of the table, and so do the lines after the last one, except for
    // the wrapped lines of its row. A wrapped line stays within its column: a
    // line reaching over the columns (prose set close under the table) ends it.
    static void trimEnds(std::vector<const TextLine*>& part, const Columns& columns) {
        const auto spread = [&](const TextLine* line) {
            return occupiedColumns(*line, columns) >= 2;
        };
        part.erase(part.begin(), std::find_if(part.begin(), part.end(), spread));
        const auto last = std::find_if(part.rbegin(), part.rend(), spread);
        if (last == part.rend())
            return;
        const double gap = continuationGap(part, columns);
        auto end = last.base();
        const bool withinColumns = RuleSwitch::isRuleEnabled(Rule::wrappedLineWithinItsColumn);
        const auto withinOneColumn = [&](const TextLine* line) {
            return std::all_of(line->blocks.begin(), line->blocks.end(), [&](const Block& block) {
                const auto span = overlapped(block.extent, columns);
                return !span || span->first == span->second;
            });
        };
        while (end != part.end() && (*end)->top - (*(end - 1))->bottom < gap &&
               (!withinColumns || withinOneColumn(*end)))
            ++end;
        part.erase(end, part.end());
    }

    void accept(std::vector<const TextLine*> part, const Columns& columns) {
        const auto anchors = std::count_if(part.begin(), part.end(), [&](const auto* line) {
            return occupiedColumns(*line, columns) >= options_.minColumns;
        });
        if (anchors < options_.minRows)
            return;
        candidates_.push_back({std::move(part), columns});
    }

    // A line in a single column set closer under the line above than this
    // continues the row above (a wrapped description): a little less than
    // the usual gap above a line spread over two or more columns.
    static double continuationGap(const std::vector<const TextLine*>& lines,
                                  const Columns& columns) {
        std::vector<double> rowGaps;
        for (std::size_t k = 1; k < lines.size(); ++k)
            if (occupiedColumns(*lines[k], columns) >= 2)
                rowGaps.push_back(lines[k]->top - lines[k - 1]->bottom);
        return rowGaps.empty() ? 0 : continuationGapShare * median(std::move(rowGaps));
    }

    // Rows as lists of line positions: a line over two or more columns opens
    // one, and so does a line in a single column that does not continue the
    // row above.
    static std::vector<std::vector<std::size_t>> rowsOf(const Candidate& candidate) {
        const auto& lines = candidate.lines;
        const double gap = continuationGap(lines, candidate.columns);
        std::vector<std::vector<std::size_t>> rows;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (rows.empty() || occupiedColumns(*lines[k], candidate.columns) >= 2 ||
                !(lines[k]->top - lines[k - 1]->bottom < gap))
                rows.emplace_back();
            rows.back().push_back(k);
        }
        return rows;
    }

    DocumentObservation::Table build(const Candidate& candidate) const {
        const Columns& columns = candidate.columns;
        const auto& lines = candidate.lines;
        const auto rows = rowsOf(candidate);
        // Cell edges halfway between the blocks of neighbouring columns and rows.
        std::vector<ClosedRange> reach(columns);
        for (const auto* line : lines) {
            for (const auto& block : line->blocks) {
                auto& range = reach[columnOf(block.extent, columns)];
                range = {std::min(range.lower, block.extent.lower),
                         std::max(range.upper, block.extent.upper)};
            }
        }
        std::vector<double> xs{reach.front().lower - padding_};
        for (std::size_t c = 1; c < columns.size(); ++c)
            xs.push_back((reach[c - 1].upper + reach[c].lower) / 2);
        xs.push_back(reach.back().upper + padding_);
        std::vector<double> ys{lines.front()->top - padding_};
        for (std::size_t r = 1; r < rows.size(); ++r)
            ys.push_back((lines[rows[r - 1].back()]->bottom + lines[rows[r].front()]->top) / 2);
        ys.push_back(lines.back()->bottom + padding_);

        const auto flip = [](double left, double top, double right, double bottom) {
            return NormalizedRect{left, 1 - bottom, right - left, bottom - top};
        };
        DocumentObservation::Table table;
        table.box = flip(xs.front(), ys.front(), xs.back(), ys.back());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::vector<std::vector<std::pair<int, const PositionedWord*>>> contents(
                columns.size());
            for (const std::size_t k : rows[r])
                for (const auto& block : lines[k]->blocks)
                    for (const auto* word : block.words)
                        contents[columnOf(block.extent, columns)].emplace_back(static_cast<int>(k),
                                                                               word);
            auto& cells = table.rows.emplace_back();
            for (std::size_t c = 0; c < columns.size(); ++c) {
                DocumentObservation::Cell cell;
                cell.firstRow = cell.lastRow = static_cast<int>(r);
                cell.firstColumn = cell.lastColumn = static_cast<int>(c);
                cell.box = flip(xs[c], ys[r], xs[c + 1], ys[r + 1]);
                setCellContent(cell, contents[c]);
                cells.push_back(std::move(cell));
            }
        }
        return table;
    }

    const Options& options_;
    double minGap_;
    double padding_;
    std::vector<Candidate> candidates_;
    std::deque<TextLine> parted_; // lines parted at column gaps, kept for the candidates
};

} // namespace

std::vector<DocumentObservation::Table> findTables(const std::vector<PositionedWord>& words,
                                                   const std::vector<bool>& taken,
                                                   double aspectRatio, const Options& options) {
    if (words.size() > options.maxWords || !(aspectRatio > 0) || options.minColumns < 2 ||
        options.minRows < 1)
        return {};
    std::vector<const PositionedWord*> free;
    for (std::size_t i = 0; i < words.size(); ++i)
        if ((i >= taken.size() || !taken[i]) && usable(words[i]))
            free.push_back(&words[i]);
    if (free.size() <
        static_cast<std::size_t>(options.minRows) * static_cast<std::size_t>(options.minColumns))
        return {};
    std::vector<double> heights;
    heights.reserve(free.size());
    for (const auto* word : free)
        heights.push_back(word->box.height);
    const double height = median(std::move(heights));
    // Gaps are measured across the page, heights down it.
    const double minGap = options.columnGap * height / aspectRatio;
    const std::vector<TextLine> lines =
        visualLines(std::move(free), lineHeightShare * height, minGap);

    Finder finder(options, minGap, alignmentHeightShare * height);
    std::vector<const TextLine*> run;
    for (const auto& line : lines) {
        if (!run.empty() && line.top - run.back()->bottom > options.lineGap * height) {
            finder.search(run, 0);
            run.clear();
        }
        run.push_back(&line);
    }
    if (!run.empty())
        finder.search(run, 0);
    return finder.tables();
}

} // namespace vx::UnruledTables
