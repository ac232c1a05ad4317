#pragma once

// Splits a word token glued from stretches in two fonts or sizes that stand
// apart on the page, such as a label run into the next column's heading.

#include <optional>
#include <string_view>
#include <vector>

#include "core/Geometry.h"
#include "ingest/PDFPageSpace.h"
#include "platform/pdf/PageText.h"

namespace vx::FontGapSplit {

struct PageContext {
    const pdf::PageText* page = nullptr;
    pdf::Rect pageBox;
    int rotation = 0;
    int pageIndex = 0;
};

// Two or more fragments, or nothing when the token stays whole.
std::optional<std::vector<TextFragment>>
splitByFontGaps(const pdf::TextSelection& selection,
                const std::optional<PDFPageSpace::Attributes>& attributes,
                const PageContext& context, int location, int length);

bool isLabelWord(std::string_view text, bool allowColon);

} // namespace vx::FontGapSplit
