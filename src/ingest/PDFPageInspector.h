#pragma once

// A page's image coverage and its rendering to an RGB bitmap on white.

#include <optional>

#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/RgbImage.h"

namespace vx::PDFPageInspector {

// The largest share of the page (0...1) that one image of the page's own
// XObject resources has samples for.
double largestImageShare(const pdf::PdfPage& page);
// The page drawn upright at `scale` pixels a point; nothing when the bitmap
// would be less than one pixel on a side or cannot be made.
std::optional<pdf::RgbImage> renderPageImage(const pdf::PdfPage& page, double scale);

} // namespace vx::PDFPageInspector
