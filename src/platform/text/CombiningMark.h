#pragma once

namespace vx::text {

// A scalar that only modifies the one before it: the Grapheme_Extend property
// or a mark category (Mn, Mc, Me).
bool isCombiningMark(char32_t c);

} // namespace vx::text
