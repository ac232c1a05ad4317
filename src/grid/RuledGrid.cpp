/*
 * Rebuilds a table's cells from the lines drawn on the page, and hands the input back when those
 * lines give no usable or different grid. Rulings inside the text are filtered by coverage and
 * clustered into cuts, fragments are dropped between the cuts by position, and neighbouring cells
 * with no ruling between them are joined into spans. Row cuts count only when they part the data
 * lines from one another; otherwise the input's rows stand. For a tilted page the fragments are
 * first turned upright, gridded by the vertical rulings alone, then swapped back for their
 * originals. Cut lists must stay ascending, because placement uses binary search.
 */
#include "grid/RuledGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "core/RuleSwitch.h"
#include "grid/CellText.h"
#include "grid/Deskew.h"
#include "grid/GridBuilder.h"
#include "grid/HeaderKeywords.h"

namespace vx::RuledGrid {
namespace {

// Distances are fractions of the page. The reasons for the values are not
// recorded unless given.

// The least width or height a table's extent is taken to have.
constexpr double smallestExtent = 0.001;
// Rulings make a cut when together they cover at least this share of the
// table's height (or width).
constexpr double requiredCoverage = 0.3;
// A ruling lies inside a box, or crosses a fragment, only this far from its
// edges.
constexpr double insideMargin = 0.0015;
// Rulings within this of one another make one cut.
constexpr double clusterGap = 0.003;
// How far past its ends a ruling still passes a point.
constexpr double rulingSlack = 0.002;
// In the tolerant reading a cut crosses a fragment only in this share of its
// width from the left (the end of a text may run over a ruling).
constexpr double tolerantReach = 0.6;
// In the tolerant reading a column cut may cross one fragment in a table of
// fewer than tolerantCutRows rows (rowsPerCrossedFragment more a fragment in
// longer tables).
constexpr int tolerantCutRows = 10;
// An exclusive bound: columnCuts keeps a cut while fewer than this many fragments are crossed, so
// 2 lets one crossing pass.
constexpr int fewRowsCrossings = 2;
constexpr int rowsPerCrossedFragment = 5;
// Fragments of one band stand on one line when their centres lie closer than
// this share of the smaller height, but never less than the minimum.
constexpr double lineHeightShare = 0.6;
// Keeps very small text from splitting into several lines: two heights of 0.004 would give a limit
// of 0.0024, which this raises to 0.003.
constexpr double smallestLineGap = 0.003;
// How far right of a row's data line the lines of a centred description start.
constexpr double centredLineIndent = 0.01;

using Axis = RulingLine::Axis;

// A fragment with the row and column it had in the input table. The pointer refers into that
// table's cells, so the table must outlive it and stay unmodified.
struct Placed {
    const TextFragment* fragment;
    std::size_t row;
    std::size_t column;
};

// The bounds of the text itself, taken from the fragments rather than from the table's stored box.
// The floor in width() and height() keeps the required coverage above zero even when the text has
// no extent.
struct Extent {
    double minX = 0;
    double maxX = 0;
    double minY = 0;
    double maxY = 0;
    double width() const { return std::max(maxX - minX, smallestExtent); }
    double height() const { return std::max(maxY - minY, smallestExtent); }
};

// Rulings of one axis ordered by position, so that the rulings within
// clusterGap of a position are found without walking all of them (a page
// may hold thousands of rulings).
class RulingsByPosition {
public:
    // The sort is what makes the binary search in forEachNear valid; lines_ is not changed
    // afterwards.
    explicit RulingsByPosition(std::vector<RulingLine> lines)
        : lines_(std::move(lines)) {
        std::stable_sort(lines_.begin(), lines_.end(),
                         [](const auto& a, const auto& b) { return a.position < b.position; });
    }

    // For position 0.5 the walk runs from 0.494 to 0.506, and only rulings from 0.497 to 0.503 are
    // visited, in ascending order of position.
    template <typename Visit> void forEachNear(double position, Visit visit) const {
        // The margin only widens the search; the exact test decides.
        auto it = std::lower_bound(lines_.begin(), lines_.end(), position - 2 * clusterGap,
                                   [](const RulingLine& l, double p) { return l.position < p; });
        for (; it != lines_.end() && it->position <= position + 2 * clusterGap; ++it)
            if (std::abs(it->position - position) <= clusterGap)
                visit(*it);
    }

