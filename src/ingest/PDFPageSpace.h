#pragma once

// Page-space rectangles as page-fraction boxes, and text styles from the
// attributes of the text layer.

#include <optional>
#include <string_view>
#include <vector>

#include "core/Geometry.h"
#include "platform/pdf/PageText.h"
#include "platform/pdf/PdfGeometry.h"

namespace vx::PDFPageSpace {

// Origin at the page box's top-left corner, y growing downward; not clamped.
BoundingBox pageFractionBox(const pdf::Rect& rect, const pdf::Rect& pageBox);

using Attributes = std::vector<std::optional<pdf::TextAttributes>>;

// The style of the first unit; nothing when it has no font.
std::optional<TextStyle> fontStyle(const std::optional<Attributes>& attributes);
bool isBoldFont(std::string_view fontName, bool boldTrait);

} // namespace vx::PDFPageSpace
