#pragma once

// Preparing the recogniser's table regions of one page: one table reported as
// two stacked regions is put back together, and each region gets its final
// box and the words it may draw on. On PDF pages read by recognition
// (trustRegionBoxes false) boxes grow over words they cut off, and regions
// lying side by side keep each other's words out.

#include <optional>
#include <string_view>
#include <vector>

#include "core/Geometry.h"
#include "core/Table.h"
#include "grid/RegionTables.h"

namespace vx::RegionTables {

// The table's bbox, else the union of its cell fragments' boxes; nothing
// without either.
std::optional<BoundingBox> regionBox(const Region& region);

// The midpoint of each cell column's horizontal extent, by ascending column index.
std::vector<double> regionColumnCentres(const Region& region);

// Sorted by the top of their box (none counting as 0), each region that
// continues the one above it (same columns, a gap under 0.03, mostly the same
// width) merged into it, its rows and cell rows renumbered after the others.
std::vector<Region> mergeStackedRegions(std::vector<Region> regions);

// Two pages side by side whose halves end at different heights: the
// recogniser may report the longer half's last lines as a region of their own
// under the sheet's region, where they would be read without their header
// line. Each region under one that holds side-by-side tables (a gap under
// 0.03), within it across and with no word over its middle, is merged into
// it, so that each half is read as one table. Regions as mergeStackedRegions
// leaves them; `words` are the page's. Part of the two-up step
// (GridBuilder::holdsSideBySideTables, Rule::sideBySideTables).
std::vector<Region> mergeRegionsUnderSideBySide(std::vector<Region> regions,
                                                const std::vector<TextFragment>& words);

// For recognised scans, with Rule::regionCoversPageTable (the caller
// asks it, as the page-wide tables cost a grid build): the tables
// the grid builder found among the whole page's words show where a blurred
// page's region fell short (cut off at the top, or one table reported as two
// regions with the rows between them left out). Sorted by top, each region's
// box grows over every page table level with it or stacked on it (a gap under
// 0.03, mostly the same width) that holds a line with a date and an amount
// outside the box; a later region the grown box reaches is taken into it.
std::vector<Region> coverPageTables(std::vector<Region> regions,
                                    const std::vector<ExtractedTable>& pageTables);

struct PreparedRegion {
    std::vector<TextFragment> pool; // the words the region may draw on
    BoundingBox box;                // the final box
};

// The pool and final box of region `index`, whose box is boxes[index]. With
// the Rule::regionWideColumn on, a grown box replaces boxes[index] so that
// later regions see it as their neighbour. A region drawn round others leaves
// their words to them (Rule::heldRegionWords).
PreparedRegion prepareRegion(const Region& region, std::size_t index,
                             std::vector<std::optional<BoundingBox>>& boxes,
                             const std::vector<TextFragment>& fragments, bool trustRegionBoxes);

// The pool's words whose centre lies within the box widened by 0.008.
std::vector<TextFragment> fragmentsInBox(const std::vector<TextFragment>& pool,
                                         const BoundingBox& box);

} // namespace vx::RegionTables
