#pragma once

// Looks for dark marks in a page image: whether a region holds ink, and where
// an OCR word's ink really ends.

#include <vector>

#include "core/Geometry.h"
#include "platform/image/Image.h"

namespace vx::InkDetector {

// Ink is darker than this share of the paper's grey level (the level nine in
// ten pixels of the region reach). Reason for the value not recorded.
inline constexpr double inkShareOfPaper = 0.65;

// True when at least `minFraction` of a thumbnail of the region is ink; also
// true whenever the region cannot be judged, so nothing unreadable is skipped.
bool regionHasInk(const Image& image, double x, double y, double width, double height,
                  double minFraction);
// Whether a page image may hold text at all: false when it is too small for a
// readable character on either side, or when no more than a few pixels stand
// out from its background (light or dark). Specks, shadows and faint marks
// all count, so a page with anything on it is still read.
bool mayHoldText(const Image& image);
// Pulls the right edge of each word box in to its last inked column; only
// widths change, and only downwards.
std::vector<TextFragment> tightenFragmentBoxes(std::vector<TextFragment> fragments,
                                               const Image& image);

} // namespace vx::InkDetector
