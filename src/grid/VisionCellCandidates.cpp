/*
 * Sorts the words of a region into cells keyed by row and column, then makes each cell from its
 * words in reading order. The three table functions differ in where the key comes from: both
 * halves from the recogniser's cell around the word, or one half from that cell and the other from
 * the builder table that already holds the word. CellFinder supplies the recogniser's cell and is
 * built once per call, before the loop over the words. The words themselves are the lookup keys
 * between the two tables, so they must compare equal in both.
 */
#include "grid/VisionCellCandidates.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/RuleSwitch.h"
#include "platform/base/Uuid.h"

namespace vx::RegionTables {
namespace {

// Distances are fractions of the page. The reasons for the values are not
// recorded.

// A point within this of a cell's box lies in the cell; within nearCellMargin
// of the nearest cell, near it.
constexpr double cellMargin = 0.002;
constexpr double nearCellMargin = 0.005;
// Words of a cell stand on separate lines when their centres lie at least half
// the first one's height apart, and at least this.
constexpr double minimumLineGap = 0.003;

using CellKey = std::pair<int, int>; // row, column
using FragmentsByCell = std::map<CellKey, std::vector<TextFragment>>;

// Looks up with find because a key no word was filed under is normal here and has to give an empty
// cell, not a failure.
Cell cellOf(const FragmentsByCell& byCell, int row, int column) {
    const auto found = byCell.find({row, column});
    if (found == byCell.end())
        return emptyCell();
    return cellFromFragments(readingOrder(found->second));
}

bool holdsVertically(const BoundingBox& box, double y, double margin) {
    return y >= box.y - margin && y <= box.maxY() + margin;
}

// The row of a word beside every cell box: the flattest cell level with it,
// else the nearest cell just above or below it.
std::optional<int> rowBesideCells(const std::vector<VisionCell>& cells, double y) {
    // First pass, over cells level with y. A tall cell may span several rows, so height decides
    // before distance: of cells 0.06 and 0.02 high that both hold y, the second gives the row even
    // if its centre lies farther off.
    const VisionCell* best = nullptr;
    for (const auto& cell : cells) {
        if (!holdsVertically(cell.box, y, cellMargin))
            continue;
        if (!best || cell.box.height < best->box.height ||
            (cell.box.height == best->box.height &&
             std::abs(cell.box.midY() - y) < std::abs(best->box.midY() - y)))
            best = &cell;
    }
    if (best)
        return best->row;
    // Second pass, reached only when y is more than cellMargin outside every cell. Only the cell
    // with the nearest centre is tested: for a box ending at 0.300, a word at 0.304 fails the
    // first pass (limit 0.302) but gets its row here (limit 0.305).
    const VisionCell* nearest = nullptr;
    for (const auto& cell : cells) {
        if (!nearest || std::abs(cell.box.midY() - y) < std::abs(nearest->box.midY() - y))
            nearest = &cell;
    }
    if (nearest && holdsVertically(nearest->box, y, nearCellMargin))
        return nearest->row;
    return std::nullopt;
}

// Equal fragments share one entry, and the last row written wins.
std::unordered_map<TextFragment, int> rowOfFragment(const ExtractedTable& table) {
    std::unordered_map<TextFragment, int> rows;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        for (const auto& cell : table.rows[r]) {
            if (cell.isEmpty())
                continue;
            for (const auto& fragment : cell.fragments)
                rows[fragment] = static_cast<int>(r);
        }
    }
    return rows;
}

// A fresh table of rowCount by columnCount cells from the collected
// fragments, without the rows that hold no text; nothing for fewer than 2.
std::optional<ExtractedTable> rebuiltTable(const FragmentsByCell& byCell, int rowCount,
                                           int columnCount, int page, const BoundingBox& box) {
    // Only keys within rowCount by columnCount are read; words filed under a key outside that
    // shape do not reach the table.
    std::vector<std::vector<Cell>> rows;
    for (int r = 0; r < rowCount; ++r) {
        std::vector<Cell> row;
        for (int c = 0; c < columnCount; ++c)
            row.push_back(cellOf(byCell, r, c));
        // Dropping a row without text moves the later ones up, so a row's index in the result can
        // be lower than its row key in byCell.
        if (std::any_of(row.begin(), row.end(), [](const Cell& cell) { return !cell.isEmpty(); }))
            rows.push_back(std::move(row));
    }
    if (rows.size() < 2)
        return std::nullopt;
    return makeExtractedTable(Uuid::random(), {page}, box, std::move(rows), 0, false, std::nullopt);
}

} // namespace