    // Whether a ruling near `position` passes the point `along`, with slack
    // beyond its ends.
    bool passes(double position, double along) const {
        // With the slack of 0.002, a ruling from 0.20 to 0.40 passes the point 0.401 but not
        // 0.403. One matching ruling is enough, so a line drawn in pieces passes wherever any of
        // its pieces does.
        bool found = false;
        forEachNear(position, [&](const RulingLine& line) {
            found = found || (line.start - rulingSlack <= along && along <= line.end + rulingSlack);
        });
        return found;
    }

    const std::vector<RulingLine>& lines() const { return lines_; }

private:
    std::vector<RulingLine> lines_;
};

// The rulings of one axis strictly inside the text whose groups cover enough
// of the text's extent along them; a ruling near two cluster means counts in both.
RulingsByPosition keptRulings(const std::vector<RulingLine>& rulings, Axis axis,
                              const Extent& extent) {
    // low and high bound the ruling's position; alongLow and alongHigh bound the direction it runs
    // in. For a vertical ruling these are x and y respectively, for a horizontal one the reverse.
    const bool vertical = axis == Axis::vertical;
    const double low = vertical ? extent.minX : extent.minY;
    const double high = vertical ? extent.maxX : extent.maxY;
    const double alongLow = vertical ? extent.minY : extent.minX;
    const double alongHigh = vertical ? extent.maxY : extent.maxX;
    // For text 0.5 of the page high, the vertical rulings of one group must cover 0.15 of it
    // together.
    const double needed = requiredCoverage * (vertical ? extent.height() : extent.width());
    std::vector<RulingLine> insideLines;
    std::vector<double> positions;
    // The margin shuts out an outer frame drawn at the edge of the text, which would otherwise add
    // an empty column or row at the side.
    for (const auto& line : rulings) {
        if (line.axis == axis && low + insideMargin < line.position &&
            line.position < high - insideMargin) {
            insideLines.push_back(line);
            positions.push_back(line.position);
        }
    }
    const RulingsByPosition inside(std::move(insideLines));
    std::vector<RulingLine> kept;
    // Groups are gathered around the mean, not taken from the cluster itself. In a long chain such
    // as 0.5000, 0.5025, 0.5050, 0.5075 the mean is 0.50375, so the two outer rulings lie 0.00375
    // away and do not join the group.
    for (const double mean : clusterRulingPositions(std::move(positions))) {
        std::vector<RulingLine> group;
        double coverage = 0;
        inside.forEachNear(mean, [&](const RulingLine& line) {
            group.push_back(line);
            // Only the part of a ruling beside the text counts. The clamp makes a ruling wholly
            // above or below the text add nothing instead of taking coverage away from the others.
            coverage +=
                std::max(0.0, std::min(line.end, alongHigh) - std::max(line.start, alongLow));
        });
        if (coverage >= needed)
            kept.insert(kept.end(), group.begin(), group.end());
    }
    return RulingsByPosition(std::move(kept));
}

std::vector<double> positionsOf(const std::vector<RulingLine>& lines) {
    std::vector<double> positions;
    for (const auto& line : lines)
        positions.push_back(line.position);
    return positions;
}

// Clusters the kept rulings again and drops each position that runs through too many fragments,
// since such a line does not part columns. The result is ascending.
std::vector<double> columnCuts(const std::vector<Placed>& placed,
                               const RulingsByPosition& verticals, bool tolerant, int rowCount) {
    std::vector<double> cuts;
    // In the strict reading a single crossed fragment rejects the cut. In the tolerant one, up to
    // 14 rows allow one crossing (14 / 5 is 2, exclusive) and 15 rows allow two.
    const std::size_t allowed =
        !tolerant ? 1
                  : (rowCount < tolerantCutRows
                         ? fewRowsCrossings
                         : static_cast<std::size_t>(rowCount / rowsPerCrossedFragment));
    for (const double x : clusterRulingPositions(positionsOf(verticals.lines()))) {
        std::size_t crossed = 0;
        for (const auto& p : placed) {
            const BoundingBox& box = p.fragment->bbox();
            // For a fragment from x 0.30 with width 0.10, a ruling at 0.37 crosses it in the
            // strict reading but not in the tolerant one, where the reach ends at 0.36. The ruling
            // must also run past the fragment's mid-height, so a title above the end of a ruling
            // does not count as crossed.
            const double reach = tolerant ? tolerantReach * box.width : box.width;
            if (x - insideMargin > box.x && x + insideMargin < box.x + reach &&
                verticals.passes(x, box.midY()))
                ++crossed;
        }
        if (crossed < allowed)
            cuts.push_back(x);
    }
    return cuts;
}

// Unlike columnCuts there is no allowance: one fragment whose middle is crossed by a ruling
// rejects the cut. The result is ascending.
std::vector<double> rowCuts(const std::vector<Placed>& placed,
                            const RulingsByPosition& horizontals) {
    std::vector<double> cuts;
    for (const double y : clusterRulingPositions(positionsOf(horizontals.lines()))) {
        const bool crossing = std::any_of(placed.begin(), placed.end(), [&](const Placed& p) {
            const BoundingBox& box = p.fragment->bbox();
            return y - insideMargin > box.y && y + insideMargin < box.maxY() &&
                   horizontals.passes(y, box.midX());
        });
        if (!crossing)
            cuts.push_back(y);
    }
    return cuts;
}

// The index of the band a value falls in, given ascending cuts. With cuts 0.2 and 0.5, the value
// 0.3 gives 1; a value equal to a cut goes to the band before it, so 0.5 also gives 1.
std::size_t countBelow(const std::vector<double>& cuts, double value) {
    return static_cast<std::size_t>(std::lower_bound(cuts.begin(), cuts.end(), value) -
                                    cuts.begin());
}

// Union-find over cell numbers. find shortens the path as it walks by pointing entries at their
// grandparents. Which member ends up as root depends on the order of the unions, so callers may
// rely on shared roots only, not on the root's own place in the grid.
struct DisjointSets {
    std::vector<std::size_t> parent;

