#pragma once

// Trimming of the white space that can sit inside one printed line: spaces of
// every kind (general category Zs, the no-break space included) and tabs, but
// not line breaks.

#include <string_view>

namespace vx::text {

bool isSpaceOrTab(char32_t c);
std::string_view trimSpacesAndTabs(std::string_view text);

} // namespace vx::text
