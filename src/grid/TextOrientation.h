#pragma once

// Pages printed in landscape and stored or scanned in portrait: how many
// quarter turns their text is turned, told from the shapes of word boxes.

#include <vector>

#include "core/Geometry.h"

namespace vx::TextOrientation {

// 0 when the text reads upright, 1 or 3 when it runs sideways (never 2).
// The fragments must be in the page reader's order.
int detectTextOrientation(const std::vector<TextFragment>& fragments);

} // namespace vx::TextOrientation
