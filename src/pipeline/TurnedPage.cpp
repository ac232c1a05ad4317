/*
 * Moves boxes, ruling lines, table cells and whole pages between frames that differ by quarter
 * turns. Every function reduces its turn count to 0 to 3 and leaves the box arithmetic to
 * OrientationDetector::unrotateBox. Fragments, rulings and regions are turned by the complement of
 * the given count, a page by the count itself, so the same number turns them in opposite
 * directions. Inputs are left as they were; results are new values.
 */
#include "pipeline/TurnedPage.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/Table.h"
#include "ocr/OrientationDetector.h"

namespace vx::TurnedPage {

namespace {

int normalised(int turns) {
    // The remainder of a negative number is negative in C++, hence the added 4: -1 gives -1, then
    // 3, and 5 gives 1.
    return ((turns % 4) + 4) % 4;
}

TextFragment turnedFragment(TextFragment fragment, int turns) {
    fragment.provenance.bbox = OrientationDetector::unrotateBox(turns, fragment.provenance.bbox);
    return fragment;
}

std::vector<std::vector<Cell>> turnedRows(const std::vector<std::vector<Cell>>& rows, int turns) {
    std::vector<std::vector<Cell>> result;
    result.reserve(rows.size());
    for (const auto& row : rows) {
        std::vector<Cell> cells;
        cells.reserve(row.size());
        for (const Cell& cell : row) {
            std::vector<TextFragment> fragments;
            fragments.reserve(cell.fragments.size());
            for (const TextFragment& fragment : cell.fragments)
                fragments.push_back(turnedFragment(fragment, turns));
            // The cell is built anew from its turned fragments, not copied, so it holds just what
            // cellFromFragments derives from them. Empty cells stay in the row, which keeps the
            // column positions.
            cells.push_back(cellFromFragments(std::move(fragments)));
        }
        result.push_back(std::move(cells));
    }
    return result;
}

} // namespace

std::vector<TextFragment> unrotateFragments(const std::vector<TextFragment>& fragments, int turns) {
    // One turn becomes 3, two stay 2; for none, 4 is reduced to 0 and the input is returned as a
    // plain copy.
    const int m = normalised(4 - normalised(turns));
    if (m == 0)
        return fragments;
    std::vector<TextFragment> result;
    result.reserve(fragments.size());
    for (const TextFragment& fragment : fragments)
        result.push_back(turnedFragment(fragment, m));
    return result;
}

std::vector<RulingLine> unrotateRulings(const std::vector<RulingLine>& rulings, int turns) {
    const int m = normalised(4 - normalised(turns));
    if (m == 0)
        return rulings;
    std::vector<RulingLine> result;
    result.reserve(rulings.size());
    for (const RulingLine& line : rulings) {
        // A line becomes a box without thickness so that it turns like any other box: a horizontal
        // line at 0.2 from 0.1 to 0.9 is x 0.1, y 0.2, width 0.8, height 0.
        const BoundingBox lineBox =
            line.axis == RulingLine::Axis::horizontal
                ? BoundingBox{line.start, line.position, line.end - line.start, 0}
                : BoundingBox{line.position, line.start, 0, line.end - line.start};
        const BoundingBox b = OrientationDetector::unrotateBox(m, lineBox);
        RulingLine turned;
        // The longer side tells the new axis, so an odd turn swaps horizontal and vertical. A line
        // of no length has equal sides and comes out horizontal.
        if (b.height > b.width) {
            turned.axis = RulingLine::Axis::vertical;
            turned.position = b.x + b.width * 0.5;
            turned.start = std::min(b.y, b.maxY());
            turned.end = std::max(b.y, b.maxY());
        } else {
            turned.axis = RulingLine::Axis::horizontal;
            turned.position = b.y + b.height * 0.5;
            turned.start = std::min(b.x, b.maxX());
            turned.end = std::max(b.x, b.maxX());
        }
        result.push_back(turned);
    }
    return result;
}

Page unrotatePage(const Page& page, int turns) {
    const int m = normalised(turns);
    Page result = page;
    for (TextFragment& fragment : result.fragments)
        fragment.provenance.bbox = OrientationDetector::unrotateBox(m, fragment.provenance.bbox);
    for (ExtractedTable& table : result.tables) {
        table.rows = turnedRows(table.rows, m);
        if (table.bbox)
            table.bbox = OrientationDetector::unrotateBox(m, *table.bbox);
        // Geometry is dropped, not turned, even when the turn count is 0.
        table.geometry.reset();
    }
    for (BoundingBox& region : result.unreadableRegions)
        region = OrientationDetector::unrotateBox(m, region);
    return result;
}

std::vector<RegionTables::Region>
unrotatedVisionRegions(const std::vector<ExtractedTable>& tables,
                       const std::vector<std::vector<VisionCell>>& cellBoxes, int turns) {
    const int back = normalised(4 - normalised(turns));
    std::vector<RegionTables::Region> regions;
    regions.reserve(tables.size());
    for (std::size_t k = 0; k < tables.size(); ++k) {
        // Tables and cell boxes are matched by index; with three tables and two box lists, the
        // third region gets no cells.
        RegionTables::Region region{
            tables[k], k < cellBoxes.size() ? cellBoxes[k] : std::vector<VisionCell>{}, {}};
        if (back != 0) {
            if (region.table.bbox)
                region.table.bbox = OrientationDetector::unrotateBox(back, *region.table.bbox);
            for (auto& row : region.table.rows)
                for (auto& cell : row)
                    for (auto& fragment : cell.fragments)
                        fragment = turnedFragment(fragment, back);
            for (auto& cell : region.cells)
                cell.box = OrientationDetector::unrotateBox(back, cell.box);
        }
        regions.push_back(std::move(region));
    }
    return regions;
}

} // namespace vx::TurnedPage
