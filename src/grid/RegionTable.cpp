// Columns, cell assignment and table assembly of one table region.

#include "grid/GridBuilder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "core/RuleSwitch.h"
#include "grid/CellText.h"

namespace vx {
namespace {

using TextRow = GridBuilder::TextRow;

ClosedRange extentOf(const GridBuilder::Segment& segment) {
    return {segment.bbox.x, segment.bbox.maxX()};
}

// Closed intervals overlap unless one ends before the other begins.
bool overlapsAny(const ClosedRange& interval, const std::vector<ClosedRange>& sortedDisjoint) {
    auto it = std::partition_point(sortedDisjoint.begin(), sortedDisjoint.end(),
                                   [&](const ClosedRange& c) { return c.upper < interval.lower; });
    return it != sortedDisjoint.end() && it->lower <= interval.upper;
}

// Merges the first pair of neighbouring columns closer than twice cellGap
// that no row keeps apart; false when no pair qualifies.
bool mergeClosestPair(std::vector<ClosedRange>& columns, const std::vector<TextRow>& rows,
                      double cellGap) {
    const GridBuilder::ColumnIndex index(columns);
    // keptApart[k]: some row has a segment whose best column is k and another whose best is k + 1.
    std::vector<char> keptApart(columns.size(), 0);
    std::vector<int> best;
    for (const auto& row : rows) {
        best.clear();
        for (const auto& segment : row)
            best.push_back(index.bestColumn(segment.bbox));
        std::sort(best.begin(), best.end());
        for (std::size_t i = 1; i < best.size(); ++i)
            if (best[i] == best[i - 1] + 1)
                keptApart[static_cast<std::size_t>(best[i - 1])] = 1;
    }
    for (std::size_t k = 0; k + 1 < columns.size(); ++k) {
        if (!(columns[k + 1].lower - columns[k].upper < 2 * cellGap) || keptApart[k])
            continue;
        columns[k] = {columns[k].lower, columns[k + 1].upper};
        columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(k) + 1);
        return true;
    }
    return false;
}

// The number of columns whose x range the box overlaps.
std::size_t spannedColumnCount(const BoundingBox& box, const std::vector<ClosedRange>& columns) {
    return static_cast<std::size_t>(
        std::count_if(columns.begin(), columns.end(), [&](const ClosedRange& column) {
            return column.lower < box.maxX() && box.x < column.upper;
        }));
}

// Whether handing the headings out to the filled columns in their order
// would put a heading that stands over a filled column on another one. A
// heading over no figure ("Amount" set right of its figures) may take the
// next filled column; but where the page leaves a column empty ("Paid in" on
// a page that pays nothing in), the order moves every heading after it one
// column to the left.
bool orderMovesHeadings(const TextRow& headerLine, const std::vector<ClosedRange>& columns,
                        const std::vector<bool>& filled) {
    if (!RuleSwitch::isRuleEnabled(Rule::emptyHeadedColumn))
        return false;
    std::vector<const GridBuilder::Segment*> headings;
    for (const auto& segment : headerLine)
        headings.push_back(&segment);
    std::stable_sort(headings.begin(), headings.end(),
                     [](const auto* a, const auto* b) { return a->bbox.x < b->bbox.x; });
    std::vector<std::size_t> filledColumns;
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (filled[c])
            filledColumns.push_back(c);
    const auto standsOver = [&](const BoundingBox& box, std::size_t c) {
        return columns[c].lower < box.maxX() && box.x < columns[c].upper;
    };
    for (std::size_t k = 0; k < headings.size() && k < filledColumns.size(); ++k) {
        const BoundingBox& box = headings[k]->bbox;
        const bool overAFilledColumn =
            std::any_of(filledColumns.begin(), filledColumns.end(),
                        [&](std::size_t c) { return standsOver(box, c); });
        if (overAFilledColumn && !standsOver(box, filledColumns[k]))
            return true;
    }
    return false;
}

// A column of figures counts as the money of wrapped entries when it holds at
// least this many figures, on one line in linesPerFigure or more. Reason for
// the values not recorded.
constexpr int fewestWrappedEntryFigures = 3;
constexpr int linesPerFigure = 3;

// Entries whose descriptions wrap over two or three lines print their
// amount on one of them, so their money column holds a figure on a third of
// the lines or more, and nothing else.
bool holdsMoneyOfWrappedEntries(const GridBuilder::Grid& grid, std::size_t column, int dataStart) {
    std::size_t lines = 0;
    std::size_t figures = 0;
    for (std::size_t r = static_cast<std::size_t>(std::max(dataStart, 0)); r < grid.size(); ++r) {
        ++lines;
        const auto& cell = grid[r][column];
        if (cell.empty())
            continue;
        std::string text;
        for (const auto& fragment : cell)
            text += fragment.text;
        if (!CellText::isAmountText(text))
            return false;
        ++figures;
    }
    return figures >= fewestWrappedEntryFigures && linesPerFigure * figures >= lines;
}

// Entries wrap their descriptions when there are at least this many entries,
// and wrapped lines on at least every other one, wrappedColumnQuarters in four
// of them in one column. Reason for the values not recorded.
constexpr int fewestWrappedEntries = 3;
constexpr int wrappedColumnQuarters = 3;

// The columns filled on enough of a table's entry lines, when its entries
// wrap their descriptions: lines with two cells or more open entries, and
// most lines with a single cell continue a description in one column. Counted
// over every line, a table whose entries run to three lines has no column
// but the description filled on half of them, though each entry has its
// date and an amount (separate debit and credit columns fill fewer still).
// Nothing when the lines are not such a table.
std::size_t columnsFilledOnEntryLines(const GridBuilder::Grid& grid, int dataStart,
                                      double minOccupancy) {
    if (grid.empty())
        return 0;
    const std::size_t width = grid.front().size();
    std::vector<std::size_t> entryFilled(width, 0);
    std::vector<std::size_t> wrappedIn(width, 0);
    std::size_t entries = 0;
    std::size_t wrapped = 0;
    for (std::size_t r = static_cast<std::size_t>(std::max(dataStart, 0)); r < grid.size(); ++r) {
        std::size_t filled = 0;
        std::size_t last = 0;
        for (std::size_t c = 0; c < width; ++c)
            if (!grid[r][c].empty()) {
                ++filled;
                last = c;
            }
        if (filled == 1) {
            ++wrapped;
            ++wrappedIn[last];
        } else if (filled >= 2) {
            ++entries;
            for (std::size_t c = 0; c < width; ++c)
                entryFilled[c] += grid[r][c].empty() ? 0U : 1U;
        }
    }
    const auto wrappedColumn = std::max_element(wrappedIn.begin(), wrappedIn.end());
    // Three entries at least, and as many wrapped lines as every other entry
    // has, three in four of them in one column right of the first: a wrapped
    // description leaves the entry's date empty. (Lone lines in the first
    // column are no wrapped descriptions.)
    if (entries < fewestWrappedEntries || 2 * wrapped < entries ||
        4 * *wrappedColumn < wrappedColumnQuarters * wrapped || wrappedColumn == wrappedIn.begin())
        return 0;
    const auto enough = [&](std::size_t filled) {
        return static_cast<double>(filled) / static_cast<double>(entries) >= minOccupancy;
    };
    // Each entry opens in the first column (its date): lines that open
    // without it are entries of their own, not wrapped ones.
    if (!enough(entryFilled.front()))
        return 0;
    return static_cast<std::size_t>(std::count_if(entryFilled.begin(), entryFilled.end(), enough));
}

struct HeaderAnalysis {
    int lineCount = 0;
    std::set<std::size_t> oneToOne;
    // The body opens with a section heading, which no wrapped line joins to
    // the column names above it.
    bool opensWithHeading = false;
};

HeaderAnalysis analyseHeaderLines(const std::vector<TextRow>& rows,
                                  std::vector<ClosedRange>& columns,
                                  const GridBuilder::Options& options) {
    HeaderAnalysis analysis;
    int v = GridBuilder::headerLineCount(rows);
    // A one-segment line under the first header line that runs across several
    // columns is a section heading ("PAYMENTS AND OTHER CREDITS"): the body
    // starts there.
    for (int i = 1; i < v; ++i) {
        const TextRow& row = rows[static_cast<std::size_t>(i)];
        if (row.size() == 1 && spannedColumnCount(row.front().bbox, columns) >= 2) {
            v = i;
            analysis.opensWithHeading = RuleSwitch::isRuleEnabled(Rule::headingApartFromHeader);
            break;
        }
    }
    analysis.lineCount = v;
    if (v >= 1) {
        const GridBuilder::ColumnIndex index(columns);
        std::vector<bool> usedFlags(columns.size(), false);
        for (std::size_t r = static_cast<std::size_t>(v); r < rows.size(); ++r)
            for (const auto& segment : rows[r])
                usedFlags[static_cast<std::size_t>(index.bestColumn(segment.bbox))] = true;
        std::vector<ClosedRange> used;
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (usedFlags[c])
                used.push_back(columns[c]);
        const std::size_t lastHeader = static_cast<std::size_t>(v) - 1;
        if (used.size() < columns.size() &&
            static_cast<long long>(used.size()) >= options.minColumns &&
            used.size() == rows[lastHeader].size() &&
            !orderMovesHeadings(rows[lastHeader], columns, usedFlags)) {
            columns = std::move(used);
            analysis.oneToOne.insert(lastHeader);
        }
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(v) && i < rows.size(); ++i)
        if (rows[i].size() == columns.size())
            analysis.oneToOne.insert(i);
    return analysis;
}

void append(std::vector<TextFragment>& cell, const std::vector<TextFragment>& fragments) {
    cell.insert(cell.end(), fragments.begin(), fragments.end());
}

void assignHeaderLine(std::size_t i, const TextRow& row, const std::vector<ClosedRange>& columns,
                      std::vector<std::vector<TextFragment>>& cells, std::vector<CellSpan>& spans) {
    for (const auto& segment : row) {
        if (auto groups = GridBuilder::splitHeaderSegment(segment, row, columns)) {
            for (const auto& [column, fragments] : *groups)
                append(cells[static_cast<std::size_t>(column)], fragments);
        } else if (auto spanned = GridBuilder::spannedColumns(row, columns, segment.bbox)) {
            append(cells[static_cast<std::size_t>(spanned->first)], segment.fragments);
            spans.push_back(
                {static_cast<int>(i), spanned->first, 1, spanned->second - spanned->first + 1});
        } else {
            append(cells[static_cast<std::size_t>(GridBuilder::bestColumn(segment.bbox, columns))],
                   segment.fragments);
        }
    }
}

} // namespace

