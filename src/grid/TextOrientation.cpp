#include "grid/TextOrientation.h"

#include <algorithm>
#include <cmath>

#include "platform/text/Text.h"

namespace vx::TextOrientation {

namespace {

// The reasons for the values below are not recorded.

// Only fragments of more than this many characters tell the orientation.
constexpr int mostShortCharacters = 2;
// A fragment is tall (wide) when its height (width) exceeds its width
// (height) by this factor.
constexpr double elongation = 1.3;
// Text is sideways when at least this many long fragments are found, more
// than tallPerWide times as many tall as wide.
constexpr int fewestLongFragments = 8;
constexpr int tallPerWide = 2;
// Two words follow each other down one column when their centres lie closer
// across than the first's width, or this (in page widths) for a narrow one.
constexpr double narrowestColumn = 0.004;

} // namespace

int detectTextOrientation(const std::vector<TextFragment>& fragments) {
    std::size_t longFragments = 0;
    std::size_t tall = 0;
    std::size_t wide = 0;
    for (const auto& fragment : fragments) {
        if (text::graphemeCount(fragment.text) <= mostShortCharacters)
            continue;
        ++longFragments;
        const BoundingBox& box = fragment.bbox();
        if (box.width * elongation < box.height)
            ++tall;
        else if (box.height * elongation < box.width)
            ++wide;
    }
    if (longFragments < fewestLongFragments || tall <= tallPerWide * std::max<std::size_t>(wide, 1))
        return 0;

    // Sideways words follow each other down or up one column in reading order.
    std::size_t forward = 0;
    std::size_t back = 0;
    for (std::size_t i = 0; i + 1 < fragments.size(); ++i) {
        const BoundingBox& a = fragments[i].bbox();
        const BoundingBox& b = fragments[i + 1].bbox();
        if (!(std::abs(a.midX() - b.midX()) < std::max(a.width, narrowestColumn)))
            continue;
        if (a.midY() < b.midY())
            ++forward;
        else if (a.midY() > b.midY())
            ++back;
    }
    return back > forward ? 1 : 3;
}

} // namespace vx::TextOrientation
