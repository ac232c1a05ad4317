#pragma once

// Table rulings found in the pixels of a page image, in page fractions, so
// scanned tables can be built from their rules like vector-drawn ones.

#include <optional>
#include <vector>

#include "core/Document.h"
#include "platform/image/Image.h"

namespace vx::ImageRulings {

// The rulings a table is read from in a page's picture: at most this many
// pixels thick and at least this share of the page's side long (the scan's
// shortest line). Reasons for the values not recorded.
inline constexpr int thickestRuling = 10;
inline constexpr double shortestRuling = 0.04;

// Vertical lines (in column order) then horizontal lines (in row order), as
// straight lines of the page deskewed by `skewRadians`. Empty for an unusable image.
std::vector<RulingLine> detectImageRulings(const Image& image, int maxThickness, double skewRadians,
                                           double minLengthFraction);

// What detectImageRulings finds, without skew, in a `width` × `height` picture
// of a page that draws these vector rulings (page fractions of the picture):
// each line put on the pixel grid, seen from its neighbouring rows or columns,
// gaps of up to three pixels bridged, short runs left out, lines of touching
// rows or columns joined and bands thicker than `maxThickness` dropped. A page
// drawn without raster content is read this way instead of being drawn.
std::vector<RulingLine> scannedVectorRulings(const std::vector<RulingLine>& rulings, int width,
                                             int height, int maxThickness,
                                             double minLengthFraction);

// What detectImageRulings finds, without skew, in a `width` × `height` drawing
// of a page that paints `dark` ink, `uncertain` ink (near the ink threshold in
// colour), ink known only by its `bounded` boxes and light `tinted` boxes,
// beside the words in `text` (all page fractions, top-left origin). Nothing
// when the drawing could show otherwise: when a pixel of rounding, the
// uncertain ink or glyphs that fill or erase their word boxes change the lines
// found, when a bounded box is long enough to hold a line, when a word fills a
// ruled cell from rule to rule, or when paint covers much of the page.
struct InkBoxes {
    std::vector<BoundingBox> dark;
    std::vector<BoundingBox> uncertain;
    std::vector<BoundingBox> bounded;
    std::vector<BoundingBox> tinted;
};
std::optional<std::vector<RulingLine>> scannedInkRulings(const InkBoxes& ink,
                                                         const std::vector<BoundingBox>& text,
                                                         int width, int height, int maxThickness,
                                                         double minLengthFraction);

} // namespace vx::ImageRulings
