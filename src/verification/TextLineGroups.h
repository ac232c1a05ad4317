#pragma once

// Loose text fragments gathered into printed lines, and a line cut into the
// groups of words that stand close together on it.

#include <vector>

#include "core/Geometry.h"

namespace vx {

// Fragments sorted by vertical centre; a fragment joins the last line when its
// centre lies within 0.004 of the centre of that line's first fragment. Each
// line is ordered left to right.
std::vector<std::vector<TextFragment>> groupIntoLines(std::vector<TextFragment> fragments);

// One line's fragments in bands of 0.006 of the page height (top band first),
// each band ordered by x and cut where a fragment starts more than 0.008 to the
// right of the previous one's right edge.
std::vector<std::vector<TextFragment>> splitIntoWordGroups(std::vector<TextFragment> line);

} // namespace vx
