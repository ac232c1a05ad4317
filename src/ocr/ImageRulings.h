#pragma once

// Table rulings found in the pixels of a page image, in page fractions, so
// scanned tables can be built from their rules like vector-drawn ones.

#include <vector>

#include "core/Document.h"
#include "platform/image/Image.h"

namespace vx::ImageRulings {

// Vertical lines (in column order) then horizontal lines (in row order), as
// straight lines of the page deskewed by `skewRadians`. Empty for an unusable image.
std::vector<RulingLine> detectImageRulings(const Image& image, int maxThickness, double skewRadians,
                                           double minLengthFraction);

} // namespace vx::ImageRulings
