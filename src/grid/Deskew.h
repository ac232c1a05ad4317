#pragma once

// Skew of a page's words, turning between the page frame and the upright grid
// frame, and table building on skewed pages. The grid frame is the page turned
// back by the skew angle about its centre (0.5, 0.5), with x multiplied by the
// aspect ratio (page width over height) during the turn so that both axes
// measure page heights. Angles of at most 0.002 radians count as no skew.

#include <numbers>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Geometry.h"
#include "core/Table.h"
#include "grid/GridBuilder.h"

namespace vx::Deskew {

inline constexpr double noSkewRadians = 0.002;

// The skew angle in radians by a projection profile over trial angles from
// -maxDegrees to +maxDegrees in steps of stepDegrees; nothing for fewer than
// 12 fragments.
std::optional<double> estimateSkew(const std::vector<TextFragment>& fragments, double aspectRatio,
                                   double maxDegrees = 5, double stepDegrees = 0.1);

// Fragments from the page frame into the grid frame: each box keeps its size
// and is moved so that its centre is the turned centre.
std::vector<TextFragment> rotateFragments(std::vector<TextFragment> fragments, double skewRadians,
                                          double aspectRatio);

// A grid-frame box onto the page: the axis-parallel box around its turned corners.
BoundingBox rotateBox(double x, double y, double width, double height, double skewRadians,
                      double aspectRatio);

// On a photographed page the lines can tilt by different angles at different
// heights: the sheet bends, or straightening the photograph left some of its
// perspective. One turn for the whole page then leaves a table's lines half a
// line out at its top or bottom. With this rule each fragment is turned by the
// skew of the lines at its height when those skews part from the page's.
inline constexpr std::string_view skewByHeightRuleName = "line-skew-by-height";

// The skews of the page's lines band by band, top to bottom: the middle height
// of each band of fragments and the skew of its lines. Only bands whose
// fragments span half the page's width count. Nothing unless at least two
// bands count and one of them parts from `skewRadians` by more than
// partingRadians; otherwise one turn serves the whole page.
inline constexpr double partingRadians = 0.25 * std::numbers::pi / 180;
std::optional<std::vector<std::pair<double, double>>>
bandSkews(const std::vector<TextFragment>& fragments, double aspectRatio, double skewRadians);

// The page's tables built upright and given back with the page's own
// fragments; the skew is estimated when absent.
std::vector<ExtractedTable> deskewAndRegrid(const std::vector<TextFragment>& fragments, int page,
                                            std::optional<double> skewRadians, double aspectRatio,
                                            const GridBuilder& builder);

} // namespace vx::Deskew