namespace {

// The smallest cell of those offered whose box, widened by the margin, holds
// the point; the first offered of equal areas.
struct SmallestHolding {
    // Callers fill x and y by position in the braces, so these two must stay first and in this
    // order.
    double x = 0;
    double y = 0;
    // Points into the caller's cells, so they must not move between offer and found; found hands
    // out a copy.
    const VisionCell* best = nullptr;

    void offer(const VisionCell& cell) {
        const BoundingBox& box = cell.box;
        if (x < box.x - cellMargin || x > box.maxX() + cellMargin || y < box.y - cellMargin ||
            y > box.maxY() + cellMargin)
            return;
        // The strict comparison keeps the earlier of two equal areas, so the answer depends on the
        // order of the offers. The areas are those of the boxes without the margin.
        if (!best || box.width * box.height < best->box.width * best->box.height)
            best = &cell;
    }
    std::optional<VisionCell> found() const {
        if (!best)
            return std::nullopt;
        return *best;
    }
};

// More bands than cells would hold mostly nothing.
constexpr std::size_t mostBands = 4096;

} // namespace

std::optional<VisionCell> cellForFragment(const std::vector<VisionCell>& cells,
                                          const TextFragment& fragment) {
    SmallestHolding holding{fragment.bbox().midX(), fragment.bbox().midY()};
    for (const auto& cell : cells)
        holding.offer(cell);
    return holding.found();
}

// The early returns leave bandCount_ at 0, which makes cellFor try every cell instead. The band
// fields are set only once all checks have passed.
CellFinder::CellFinder(const std::vector<VisionCell>& cells)
    : cells_(cells) {
    if (cells.empty())
        return;
    double top = cells.front().box.y - cellMargin;
    double bottom = cells.front().box.maxY() + cellMargin;
    for (const auto& cell : cells) {
        const double from = cell.box.y - cellMargin;
        const double to = cell.box.maxY() + cellMargin;
        // One infinite or NaN edge would leave no usable band height for any cell.
        if (!std::isfinite(from) || !std::isfinite(to))
            return;
        top = std::min(top, from);
        bottom = std::max(bottom, to);
    }
    const std::size_t count = std::min(cells.size(), mostBands);
    const double height = (bottom - top) / static_cast<double>(count);
    // Written as a negated test so that NaN is turned away too.
    if (!(height > 0) || !std::isfinite(height))
        return;
    top_ = top;
    bandHeight_ = height;
    bandCount_ = count;
    // Each cell goes into every band from the one of its top to the one of
    // its bottom; a height the cell holds falls in one of them. The bands are
    // laid out one after the other in one list, each in the cells' order.
    const auto reach = [&](const VisionCell& cell) {
        // bandOf reads top_, bandHeight_ and bandCount_, so they must be set before this runs. The
        // edges are widened exactly as in SmallestHolding::offer; as bandOf never decreases with
        // y, a height that offer accepts lies in a band between these two.
        return std::pair{bandOf(cell.box.y - cellMargin), bandOf(cell.box.maxY() + cellMargin)};
    };
    // Counts go one place further on, so that the running sum below turns them into start
    // positions. With two bands, cell 0 in the first and cell 1 in both, the counts 0, 2, 1 become
    // 0, 2, 3, and filed_ ends as 0, 1, 1.
    begins_.assign(count + 1, 0);
    for (const auto& cell : cells) {
        const auto [first, last] = reach(cell);
        for (std::size_t band = first; band <= last; ++band)
            ++begins_[band + 1];
    }
    for (std::size_t band = 0; band < count; ++band)
        begins_[band + 1] += begins_[band];
    filed_.resize(begins_.back());
    // Write positions, one per band, advanced as cells are filed; begins_ itself must stay
    // unchanged for the lookups.
    std::vector<std::size_t> next(begins_.begin(), begins_.end() - 1);
    // Going through the cells by index keeps each band in their order, so ties between equal areas
    // fall as in cellForFragment.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto [first, last] = reach(cells[i]);
        for (std::size_t band = first; band <= last; ++band)
            filed_[next[band]++] = i;
    }
}