    explicit DisjointSets(std::size_t count)
        : parent(count) {
        std::iota(parent.begin(), parent.end(), std::size_t{0});
    }
    std::size_t find(std::size_t a) {
        while (parent[a] != a) {
            parent[a] = parent[parent[a]];
            a = parent[a];
        }
        return a;
    }
    void unite(std::size_t a, std::size_t b) {
        const std::size_t rootA = find(a);
        const std::size_t rootB = find(b);
        if (rootA != rootB)
            parent[rootA] = rootB;
    }
};

} // namespace

// Each value is compared with the one before it, not with the running mean, so a chain of close
// values forms one cluster however wide it grows. The positions 0.100, 0.102, 0.104 and 0.200 give
// the means 0.102 and 0.200. The means come out ascending, and no positions give no means.
std::vector<double> clusterRulingPositions(std::vector<double> positions) {
    std::stable_sort(positions.begin(), positions.end());
    std::vector<double> means;
    double sum = 0;
    std::size_t count = 0;
    double last = 0;
    for (const double value : positions) {
        if (count > 0 && value - last > clusterGap) {
            means.push_back(sum / static_cast<double>(count));
            sum = 0;
            count = 0;
        }
        sum += value;
        ++count;
        last = value;
    }
    if (count > 0)
        means.push_back(sum / static_cast<double>(count));
    return means;
}

// Sorts the fragments into the bands between the cuts by their vertical centres, rebuilds the text
// lines of each band, and fails at the first band that would merge two rows or a header with its
// data. The cuts must be ascending; without fragments the answer is false.
bool rowCutsSeparateRows(const std::vector<TextFragment>& fragments,
                         const std::vector<double>& cuts) {
    if (fragments.empty())
        return false;
    double minX = fragments.front().bbox().x;
    double maxX = fragments.front().bbox().maxX();
    for (const auto& fragment : fragments) {
        minX = std::min(minX, fragment.bbox().x);
        maxX = std::max(maxX, fragment.bbox().maxX());
    }
    // An amount marks a data line only right of this point. For text from 0.1 to 0.9 that is 0.5,
    // so a number inside a description on the left does not turn its line into a data line.
    const double middle = minX + (maxX - minX) * 0.5;

    std::vector<const TextFragment*> byCentre;
    for (const auto& fragment : fragments)
        byCentre.push_back(&fragment);
    // Both the search for a band's first fragment and the building of lines from top to bottom
    // need this order.
    std::stable_sort(byCentre.begin(), byCentre.end(), [](const auto* a, const auto* b) {
        return a->bbox().midY() < b->bbox().midY();
    });

    // The infinite ends give the text above the first cut and below the last one bands of their
    // own, so n cuts make n + 1 bands.
    std::vector<double> bounds{-std::numeric_limits<double>::infinity()};
    bounds.insert(bounds.end(), cuts.begin(), cuts.end());
    bounds.push_back(std::numeric_limits<double>::infinity());

    // Takes the line by value because it reorders it by x to find the leftmost fragment; the
    // stored lines keep their order by centre. A line is never empty here, as each is created with
    // one fragment.
    const auto isDataLine = [&](std::vector<const TextFragment*> line) {
        std::stable_sort(line.begin(), line.end(),
                         [](const auto* a, const auto* b) { return a->bbox().x < b->bbox().x; });
        if (CellText::isDateLikeText(line.front()->text))
            return true;
        return std::any_of(line.begin(), line.end(), [&](const TextFragment* f) {
            return f->bbox().midX() > middle && CellText::isAmountText(f->text);
        });
    };

    std::size_t filled = 0;
    for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
        const double low = bounds[b];
        const double high = bounds[b + 1];
        auto it = std::upper_bound(byCentre.begin(), byCentre.end(), low,
                                   [](double y, const auto* f) { return y < f->bbox().midY(); });
        std::vector<std::vector<const TextFragment*>> lines;
        for (; it != byCentre.end() && (*it)->bbox().midY() < high; ++it) {
            const TextFragment* f = *it;
            // The comparison is with the fragment added last, so a slightly sloping line holds
            // together step by step. For heights 0.010 and 0.012 the limit is 0.006: centres at
            // 0.400 and 0.405 share a line, 0.400 and 0.407 do not.
            if (!lines.empty()) {
                const TextFragment* previous = lines.back().back();
                const double limit =
                    std::max(lineHeightShare * std::min(previous->bbox().height, f->bbox().height),
                             smallestLineGap);
                if (std::abs(previous->bbox().midY() - f->bbox().midY()) < limit) {
                    lines.back().push_back(f);
                    continue;
                }
            }
            lines.push_back({f});
        }
        if (lines.empty())
            continue;
        ++filled;
        // Two data lines in one band are two rows that these cuts would fold into one.
        const auto dataLines = std::count_if(lines.begin(), lines.end(), isDataLine);
        if (dataLines >= 2)
            return false;
        // A band whose data line has a column header above it (no rule under
        // the header) joins the header to the transaction, which then reads as
        // neither: such cuts do not separate the rows. The header starts where
        // the table does; the lines of a description centred on its row's data
        // line start further right, under the description.
        if (dataLines == 1 && !isDataLine(lines.front())) {
            // The count of exactly one data line guarantees that the search succeeds, so data can
            // be dereferenced below.
            const auto data = std::find_if(lines.begin(), lines.end(), isDataLine);
            // The fragments of a line are ordered by centre, not by x, so the leftmost one has to
            // be searched for.
            const auto leftEdge = [](const std::vector<const TextFragment*>& line) {
                double x = line.front()->bbox().x;
                for (const TextFragment* f : line)
                    x = std::min(x, f->bbox().x);
                return x;
            };
            // With the data line starting at 0.10 the limit is 0.11: a line above it starting at
            // 0.105 is taken for a header and rejects the cuts, one starting at 0.25 passes as
            // part of the description.
            const double dataStart = leftEdge(*data);
            if (std::any_of(lines.begin(), data, [&](const auto& line) {
                    return leftEdge(line) <= dataStart + centredLineIndent;
                }))
                return false;
        }
    }
    return filled > 0;
}

