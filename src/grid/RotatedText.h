#pragma once

// Text that runs at an angle to the body text (words up the margin, diagonal
// stamps, a vertical caption read letter by letter) comes with tall, narrow
// boxes and disturbs row finding; it is marked as watermark.

#include <set>
#include <vector>

#include "core/Geometry.h"

namespace vx::RotatedText {

// The same fragments in the same order, the rotated ones with the role
// watermark. `aspectRatio` is page width over height as the text reads.
std::vector<TextFragment> removeRotatedFragments(std::vector<TextFragment> fragments,
                                                 double aspectRatio);

// Indices of rotated fragments among fragments whose boxes measure both axes
// in page heights.
std::set<std::size_t> rotatedFragmentIndices(const std::vector<TextFragment>& fragments);

// A word rather than a date, amount, time or code of digits.
bool isWordLikeText(std::string_view text);

} // namespace vx::RotatedText