// Needs bandCount_ above 0. Heights above the first band, and NaN, give band 0; the bottom edge
// goes into the last band. With top 0, height 0.25 and 4 bands, 0.6 gives band 2, and 1.0 gives 4,
// cut to 3.
std::size_t CellFinder::bandOf(double y) const {
    const double band = std::floor((y - top_) / bandHeight_);
    if (!(band > 0))
        return 0;
    // The limit is applied while the value is still a double, because converting one too large for
    // size_t is undefined.
    return std::min(static_cast<std::size_t>(std::min(band, static_cast<double>(bandCount_))),
                    bandCount_ - 1);
}

std::optional<VisionCell> CellFinder::cellFor(const TextFragment& fragment) const {
    const double y = fragment.bbox().midY();
    // A NaN height belongs to no band, and the height comparisons in offer turn no cell away for
    // it, so only the full scan gives the same answer as cellForFragment.
    if (bandCount_ == 0 || std::isnan(y))
        return cellForFragment(cells_, fragment);
    // Outside the bands, every cell is tried.
    if (y < top_ || y > top_ + bandHeight_ * static_cast<double>(bandCount_))
        return cellForFragment(cells_, fragment);
    // A band also holds cells that reach it but not y itself; offer still tests each box.
    SmallestHolding holding{fragment.bbox().midX(), y};
    const std::size_t band = bandOf(y);
    for (std::size_t at = begins_[band]; at < begins_[band + 1]; ++at)
        holding.offer(cells_[filed_[at]]);
    return holding.found();
}

// The result points into builderTables and is valid only as long as that vector is unchanged.
const ExtractedTable* largestTable(const std::vector<ExtractedTable>& builderTables) {
    const ExtractedTable* largest = nullptr;
    for (const auto& table : builderTables) {
        if (!largest ||
            table.rowCount() * table.columnCount() > largest->rowCount() * largest->columnCount())
            largest = &table;
    }
    return largest;
}

// Words that stand only in the smaller tables get no entry, and visionRowsTable then leaves them
// out.
ColumnOfFragment columnOfFragment(const std::vector<ExtractedTable>& builderTables) {
    ColumnOfFragment columns;
    const ExtractedTable* table = largestTable(builderTables);
    if (!table)
        return columns;
    for (const auto& row : table->rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (row[c].isEmpty())
                continue;
            for (const auto& fragment : row[c].fragments)
                columns[fragment] = static_cast<int>(c);
        }
    }
    return columns;
}

ColumnOfFragment conflationColumns(const std::vector<ExtractedTable>& builderTables) {
    if (!RuleSwitch::isRuleEnabled(Rule::conflatedCellsEveryTable))
        return columnOfFragment(builderTables);
    ColumnOfFragment columns;
    int first = 0;
    for (const auto& table : builderTables) {
        for (const auto& row : table.rows) {
            for (std::size_t c = 0; c < row.size(); ++c) {
                for (const auto& fragment : row[c].fragments)
                    columns[fragment] = first + static_cast<int>(c);
            }
        }
        // Moves the numbering past this table: after one of 3 columns (0 to 2), the next table's
        // first column is 3.
        first += table.columnCount();
    }
    return columns;
}

