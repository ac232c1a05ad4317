#include "grid/TextOrientation.h"

#include <algorithm>
#include <cmath>

#include "platform/text/Text.h"

namespace vx::TextOrientation {

int detectTextOrientation(const std::vector<TextFragment>& fragments) {
    std::size_t longFragments = 0;
    std::size_t tall = 0;
    std::size_t wide = 0;
    for (const auto& fragment : fragments) {
        if (text::graphemeCount(fragment.text) <= 2)
            continue;
        ++longFragments;
        const BoundingBox& box = fragment.bbox();
        if (box.width * 1.3 < box.height)
            ++tall;
        else if (box.height * 1.3 < box.width)
            ++wide;
    }
    if (longFragments < 8 || tall <= 2 * std::max<std::size_t>(wide, 1))
        return 0;

    // Sideways words follow each other down or up one column in reading order.
    std::size_t forward = 0;
    std::size_t back = 0;
    for (std::size_t i = 0; i + 1 < fragments.size(); ++i) {
        const BoundingBox& a = fragments[i].bbox();
        const BoundingBox& b = fragments[i + 1].bbox();
        if (!(std::abs(a.midX() - b.midX()) < std::max(a.width, 0.004)))
            continue;
        if (a.midY() < b.midY())
            ++forward;
        else if (a.midY() > b.midY())
            ++back;
    }
    return back > forward ? 1 : 3;
}

} // namespace vx::TextOrientation
