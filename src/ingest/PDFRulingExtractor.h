#pragma once

// The horizontal and vertical lines a page paints as vector graphics (stroked
// lines and rectangles, thin filled bars), as ruling lines in page fractions
// of the unrotated media box.

#include <vector>

#include "core/Document.h"
#include "platform/pdf/PdfDocument.h"

namespace vx::PDFRulingExtractor {

// A bound on work: the most segments, rectangles and rulings a page keeps.
inline constexpr std::size_t maxSegments = 10000;

std::vector<RulingLine> extractRulings(const pdf::PdfPage& page);

} // namespace vx::PDFRulingExtractor