GridBuilder::ColumnIndex::ColumnIndex(std::vector<ClosedRange> columns)
    : columns_(std::move(columns)) {
    sortedAndDisjoint_ = true;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        if (!(columns_[c].lower <= columns_[c].upper) ||
            (c > 0 && !(columns_[c - 1].upper < columns_[c].lower)))
            sortedAndDisjoint_ = false;
    }
    if (!sortedAndDisjoint_ || columns_.empty())
        return;
    const auto width = [&](std::size_t c) { return columns_[c].upper - columns_[c].lower; };
    widest_.emplace_back(columns_.size());
    std::iota(widest_[0].begin(), widest_[0].end(), std::size_t{0});
    for (std::size_t span = 2; span <= columns_.size(); span *= 2) {
        const auto& previous = widest_.back();
        std::vector<std::size_t> level(columns_.size() - span + 1);
        for (std::size_t i = 0; i < level.size(); ++i) {
            const std::size_t left = previous[i];
            const std::size_t right = previous[i + span / 2];
            level[i] = width(right) > width(left) ? right : left;
        }
        widest_.push_back(std::move(level));
    }
}

std::size_t GridBuilder::ColumnIndex::widestBetween(std::size_t first, std::size_t last) const {
    std::size_t level = 0;
    while ((std::size_t{2} << level) <= last - first + 1)
        ++level;
    const std::size_t left = widest_[level][first];
    const std::size_t right = widest_[level][last + 1 - (std::size_t{1} << level)];
    const auto width = [&](std::size_t c) { return columns_[c].upper - columns_[c].lower; };
    return width(right) > width(left) ? right : left;
}