// Sorting by centre first lets one pass form the lines, since a word can then only join the latest
// line or start a new one.
std::vector<TextFragment> readingOrder(std::vector<TextFragment> fragments) {
    std::stable_sort(fragments.begin(), fragments.end(), [](const auto& a, const auto& b) {
        return a.bbox().midY() < b.bbox().midY();
    });
    std::vector<std::vector<TextFragment>> lines;
    for (auto& fragment : fragments) {
        if (!lines.empty()) {
            // Compared with the line's first word, not its last, so a line cannot drift downwards
            // word by word. With a first height of 0.010 the gap is 0.005: after a centre at
            // 0.100, one at 0.104 joins, but one at 0.107 starts a new line.
            const BoundingBox& first = lines.back().front().bbox();
            const double gap = std::max(first.height / 2, minimumLineGap);
            if (std::abs(fragment.bbox().midY() - first.midY()) < gap) {
                lines.back().push_back(std::move(fragment));
                continue;
            }
        }
        lines.push_back({std::move(fragment)});
    }
    // The fragments have been moved from, but the vector keeps its size, so it still gives the
    // right capacity.
    std::vector<TextFragment> ordered;
    ordered.reserve(fragments.size());
    for (auto& line : lines) {
        std::stable_sort(line.begin(), line.end(),
                         [](const auto& a, const auto& b) { return a.bbox().x < b.bbox().x; });
        std::move(line.begin(), line.end(), std::back_inserter(ordered));
    }
    return ordered;
}

ExtractedTable refillVisionTable(const Region& region, const std::vector<TextFragment>& fragments) {
    FragmentsByCell byCell;
    const CellFinder finder(region.cells);
    for (const auto& fragment : fragments) {
        if (const auto cell = finder.cellFor(fragment))
            byCell[{cell->row, cell->column}].push_back(fragment);
    }
    // The copy keeps the table's shape and other fields. Every cell is replaced, so one whose box
    // holds no word becomes empty whatever text the recogniser gave it.
    ExtractedTable table = region.table;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        auto& row = table.rows[r];
        for (std::size_t c = 0; c < row.size(); ++c)
            row[c] = cellOf(byCell, static_cast<int>(r), static_cast<int>(c));
    }
    return table;
}

std::optional<ExtractedTable> visionRowsTable(const Region& region,
                                              const std::vector<VisionCell>& cells,
                                              const std::vector<ExtractedTable>& builderTables,
                                              const std::vector<TextFragment>& fragments, int page,
                                              const BoundingBox& box) {
    const ExtractedTable* builder = largestTable(builderTables);
    if (!builder || builder->columnCount() <= 1)
        return std::nullopt;
    // Uses the same largestTable choice as builder above, so the column indices fit
    // builder->columnCount() in the rebuilt table.
    const ColumnOfFragment columns = columnOfFragment(builderTables);
    const bool besideCells = RuleSwitch::isRuleEnabled(Rule::regionWideColumn);
    FragmentsByCell byCell;
    const CellFinder finder(cells);
    for (const auto& fragment : fragments) {
        const auto column = columns.find(fragment);
        // A word outside the builder's largest table has no column and is left out, even when a
        // recognised cell holds it.
        if (column == columns.end())
            continue;
        // A cell that holds the word decides first; the looser search by height alone is only for
        // words beside every box.
        std::optional<int> row;
        if (const auto cell = finder.cellFor(fragment))
            row = cell->row;
        else if (besideCells)
            row = rowBesideCells(cells, fragment.bbox().midY());
        if (row)
            byCell[{*row, column->second}].push_back(fragment);
    }
    return rebuiltTable(byCell, region.table.rowCount(), builder->columnCount(), page, box);
}

std::optional<ExtractedTable> visionColumnsTable(const Region& region,
                                                 const std::vector<VisionCell>& cells,
                                                 const std::vector<ExtractedTable>& builderTables,
                                                 const std::vector<TextFragment>& fragments,
                                                 int page, const BoundingBox& box) {
    // Row indices of several builder tables would collide in one grid, so exactly one table is
    // required.
    if (builderTables.size() != 1)
        return std::nullopt;
    const ExtractedTable& builder = builderTables.front();
    if (builder.rowCount() <= 1 || builder.columnCount() >= region.table.columnCount())
        return std::nullopt;
    const auto rows = rowOfFragment(builder);
    FragmentsByCell byCell;
    const CellFinder finder(cells);
    for (const auto& fragment : fragments) {
        const auto row = rows.find(fragment);
        if (row == rows.end())
            continue;
        // Unlike visionRowsTable, there is no fallback: a word that no cell holds is dropped.
        if (const auto cell = finder.cellFor(fragment))
            byCell[{row->second, cell->column}].push_back(fragment);
    }
    return rebuiltTable(byCell, builder.rowCount(), region.table.columnCount(), page, box);
}

} // namespace vx::RegionTables