namespace {

// The table's header rows; before header rows are detected, a first row whose
// every filled cell names a column.
std::size_t headerRowsOf(const ExtractedTable& table) {
    if (table.headerRowCount > 0)
        return static_cast<std::size_t>(table.headerRowCount);
    // A lone row has no body below it, so it is not taken for a header.
    if (table.rows.size() < 2)
        return 0;
    int named = 0;
    for (const Cell& cell : table.rows.front()) {
        if (!cell.text)
            continue;
        // A single filled cell that names no known column makes the row ordinary data. Empty cells
        // are skipped, and at least two names are needed in the end.
        if (!HeaderKeywords::roleForHeaderText(*cell.text))
            return 0;
        ++named;
    }
    return named >= 2 ? 1 : 0;
}

// A cut under the table's header rows where no cut parts them from the first
// body row: the column names never share a row with the body, though no rule
// is drawn under them (a section heading set close under the names).
std::optional<double> cutUnderHeader(const std::vector<Placed>& placed, const ExtractedTable& table,
                                     const std::vector<double>& cuts) {
    const std::size_t header = headerRowsOf(table);
    if (header < 1 || !RuleSwitch::isRuleEnabled(Rule::ruledHeaderApart))
        return std::nullopt;
    // The infinities stay in place when either side has no fragments, which the isfinite tests
    // below turn into no cut.
    double headerBottom = -std::numeric_limits<double>::infinity();
    double bodyTop = std::numeric_limits<double>::infinity();
    for (const auto& p : placed) {
        if (p.row < header)
            headerBottom = std::max(headerBottom, p.fragment->bbox().maxY());
        else if (p.row == header)
            bodyTop = std::min(bodyTop, p.fragment->bbox().y);
    }
    // Header and body that touch or overlap vertically leave no gap to cut through.
    if (!(headerBottom < bodyTop) || !std::isfinite(headerBottom) || !std::isfinite(bodyTop))
        return std::nullopt;
    if (std::any_of(cuts.begin(), cuts.end(),
                    [&](double cut) { return cut >= headerBottom && cut <= bodyTop; }))
        return std::nullopt;
    // Halfway through the gap: a header ending at 0.12 and a body starting at 0.16 give 0.14.
    return (headerBottom + bodyTop) / 2;
}

} // namespace

