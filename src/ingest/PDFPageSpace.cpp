/*
 * Turns page-space rectangles into fractions of the page box, and reduces text attributes to a
 * weight and a size. The weight comes from the bold trait first and the font's name second.
 */
#include "ingest/PDFPageSpace.h"

#include <algorithm>
#include <array>

#include "platform/text/Text.h"

namespace vx::PDFPageSpace {

// Both sides of the page box are divisors, so neither may be zero.
BoundingBox pageFractionBox(const pdf::Rect& rect, const pdf::Rect& pageBox) {
    const pdf::Rect r = rect.standardized();
    const pdf::Rect p = pageBox.standardized();
    BoundingBox box;
    box.x = (r.minX() - p.minX()) / p.width;
    box.height = r.height / p.height;
    // PDF y grows upward, so the top edge is flipped: y 700 and height 20 on an 800-high page
    // starting at 0 give 1 - 0.875 - 0.025 = 0.1.
    box.y = 1 - (r.minY() - p.minY()) / p.height - box.height;
    box.width = r.width / p.width;
    return box;
}

std::optional<TextStyle> fontStyle(const std::optional<Attributes>& attributes) {
    if (!attributes || attributes->empty() || !attributes->front())
        return std::nullopt;
    const auto& first = *attributes->front();
    return TextStyle{isBoldFont(first.fontName, first.boldTrait), first.fontSize};
}

bool isBoldFont(std::string_view fontName, bool boldTrait) {
    if (boldTrait)
        return true;
    std::string lower;
    if (std::all_of(fontName.begin(), fontName.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        lower.reserve(fontName.size());
        for (char c : fontName)
            lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    } else {
        lower = text::lowercased(fontName);
    }
    static constexpr std::array<std::string_view, 5> words{"bold", "black", "heavy", "semibold",
                                                           "demi"};
    // A match anywhere in the lowercased name counts; an empty name matches nothing.
    for (auto word : words)
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

} // namespace vx::PDFPageSpace
