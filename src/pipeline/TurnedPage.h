#pragma once

// Moving page content between page orientation and the upright frame in which
// tables are built, by whole quarter turns of page-fraction boxes (each box
// through OrientationDetector::unrotateBox). The turning
// operations take a count n and turn by -n; unrotatePage turns by +n, so that
// unrotatePage with the same n brings back what they produced. Only n modulo 4
// matters.

#include <vector>

#include "core/Document.h"
#include "core/Geometry.h"
#include "grid/RegionTables.h"

namespace vx::TurnedPage {

// Fragments with their boxes turned by -turns; the same list for a count of 0.
std::vector<TextFragment> unrotateFragments(const std::vector<TextFragment>& fragments, int turns);
// Lines turned by -turns; a turned line is vertical when its box is taller than wide.
std::vector<RulingLine> unrotateRulings(const std::vector<RulingLine>& rulings, int turns);
// The page's content turned by +turns: fragment and unreadable-region boxes,
// every table cell rebuilt from its turned fragments, table boxes turned and
// grid geometries dropped (they belong to the frame they were measured in).
// Discarded glyphs keep their boxes.
Page unrotatePage(const Page& page, int turns);
// One region per recognised table, in order, paired with the table's cell boxes
// (none when the list is short); the table's box, its cells' fragments and the
// cell boxes turned by -turns, as the fragments are.
std::vector<RegionTables::Region>
unrotatedVisionRegions(const std::vector<ExtractedTable>& tables,
                       const std::vector<std::vector<VisionCell>>& cellBoxes, int turns);

} // namespace vx::TurnedPage
