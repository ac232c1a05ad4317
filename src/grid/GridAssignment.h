#pragma once

// Hand edits of a table under review.

#include <optional>
#include <string_view>
#include <vector>

#include "core/Geometry.h"
#include "core/Table.h"

namespace vx::GridAssignment {

// The table re-cut along edited grid edges: every fragment of the table's
// cells and of its page (`pageFragments`, fragments of other pages ignored)
// goes to the cell of the new grid holding its centre, each word once however
// many readings list it: the cells' typed, re-read and carried-down text
// first, then the page's words, then the cells' other readings where the page
// lists no word. Fragments are moved, never made or changed; merged cells do
// not survive, and the column roles follow the new header words (a column cut
// from a description column stays one where they name no role). Fewer than
// two edges on an axis leave the table as it was.
ExtractedTable rebuildTable(const ExtractedTable& table, const std::vector<double>& xs,
                            const std::vector<double>& ys,
                            const std::vector<TextFragment>& pageFragments, double skewRadians,
                            double aspectRatio);

// A stable sort into reading order by page boxes: the higher fragment first
// when the vertical centres differ by more than half the smaller height, else
// the one further left.
void sortInReadingOrder(std::vector<TextFragment>& fragments);

// The cell that replaces one whose text the user typed: the text trimmed of
// white space and line breaks, held by one fragment of source userEdit and
// confidence 1.0 at the given page and box (a zero box when none is given);
// the shared empty cell when nothing is left after trimming.
Cell userEditCell(std::string_view text, int page, std::optional<BoundingBox> box);

} // namespace vx::GridAssignment