// Works on copies and returns the input table at each point where the rulings prove unusable, so a
// caller can tell that nothing changed by comparing row and column counts.
ExtractedTable buildRuledGrid(const ExtractedTable& table, const std::vector<RulingLine>& rulings,
                              bool tolerant) {
    if (rulings.empty())
        return table;
    std::vector<Placed> placed;
    for (std::size_t r = 0; r < table.rows.size(); ++r)
        for (std::size_t c = 0; c < table.rows[r].size(); ++c)
            for (const auto& fragment : table.rows[r][c].fragments)
                placed.push_back({&fragment, r, c});
    // This box ends up in the result only; the cuts are measured against the extent of the
    // fragments, computed below.
    std::optional<BoundingBox> tableBox = table.bbox;
    if (!tableBox)
        for (const auto& p : placed)
            tableBox =
                tableBox ? BoundingBox::unionOf(*tableBox, p.fragment->bbox()) : p.fragment->bbox();
    if (!tableBox || placed.size() < 2)
        return table;

    Extent extent{placed.front().fragment->bbox().x, placed.front().fragment->bbox().maxX(),
                  placed.front().fragment->bbox().y, placed.front().fragment->bbox().maxY()};
    for (const auto& p : placed) {
        const BoundingBox& box = p.fragment->bbox();
        extent.minX = std::min(extent.minX, box.x);
        extent.maxX = std::max(extent.maxX, box.maxX());
        extent.minY = std::min(extent.minY, box.y);
        extent.maxY = std::max(extent.maxY, box.maxY());
    }
    const RulingsByPosition verticals = keptRulings(rulings, Axis::vertical, extent);
    const RulingsByPosition horizontals = keptRulings(rulings, Axis::horizontal, extent);
    const int inputRows = table.rowCount();
    const int inputColumns = table.columnCount();
    const std::vector<double> xCuts = columnCuts(placed, verticals, tolerant, inputRows);
    std::vector<double> yCuts = rowCuts(placed, horizontals);

    // Drawn lines may refine the columns but not reduce them: two cuts make three columns, so an
    // input of four is returned as it is.
    if (!xCuts.empty() && static_cast<int>(xCuts.size()) + 1 < inputColumns)
        return table;
    // A single horizontal ruling, such as one under the header, is too little to define the rows.
    if (xCuts.empty() && yCuts.size() < 2)
        return table;
    std::vector<TextFragment> placedFragments;
    for (const auto& p : placed)
        placedFragments.push_back(*p.fragment);
    const bool useRowCuts = yCuts.size() >= 2 && rowCutsSeparateRows(placedFragments, yCuts);
    if (!useRowCuts)
        yCuts.clear();
    const std::optional<double> headerCut =
        useRowCuts ? cutUnderHeader(placed, table, yCuts) : std::nullopt;
    // Inserted in order, because countBelow and the row edges rely on ascending cuts.
    if (headerCut)
        yCuts.insert(std::upper_bound(yCuts.begin(), yCuts.end(), *headerCut), *headerCut);
    // An axis without cuts keeps the input's count, and its fragments keep their input index.
    const std::size_t columns =
        xCuts.empty() ? static_cast<std::size_t>(std::max(inputColumns, 0)) : xCuts.size() + 1;
    const std::size_t rows =
        useRowCuts ? yCuts.size() + 1 : static_cast<std::size_t>(std::max(inputRows, 0));

    std::vector<double> columnEdges{extent.minX};
    columnEdges.insert(columnEdges.end(), xCuts.begin(), xCuts.end());
    columnEdges.push_back(extent.maxX);
    std::vector<double> rowEdges{extent.minY};
    rowEdges.insert(rowEdges.end(), yCuts.begin(), yCuts.end());
    rowEdges.push_back(extent.maxY);

    std::vector<std::vector<std::vector<TextFragment>>> grid(
        rows, std::vector<std::vector<TextFragment>>(columns));
    std::vector<double> centreSums(rows, 0);
    std::vector<std::size_t> centreCounts(rows, 0);
    for (const auto& p : placed) {
        const BoundingBox& box = p.fragment->bbox();
        const std::size_t row = useRowCuts ? countBelow(yCuts, box.midY()) : p.row;
        // The tolerant anchor matches the tolerant crossing test, where the end of a text may run
        // over a ruling. A fragment from 0.30 with width 0.12 and a cut at 0.35 goes left of the
        // cut by its anchor 0.34, while its centre 0.36 would put it right.
        const double anchor = tolerant ? box.x + box.width / 3 : box.x + box.width / 2;
        const std::size_t column = xCuts.empty() ? p.column : countBelow(xCuts, anchor);
        // countBelow returns at most the number of cuts, so this can only apply to indices carried
        // over from the input.
        if (row >= rows || column >= columns)
            continue;
        grid[row][column].push_back(*p.fragment);
        centreSums[row] += box.midY();
        ++centreCounts[row];
    }

    std::vector<std::size_t> occupied;
    for (std::size_t r = 0; r < rows; ++r)
        if (centreCounts[r] > 0)
            occupied.push_back(r);
    if (occupied.size() < 2 || columns < 2)
        return table;
    // A column that no fragment falls into shows that the cuts do not fit the content.
    for (std::size_t c = 0; c < columns; ++c)
        if (std::all_of(occupied.begin(), occupied.end(),
                        [&](std::size_t r) { return grid[r][c].empty(); }))
            return table;
    if (static_cast<int>(columns) == inputColumns && static_cast<int>(occupied.size()) == inputRows)
        return table;

    // Column ranges: between the cuts, else the input's own columns.
    const auto columnRange = [&](std::size_t c) -> ClosedRange {
        if (c + 1 < columnEdges.size())
            return {columnEdges[c], columnEdges[c + 1]};
        if (table.geometry && c < table.geometry->columns.size())
            return table.geometry->columns[c];
        return {extent.minX, extent.maxX};
    };

    DisjointSets sets(rows * columns);
    // Numbers the cells row by row, to be undone by division and remainder: with three columns,
    // row 2 and column 1 give 7, and 7 / 3 is 2 with remainder 1.
    const auto cellNumber = [&](std::size_t r, std::size_t c) { return r * columns + c; };
    if (!xCuts.empty()) {
        for (const std::size_t r : occupied) {
            // The height at which the vertical rulings are probed. Without row cuts it is the mean
            // centre of the row's fragments; only occupied rows are visited, so the count is not
            // zero.
            const double centre = useRowCuts ? (rowEdges[r] + rowEdges[r + 1]) / 2
                                             : centreSums[r] / static_cast<double>(centreCounts[r]);
            // A cut holds for the whole table, but where its ruling does not pass this row the two
            // cells beside it are really one.
            for (std::size_t k = 0; k < xCuts.size(); ++k)
                if (!verticals.passes(xCuts[k], centre))
                    sets.unite(cellNumber(r, k), cellNumber(r, k + 1));
        }
    }
    if (useRowCuts) {
        for (std::size_t k = 0; k < yCuts.size(); ++k) {
            // No ruling lies at this cut, so probing it would join the header with the body and
            // undo it. The exact comparison works because the value was copied into yCuts
            // unchanged.
            if (headerCut && yCuts[k] == *headerCut)
                continue;
            for (std::size_t c = 0; c < columns; ++c) {
                const ClosedRange range = columnRange(c);
                if (!horizontals.passes(yCuts[k], (range.lower + range.upper) / 2))
                    sets.unite(cellNumber(k, c), cellNumber(k + 1, c));
            }
        }
    }

    std::vector<std::vector<Cell>> cells(rows, std::vector<Cell>(columns));
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c)
            cells[r][c] = cellFromFragments(GridBuilder::orderCellFragments(grid[r][c]));
    std::unordered_map<std::size_t, std::vector<std::size_t>> members;
    for (std::size_t number = 0; number < rows * columns; ++number)
        members[sets.find(number)].push_back(number);
    // Filled while walking an unordered map, so the spans come in no fixed order.
    std::vector<CellSpan> spans;
    for (const auto& [root, numbers] : members) {
        if (numbers.size() < 2)
            continue;
        std::size_t r0 = rows, r1 = 0, c0 = columns, c1 = 0;
        for (const std::size_t number : numbers) {
            r0 = std::min(r0, number / columns);
            r1 = std::max(r1, number / columns);
            c0 = std::min(c0, number % columns);
            c1 = std::max(c1, number % columns);
        }
        // Only a full rectangle can be a span. Three cells in an L have a bounding box of 2 by 2,
        // four cells, and so stay separate.
        if ((r1 - r0 + 1) * (c1 - c0 + 1) != numbers.size())
            continue;
        std::vector<TextFragment> gathered;
        for (std::size_t r = r0; r <= r1; ++r) {
            for (std::size_t c = c0; c <= c1; ++c) {
                gathered.insert(gathered.end(), grid[r][c].begin(), grid[r][c].end());
                cells[r][c] = emptyCell();
            }
        }
        cells[r0][c0] = cellFromFragments(GridBuilder::orderCellFragments(std::move(gathered)));
        spans.push_back({static_cast<int>(r0), static_cast<int>(c0), static_cast<int>(r1 - r0 + 1),
                         static_cast<int>(c1 - c0 + 1)});
    }

    // Maps grid rows to result rows, with -1 for rows left out: of three rows with the middle one
    // empty, the indices are 0, -1 and 1.
    std::vector<int> newIndex(rows, -1);
    for (std::size_t i = 0; i < occupied.size(); ++i)
        newIndex[occupied[i]] = static_cast<int>(i);
    // Starts from a copy so that the fields not rebuilt below carry over from the input.
    ExtractedTable result = table;
    result.rows.clear();
    for (const std::size_t r : occupied)
        result.rows.push_back(std::move(cells[r]));
    std::vector<CellSpan> keptSpans;
    for (const auto& span : spans) {
        int first = -1;
        int kept = 0;
        // Recounts the span in result rows: one over three rows whose middle row is left out
        // becomes two rows high.
        for (int r = span.row; r < span.row + span.rowSpan; ++r) {
            const int index = newIndex[static_cast<std::size_t>(r)];
            if (index < 0)
                continue;
            if (first < 0)
                first = index;
            ++kept;
        }
        if (first < 0 || kept * span.columnSpan == 1)
            continue;
        keptSpans.push_back({first, span.column, kept, span.columnSpan});
    }
    result.spans = keptSpans.empty() ? std::nullopt : std::optional(std::move(keptSpans));
    const int newRows = static_cast<int>(occupied.size());
    // At least one row remains as body: three rows with a header count of 5 give 2. The count is
    // the input's own; a header row that headerRowsOf merely inferred is not recorded here.
    result.headerRowCount = std::min(std::max(newRows - 1, 0), table.headerRowCount);
    if (!xCuts.empty() || useRowCuts) {
        GridGeometry geometry;
        for (std::size_t c = 0; c < columns; ++c)
            geometry.columns.push_back(columnRange(c));
        for (const std::size_t r : occupied) {
            if (useRowCuts) {
                geometry.rows.push_back({rowEdges[r], rowEdges[r + 1]});
                continue;
            }
            // Without row cuts a row reaches from the top of its highest fragment to the bottom of
            // its lowest. Each occupied row holds a fragment, so both values become finite.
            double top = std::numeric_limits<double>::infinity();
            double bottom = -std::numeric_limits<double>::infinity();
            for (const auto& cell : grid[r])
                for (const auto& fragment : cell) {
                    top = std::min(top, fragment.bbox().y);
                    bottom = std::max(bottom, fragment.bbox().maxY());
                }
            geometry.rows.push_back({top, bottom});
        }
        // The coordinates are taken as upright here; regridTableByRulings overwrites the angle and
        // the aspect ratio afterwards.
        geometry.skewRadians = 0;
        geometry.aspectRatio = table.geometry ? table.geometry->aspectRatio : 1.0;
        result.geometry = std::move(geometry);
    }
    result.bbox = tableBox;
    return result;
}