int GridBuilder::ColumnIndex::bestColumn(const BoundingBox& box) const {
    if (!sortedAndDisjoint_ || columns_.empty())
        return GridBuilder::bestColumn(box, columns_);
    const double a = box.x;
    const double b = box.maxX();
    // Columns with a positive overlap form one run; inside it every column
    // lies wholly within the box, so its overlap is its width.
    const auto first = static_cast<std::size_t>(
        std::partition_point(columns_.begin(), columns_.end(),
                             [&](const ClosedRange& c) { return c.upper <= a; }) -
        columns_.begin());
    const auto end = static_cast<std::size_t>(
        std::partition_point(columns_.begin(), columns_.end(),
                             [&](const ClosedRange& c) { return c.lower < b; }) -
        columns_.begin());
    std::optional<std::size_t> best;
    double bestOverlap = 0;
    const auto consider = [&](std::size_t c) {
        const double overlap = std::min(b, columns_[c].upper) - std::max(a, columns_[c].lower);
        if (overlap > 0 && (!best || overlap > bestOverlap)) {
            best = c;
            bestOverlap = overlap;
        }
    };
    if (first < end) {
        consider(first);
        if (first + 3 <= end)
            consider(widestBetween(first + 1, end - 2));
        if (end - 1 > first)
            consider(end - 1);
    }
    if (best)
        return static_cast<int>(*best);

    // No overlap: the column whose centre is nearest; centres ascend.
    const double centre = box.midX();
    const auto at =
        static_cast<std::size_t>(std::partition_point(columns_.begin(), columns_.end(),
                                                      [&](const ClosedRange& c) {
                                                          return (c.lower + c.upper) / 2 < centre;
                                                      }) -
                                 columns_.begin());
    const auto distance = [&](std::size_t c) {
        return std::abs((columns_[c].lower + columns_[c].upper) / 2 - centre);
    };
    if (at == 0)
        return 0;
    if (at == columns_.size())
        return static_cast<int>(at - 1);
    return distance(at) < distance(at - 1) ? static_cast<int>(at) : static_cast<int>(at - 1);
}

