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
//
// `hidden` boxes (page fractions) are where the boxes cannot tell what shows:
// there is no answer unless each lies within one of the `drawnRegions`, the
// pixel rectangles of the page drawn alone, whose ink is `drawn` (drawnInk).
// Within those regions the drawing's pixels stand for every box: they are
// taken as they are by every scan.
struct InkPixels {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0; // exclusive
    int y1 = 0; // exclusive
};
struct InkBoxes {
    std::vector<BoundingBox> dark;
    std::vector<BoundingBox> uncertain;
    std::vector<BoundingBox> bounded;
    std::vector<BoundingBox> tinted;
    std::vector<BoundingBox> hidden;
    std::vector<InkPixels> drawnRegions;
    std::vector<InkPixels> drawn;
};
std::optional<std::vector<RulingLine>> scannedInkRulings(const InkBoxes& ink,
                                                         const std::vector<BoundingBox>& text,
                                                         int width, int height, int maxThickness,
                                                         double minLengthFraction);

// Whether a bounded box (page fractions) may hold a line of the scan of a
// `width` × `height` drawing: scannedInkRulings() has no answer while one does.
bool mayHoldLine(const BoundingBox& box, int width, int height, double minLengthFraction);

// The ink the scan reads in `piece`, the pixels of a drawing of a page on white
// whose top-left corner lies at (`x`, `y`) of the page's drawing: rows of ink
// pixels in the page drawing's pixels.
std::vector<InkPixels> drawnInk(const Image& piece, int x, int y);

} // namespace vx::ImageRulings