// Keeps the original fragments in the result although the grid is worked out on turned copies.
// Only the vertical rulings are passed on, so the rows are never cut anew, and without any the
// input is returned.
ExtractedTable regridTableByRulings(const ExtractedTable& table,
                                    const std::vector<RulingLine>& rulings, double skewRadians,
                                    double aspectRatio) {
    std::vector<RulingLine> verticals;
    for (const auto& line : rulings)
        if (line.axis == Axis::vertical)
            verticals.push_back(line);
    if (verticals.empty())
        return table;

    ExtractedTable upright = table;
    // Leads from each turned fragment back to its source. The lookup is by value, so it finds a
    // fragment only if the regridding has left it unaltered.
    std::unordered_map<TextFragment, TextFragment> sourceOf;
    for (auto& row : upright.rows) {
        for (auto& cell : row) {
            std::vector<TextFragment> turned =
                Deskew::rotateFragments(cell.fragments, skewRadians, aspectRatio);
            // Pairs by index, which relies on rotateFragments keeping the number and order of the
            // fragments.
            for (std::size_t i = 0; i < turned.size(); ++i)
                sourceOf.insert_or_assign(turned[i], cell.fragments[i]);
            cell = cellFromFragments(std::move(turned));
        }
    }
    // The stored box belongs to the unturned page; clearing it makes buildRuledGrid derive one
    // from the turned fragments.
    upright.bbox.reset();

    ExtractedTable result = buildRuledGrid(upright, verticals, true);
    // Also catches the early returns of buildRuledGrid, which hand back the upright copy with the
    // same shape. Returning the input here keeps turned coordinates from reaching the caller.
    if (result.columnCount() == table.columnCount() && result.rowCount() == table.rowCount())
        return table;
    for (auto& row : result.rows) {
        for (auto& cell : row) {
            std::vector<TextFragment> restored = cell.fragments;
            for (auto& fragment : restored) {
                const auto found = sourceOf.find(fragment);
                if (found != sourceOf.end())
                    fragment = found->second;
            }
            cell = cellFromFragments(std::move(restored));
        }
    }
    result.bbox = table.bbox;
    // The column and row ranges remain in the upright frame, so the angle and aspect ratio used
    // for the turn must be stored with them.
    if (result.geometry) {
        result.geometry->skewRadians = skewRadians;
        result.geometry->aspectRatio = aspectRatio;
    }
    return result;
}

} // namespace vx::RuledGrid