std::vector<ClosedRange> GridBuilder::mergeIntervals(std::vector<ClosedRange> intervals) {
    std::stable_sort(intervals.begin(), intervals.end(),
                     [](const auto& a, const auto& b) { return a.lower < b.lower; });
    std::vector<ClosedRange> merged;
    for (const auto& interval : intervals) {
        if (!merged.empty() && interval.lower <= merged.back().upper)
            merged.back().upper = std::max(merged.back().upper, interval.upper);
        else
            merged.push_back(interval);
    }
    return merged;
}

std::vector<ClosedRange> GridBuilder::columnIntervals(const std::vector<TextRow>& rows) {
    // A line of one segment says nothing of where columns part: wrapped
    // description lines and the headings between a table's rows (a card
    // member's name) are such lines, and may outnumber the table's rows. The
    // rows of two or more segments set the columns wherever there are any.
    const bool multiSegmentRows = RuleSwitch::isRuleEnabled(Rule::columnsFromMultiSegmentRows) &&
                                  std::count_if(rows.begin(), rows.end(), [](const TextRow& row) {
                                      return row.size() > 1;
                                  }) >= 2;
    std::map<std::size_t, std::size_t> rowsPerCount;
    for (const auto& row : rows)
        if (!multiSegmentRows || row.size() > 1)
            ++rowsPerCount[row.size()];
    std::size_t modal = 0;
    std::size_t modalRows = 0;
    for (const auto& [count, shared] : rowsPerCount) {
        if (shared >= modalRows) { // ascending counts: the larger count wins a tie
            modal = count;
            modalRows = shared;
        }
    }
    std::vector<ClosedRange> coreExtents;
    for (const auto& row : rows)
        if (row.size() == modal)
            for (const auto& segment : row)
                coreExtents.push_back(extentOf(segment));
    const std::vector<ClosedRange> core = mergeIntervals(std::move(coreExtents));

    std::vector<ClosedRange> extraExtents;
    for (const auto& row : rows)
        if (row.size() != modal)
            for (const auto& segment : row)
                if (!overlapsAny(extentOf(segment), core))
                    extraExtents.push_back(extentOf(segment));
    std::vector<ClosedRange> columns = core;
    for (const auto& extra : mergeIntervals(std::move(extraExtents)))
        columns.push_back(extra);
    std::stable_sort(columns.begin(), columns.end(),
                     [](const auto& a, const auto& b) { return a.lower < b.lower; });
    return columns;
}

ClosedRange GridBuilder::rowBand(const TextRow& row) {
    return {lineTop(row), lineBottom(row)};
}

int GridBuilder::bestColumn(const BoundingBox& box, const std::vector<ClosedRange>& columns) {
    int best = 0;
    double bestScore = 0;
    const double centre = box.midX();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const ClosedRange& column = columns[c];
        const double overlap = std::min(box.maxX(), column.upper) - std::max(box.x, column.lower);
        const double score =
            overlap > 0 ? overlap : -std::abs((column.lower + column.upper) / 2 - centre);
        if (c == 0 || score > bestScore) {
            best = static_cast<int>(c);
            bestScore = score;
        }
    }
    return best;
}

