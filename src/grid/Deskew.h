#pragma once

// Skew of a page's words, turning between the page frame and the upright grid
// frame, and table building on skewed pages. The grid frame is the page turned
// back by the skew angle about its centre (0.5, 0.5), with x multiplied by the
// aspect ratio (page width over height) during the turn so that both axes
// measure page heights. Angles of at most 0.002 radians count as no skew.

#include <optional>
#include <vector>

#include "core/Geometry.h"
#include "core/Table.h"
#include "grid/GridBuilder.h"

namespace vx::Deskew {

// A skew of at most this many radians counts as none.
inline constexpr double noSkewRadians = 0.002;

// The skew searched for: up to this many degrees either way, in steps of this
// many degrees (the 101 angles from -5 to +5). Reason for the values not
// recorded.
inline constexpr double skewSearchDegrees = 5;
inline constexpr double skewStepDegrees = 0.1;

// The skew angle in radians by a projection profile over trial angles from
// -maxDegrees to +maxDegrees in steps of stepDegrees; nothing for fewer than
// 12 fragments.
std::optional<double> estimateSkew(const std::vector<TextFragment>& fragments, double aspectRatio,
                                   double maxDegrees = skewSearchDegrees,
                                   double stepDegrees = skewStepDegrees);

// Fragments from the page frame into the grid frame: each box keeps its size
// and is moved so that its centre is the turned centre.
std::vector<TextFragment> rotateFragments(std::vector<TextFragment> fragments, double skewRadians,
                                          double aspectRatio);
// One fragment's box moved as rotateFragments moves it.
BoundingBox rotateFragmentBox(const BoundingBox& box, double skewRadians, double aspectRatio);

// A grid-frame box onto the page: the axis-parallel box around its turned corners.
BoundingBox rotateBox(double x, double y, double width, double height, double skewRadians,
                      double aspectRatio);

// The page's tables built upright and given back with the page's own
// fragments; the skew is estimated when absent.
std::vector<ExtractedTable> deskewAndRegrid(const std::vector<TextFragment>& fragments, int page,
                                            std::optional<double> skewRadians, double aspectRatio,
                                            const GridBuilder& builder);

} // namespace vx::Deskew