std::optional<ExtractedTable> GridBuilder::buildRegionTable(std::vector<TextRow> rows, int page,
                                                            const Options& options) {
    if (rows.empty())
        return std::nullopt;
    std::vector<ClosedRange> columns = columnIntervals(rows);
    while (static_cast<long long>(columns.size()) > options.minColumns &&
           mergeClosestPair(columns, rows, options.cellGap)) {
    }
    if (static_cast<long long>(columns.size()) < options.minColumns || columns.empty())
        return std::nullopt;

    HeaderAnalysis header;
    if (options.detectColumnSpans)
        header = analyseHeaderLines(rows, columns, options);

    const ColumnIndex index(columns);
    Grid grid(rows.size(), std::vector<std::vector<TextFragment>>(columns.size()));
    std::vector<CellSpan> spans;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto& cells = grid[i];
        if (header.oneToOne.contains(i)) {
            std::vector<const Segment*> ordered;
            for (const auto& segment : rows[i])
                ordered.push_back(&segment);
            std::stable_sort(ordered.begin(), ordered.end(),
                             [](const auto* a, const auto* b) { return a->bbox.x < b->bbox.x; });
            for (std::size_t k = 0; k < ordered.size() && k < columns.size(); ++k)
                append(cells[k], ordered[k]->fragments);
        } else if (static_cast<int>(i) < header.lineCount) {
            assignHeaderLine(i, rows[i], columns, cells, spans);
        } else {
            // Only segment boxes are read after assignment, so the fragments can move.
            for (auto& segment : rows[i]) {
                auto& cell = cells[static_cast<std::size_t>(index.bestColumn(segment.bbox))];
                std::move(segment.fragments.begin(), segment.fragments.end(),
                          std::back_inserter(cell));
            }
        }
    }
    std::vector<ClosedRange> bands;
    bands.reserve(rows.size());
    for (const auto& row : rows)
        bands.push_back(rowBand(row));

    const int dataStart = std::max(header.lineCount, 1);
    if (RuleSwitch::isRuleEnabled(Rule::splitTrailingMerged))
        splitTrailingMerged(grid, dataStart);
    if (options.joinWrappedLines)
        joinWrappedRows(grid, bands, spans, header.opensWithHeading ? dataStart + 1 : dataStart,
                        options);
    if (options.detectRowSpans)
        attachRowSpanLabels(grid, bands, spans, dataStart);

    std::size_t occupied = 0;
    std::size_t moneyOnWrappedLines = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const auto filled = std::count_if(grid.begin(), grid.end(),
                                          [&](const auto& cells) { return !cells[c].empty(); });
        if (static_cast<double>(filled) / static_cast<double>(grid.size()) >=
            options.minColumnOccupancy)
            ++occupied;
        else if (options.countWrappedEntryMoney && holdsMoneyOfWrappedEntries(grid, c, dataStart))
            ++moneyOnWrappedLines;
    }
    if (occupied >= 1 && RuleSwitch::isRuleEnabled(Rule::wrappedEntryMoneyColumn))
        occupied += moneyOnWrappedLines;
    if (static_cast<long long>(occupied) < options.minColumns &&
        RuleSwitch::isRuleEnabled(Rule::wrappedEntryOccupancy))
        occupied = std::max(occupied,
                            columnsFilledOnEntryLines(grid, dataStart, options.minColumnOccupancy));
    if (static_cast<long long>(occupied) < options.minColumns)
        return std::nullopt;

    std::optional<BoundingBox> box;
    for (const auto& row : rows)
        for (const auto& segment : row)
            box = box ? BoundingBox::unionOf(*box, segment.bbox) : segment.bbox;
    std::vector<std::vector<Cell>> cellRows;
    cellRows.reserve(grid.size());
    for (auto& gridRow : grid) {
        auto& cellRow = cellRows.emplace_back();
        cellRow.reserve(gridRow.size());
        for (auto& fragments : gridRow)
            cellRow.push_back(cellFromFragments(orderCellFragments(std::move(fragments))));
    }
    ExtractedTable table =
        makeExtractedTable(Uuid::random(), {page}, box, std::move(cellRows), 0, false,
                           GridGeometry{std::move(columns), std::move(bands), 0, 1.0});
    if (!spans.empty())
        table.spans = std::move(spans);
    return table;
}

} // namespace vx
